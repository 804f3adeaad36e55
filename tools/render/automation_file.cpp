/*
 * Parses automation text line by line into breakpoints placed on sample frames, stopping at the
 * first bad line with a Failure that names it. ReadAutomation only loads the file and hands its
 * content to ParseAutomation, with the path as the name used in messages.
 */
#include "tools/render/automation_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "tessel/base/format.h"
#include "tools/render/failure.h"
#include "tools/render/options.h"

namespace transpona::render {

namespace {

// Also keeps the frame number far inside int64_t: at 192000 Hz the limit is 1.92e12 frames.
constexpr double kMaxSeconds = 1e7;

// NaN has to be refused here, since it compares false with both ends of a range and would pass the
// checks below.
bool Number(const std::string& word, double& value) { return ReadNumber(word, value) && std::isfinite(value); }

}  // namespace

std::vector<Breakpoint> ParseAutomation(std::string_view text, std::string_view name, double sampleRate) {
    std::vector<Breakpoint> points;
    std::istringstream lines{std::string(text)};
    std::string line;
    double previous = 0;
    // Counts blank and comment lines too, so the number matches what an editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Cut before splitting, so a comment's words don't count as fields.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const bool step = w[0] == "step";
        if (w.size() != (step ? 3u : 2u)) {
            throw Failure(fmt::format("{}:{}: expected \"seconds semitones\" or \"step seconds semitones\", got {}", name,
                                      number, tessel::Quote(line)));
        }
        const std::string& secondsText = w[step ? 1 : 0];
        const std::string& semitonesText = w[step ? 2 : 1];
        double seconds = 0, semitones = 0;
        if (!Number(secondsText, seconds) || seconds < 0 || seconds > kMaxSeconds) {
            throw Failure(fmt::format("{}:{}: expected seconds from 0 to {:g}, got {}", name, number, kMaxSeconds,
                                      tessel::Quote(secondsText)));
        }
        if (!Number(semitonesText, semitones) || semitones < kMinSemitones || semitones > kMaxSemitones) {
            throw Failure(fmt::format("{}:{}: expected semitones from -12 to 12, got {}", name, number,
                                      tessel::Quote(semitonesText)));
        }
        // Equal times are accepted; only going back is an error.
        if (!points.empty() && seconds < previous) {
            throw Failure(fmt::format("{}:{}: expected seconds of at least {} (the line before), got {}", name,
                                      number, previous, tessel::Quote(secondsText)));
        }
        previous = seconds;
        // Rounds to the nearest frame, so 0.5 s at 44100 Hz becomes 22050. Distinct times closer
        // than a frame can share one.
        points.push_back(Breakpoint{static_cast<int64_t>(std::llround(seconds * sampleRate)), semitones, step});
    }
    if (points.empty()) throw Failure(fmt::format("{}: expected lines of \"seconds semitones\", found none", name));
    return points;
}

std::vector<Breakpoint> ReadAutomation(const std::string& path, double sampleRate) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Failure(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    std::ostringstream text;
    // An empty file leaves the text empty, and the parser then reports that it found no breakpoint
    // lines.
    text << file.rdbuf();
    if (file.bad()) throw Failure(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    return ParseAutomation(text.str(), path, sampleRate);
}

}  // namespace transpona::render
