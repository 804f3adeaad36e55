#pragma once

// A progress bar on stderr for long renders: drawn at the first update and
// then at most once per `interval` seconds.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace transpona::render {

// One line of the bar, without carriage return: "[#####-----]  50%  1:05 / 2:10".
// Fills buf (size n) and returns the length; no allocation.
size_t FormatProgress(char* buf, size_t n, int64_t done, int64_t total, double sampleRate);

class ProgressBar {
public:
    using Clock = std::function<double()>;  // seconds

    // enabled false: every call does nothing.
    ProgressBar(std::FILE* out, bool enabled, int64_t total, double sampleRate, Clock clock = {},
                double interval = 0.2);

    void Update(int64_t done);
    // Draws the final state and ends the line (only if anything was drawn).
    void Finish();

    int draws() const { return draws_; }

    // True when the renderer should show a bar: the stream is a terminal
    // and the render is long enough to wait for.
    static bool Wanted(std::FILE* stream, int64_t frames, double sampleRate);

private:
    void Draw(int64_t done);

    std::FILE* out_;
    bool enabled_;
    int64_t total_;
    double sampleRate_;
    Clock clock_;
    double interval_;
    double last_ = -1e300;
    int draws_ = 0;
    int64_t done_ = 0;
};

}  // namespace transpona::render
