#pragma once

// Audio files through libsndfile: a reader that hands out planar stereo
// (mono duplicated into both channels) and a writer that takes planar
// stereo back (mono files get the mean of the two channels).

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/alignment.h"

namespace transpona::render {

struct SoundInfo {
    int format = 0;  // libsndfile major format | subtype
    int channels = 0;
    int sampleRate = 0;
    int64_t frames = 0;
};

class SoundReader final : public StereoSource {
public:
    // Opens path for reading blocks of at most maxFrames; throws Failure
    // for a missing, unreadable or unsupported file, or one with more
    // than two channels.
    SoundReader(const std::string& path, size_t maxFrames);
    ~SoundReader() override;
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    const SoundInfo& info() const { return info_; }
    size_t Read(float* left, float* right, size_t n) override;

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    SoundInfo info_;
    std::vector<float> scratch_;
};

// The format to write path in: the major format from its extension and,
// where that format allows it, the subtype of the input (inputFormat, if
// any); otherwise a sensible default for the format. Throws Failure for
// an extension that names no format libsndfile can write.
int OutputFormatFor(const std::string& path, std::optional<int> inputFormat, int channels, int sampleRate);

class SoundWriter final : public StereoSink {
public:
    // Writes into a temporary file beside path; Commit() moves it into
    // place, and a writer destroyed without Commit() removes it, so a
    // failed render never leaves a truncated file under the output name.
    // An interrupt (SIGINT, SIGTERM, SIGHUP) while writing removes it too.
    SoundWriter(const std::string& path, int format, int channels, int sampleRate, size_t maxFrames);
    ~SoundWriter() override;
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;

    void Write(const float* left, const float* right, size_t n) override;
    void Commit();

private:
    std::string path_;
    std::string temporary_;
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    std::vector<float> scratch_;
};

}  // namespace transpona::render
