/*
 * Formats a one-line progress bar and redraws it in place. Update notes the position and draws
 * when the interval has passed on the clock, while Finish draws the closing state whatever the
 * time. Both use Draw, which formats into a stack buffer and overwrites the line after a carriage
 * return.
 */
#include "tools/render/progress.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace transpona::render {

namespace {

constexpr int kBarWidth = 30;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

size_t FormatProgress(char* buf, size_t n, int64_t done, int64_t total, double sampleRate) {
    if (n == 0) return 0;
    // An empty total counts as complete, which also avoids dividing by zero.
    const double fraction = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
    // Rounded down, so a nearly finished render does not look complete: 0.99 fills 29 of the 30
    // places.
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
    bar[kBarWidth] = '\0';
    const double rate = sampleRate > 0 ? sampleRate : 1.0;
    const long doneS = static_cast<long>(static_cast<double>(std::min(done, total)) / rate);
    const long totalS = static_cast<long>(static_cast<double>(total) / rate);
    // {fmt} writes numbers the same in every locale; printf would not.
    const auto w = fmt::format_to_n(buf, n - 1, "[{}] {:3d}%  {}:{:02d} / {}:{:02d}", bar,
                                    static_cast<int>(fraction * 100.0), doneS / 60, doneS % 60, totalS / 60,
                                    totalS % 60);
    // format_to_n reports the length the full text would have had, so it is cut to what fits
    // before it serves as an index.
    const size_t len = std::min(w.size, n - 1);
    buf[len] = '\0';
    return len;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, int64_t total, double sampleRate, Clock clock,
                         double interval)
    : out_(out),
      enabled_(enabled && out != nullptr),
      total_(total),
      sampleRate_(sampleRate),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)),
      interval_(interval) {}

void ProgressBar::Update(int64_t done) {
    if (!enabled_) return;
    done_ = done;
    const double now = clock_();
    // last_ starts far below any clock value, so the first update passes this test.
    if (now - last_ < interval_) return;
    last_ = now;
    Draw(done);
}

void ProgressBar::Finish() {
    if (!enabled_ || draws_ == 0) return;
    // The last update may have been skipped by the interval; taking the total at least makes the
    // line end at 100%.
    Draw(std::max(done_, total_));
    std::fputc('\n', out_);
    std::fflush(out_);
}

void ProgressBar::Draw(int64_t done) {
    char line[128];
    const size_t len = FormatProgress(line, sizeof line, done, total_, sampleRate_);
    std::fputc('\r', out_);
    std::fwrite(line, 1, len, out_);
    std::fflush(out_);
    ++draws_;
}

// At 48000 Hz the limit is 1440000 frames.
bool ProgressBar::Wanted(std::FILE* stream, int64_t frames, double sampleRate) {
    constexpr double kLongSeconds = 30.0;
    return stream != nullptr && ::isatty(::fileno(stream)) == 1 &&
           static_cast<double>(frames) >= kLongSeconds * sampleRate;
}

}  // namespace transpona::render
