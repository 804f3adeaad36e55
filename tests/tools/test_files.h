/*
 * Gives tests a temporary folder, in-memory audio they can synthesise, store and load again, and a
 * way to run a command and look at what it printed. Material and Sine fill an Audio, WriteAudio
 * stores one and ReadAudio returns one. ScratchDir owns the folder and turns names into paths
 * inside it; RunShell needs one because it captures output through files there, and Quoted
 * prepares an argument for its command line.
 */
#pragma once

// Helpers for the renderer's tests: a scratch folder, audio files written
// and read with libsndfile directly, and running the renderer binary.

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/signals.h"

namespace render_test {

class ScratchDir {
public:
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array,
    // not a pointer to a literal.
    ScratchDir() {
        char tmpl[] = "/tmp/transpona-render-test-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    // The error_code overload reports a failed removal through ec, so no filesystem_error leaves
    // the destructor.
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Interleaved frames.
struct Audio {
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples;
    // The zero test covers a default Audio, which ReadAudio returns when it cannot open a file.
    // Ten samples on two channels are 5 frames.
    size_t frames() const { return channels == 0 ? 0 : samples.size() / static_cast<size_t>(channels); }
};

inline bool WriteAudio(const std::string& path, const Audio& a) {
    SF_INFO info{};
    info.channels = a.channels;
    info.samplerate = a.rate;
    info.format = a.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    const sf_count_t n = static_cast<sf_count_t>(a.frames());
    const bool ok = sf_writef_float(f, a.samples.data(), n) == n;
    sf_close(f);
    return ok;
}

inline Audio ReadAudio(const std::string& path) {
    SF_INFO info{};
    Audio a;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return a;
    a.channels = info.channels;
    a.rate = info.samplerate;
    a.format = info.format;
    a.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_readf_float(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

// Deterministic noise-like test material in -0.9..0.9, different per channel.
inline Audio Material(int channels, int rate, size_t frames, int format) {
    Audio a;
    a.channels = channels;
    a.rate = rate;
    a.format = format;
    a.samples.resize(frames * static_cast<size_t>(channels));
    uint32_t x = 12345;
    for (auto& s : a.samples) {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly: 0 gives -0.9, 8388608 gives 0, and 16777215 lands
        // just under 0.9.
        s = 0.9f * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return a;
}

inline Audio Sine(double freq, int rate, size_t frames, int channels = 2) {
    Audio a;
    a.channels = channels;
    a.rate = rate;
    a.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    a.samples = testhost::sine(freq, rate, frames, channels);
    return a;
}

// `times` copies of one block of interleaved 16-bit frames, written
// straight to a WAV file: long material without holding all of it.
inline bool WriteRepeatedPcm16(const std::string& path, const std::vector<short>& block, int channels, int rate,
                               int times) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr) return false;
    // A trailing partial frame is dropped: 5 values on 2 channels give 2 frames.
    const auto frames = static_cast<sf_count_t>(block.size() / static_cast<size_t>(channels));
    bool ok = true;
    for (int i = 0; i < times && ok; ++i) ok = sf_writef_short(f, block.data(), frames) == frames;
    sf_close(f);
    return ok;
}

struct RunResult {
    // Stays -1 for a command that did not exit normally, such as one ended by a signal.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line, capturing stdout and stderr separately.
inline RunResult RunShell(const std::string& command, const ScratchDir& dir) {
    const std::string outFile = dir / ".stdout";
    const std::string errFile = dir / ".stderr";
    // The redirections bind to the last command of a list, so with "a; b" just b is captured. A
    // command that reads stdin gets end of file at once instead of waiting.
    const std::string full = command + " >" + outFile + " 2>" + errFile + " </dev/null";
    RunResult r;
    const int rc = std::system(full.c_str());
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    auto slurp = [](const std::string& p) {
        std::string s;
        if (FILE* f = std::fopen(p.c_str(), "rb")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
            std::fclose(f);
        }
        return s;
    };
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    return r;
}

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
            // added, and a new one opened: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q += c;
        }
    }
    return q + "'";
}

}  // namespace render_test
