#pragma once

// The built-in phrase rendered when no input file is given: a short
// plucked melody of harmonic tones with decaying envelopes, panned
// alternately left and right, stereo at 48 kHz.

#include <cstdint>
#include <vector>

#include "tools/render/alignment.h"

namespace transpona::render {

class DemoPhrase final : public StereoSource {
public:
    static constexpr int kSampleRate = 48000;

    DemoPhrase();

    int64_t frames() const { return frames_; }
    size_t Read(float* left, float* right, size_t n) override;

private:
    struct Note {
        int64_t start;
        double frequency;
        double panLeft;
        double panRight;
    };
    float Sample(const Note& note, int64_t t) const;

    std::vector<Note> notes_;
    int64_t frames_ = 0;
    int64_t position_ = 0;
};

}  // namespace transpona::render
