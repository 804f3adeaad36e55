/*
 * Synthesises a fixed melody and serves it as a stereo stream. The constructor turns the melody
 * into start frames, frequencies and channel gains; Read then sums, for each output frame, Sample
 * over the notes still ringing. position_ carries on from call to call, so the phrase plays
 * through once.
 */
#include "tools/render/demo_phrase.h"

#include <cmath>
#include <numbers>

namespace transpona::render {

namespace {

constexpr double kNoteSeconds = 0.375;
constexpr double kRingSeconds = 1.5;   // each note decays over this long
constexpr int kPartials = 6;
constexpr double kGain = 0.22;

}  // namespace

DemoPhrase::DemoPhrase() {
    // MIDI notes of a pentatonic phrase in A; 0 is a rest.
    const int melody[] = {69, 72, 74, 76, 79, 76, 74, 0, 72, 74, 69, 67, 69, 0};
    int64_t t = 0;
    const auto step = static_cast<int64_t>(kNoteSeconds * kSampleRate);
    bool left = true;
    for (int m : melody) {
        if (m != 0) {
            // Equal temperament around A at 440 Hz: note 72 gives 440 * 2^(3/12), about 523.25 Hz.
            const double f = 440.0 * std::pow(2.0, (m - 69) / 12.0);
            const double pan = left ? 0.3 : 0.7;  // 0 = left, 1 = right
            // Cosine and sine gains keep the power constant, as their squares add to 1: pan 0.3
            // gives about 0.89 left and 0.45 right.
            notes_.push_back(Note{t, f, std::cos(pan * std::numbers::pi / 2), std::sin(pan * std::numbers::pi / 2)});
            left = !left;
        }
        t += step;
    }
    // 14 steps of 18000 frames plus a ring of 72000 make 324000 frames, 6.75 s.
    frames_ = t + static_cast<int64_t>(kRingSeconds * kSampleRate);
}

float DemoPhrase::Sample(const Note& note, int64_t t) const {
    const double s = static_cast<double>(t) / kSampleRate;
    const double attack = std::min(1.0, s / 0.004);
    double v = 0.0;
    for (int k = 1; k <= kPartials; ++k) {
        // Higher partials die away faster, like a plucked string.
        const double decay = std::exp(-s * (2.5 + 1.8 * k));
        v += decay / k * std::sin(2.0 * std::numbers::pi * note.frequency * k * s);
    }
    return static_cast<float>(attack * v);
}

// Returns fewer than n frames at the end, then 0; samples past the returned count are not written.
size_t DemoPhrase::Read(float* left, float* right, size_t n) {
    size_t i = 0;
    const auto ring = static_cast<int64_t>(kRingSeconds * kSampleRate);
    for (; i < n && position_ < frames_; ++i, ++position_) {
        double l = 0.0;
        double r = 0.0;
        for (const Note& note : notes_) {
            const int64_t t = position_ - note.start;
            if (t < 0 || t >= ring) continue;
            const float v = Sample(note, t);
            l += v * note.panLeft;
            r += v * note.panRight;
        }
        left[i] = static_cast<float>(kGain * l);
        right[i] = static_cast<float>(kGain * r);
    }
    return i;
}

}  // namespace transpona::render
