#pragma once

// Pitch automation patterns for lag and crossing tests: values in
// semitones, -12..12, per block. Header-only, like signals.h.

#include <cmath>
#include <cstdint>
#include <random>

#include "tests/support/signals.h"

namespace testhost {

enum class Pattern {
    Ramp,              // -12 to +12 across the run
    Harmony,           // a jump every 0.5 s through +5, -3, +12, -12, +7, -7, +2, -1, +9, -5
    Vibrato,           // +-12 at 3 Hz
    RandomEveryBlock,  // anything in -12..12, every block
    AlternateThree,    // -3 and +3 in alternate blocks
    SidesEveryBlock,   // a random value on the other side of unison every block
};

inline constexpr Pattern kPatterns[] = {Pattern::Ramp,           Pattern::Harmony,        Pattern::Vibrato,
                                        Pattern::RandomEveryBlock, Pattern::AlternateThree, Pattern::SidesEveryBlock};

inline const char* patternName(Pattern p) {
    switch (p) {
        case Pattern::Ramp: return "ramp";
        case Pattern::Harmony: return "harmony";
        case Pattern::Vibrato: return "vibrato";
        case Pattern::RandomEveryBlock: return "random";
        case Pattern::AlternateThree: return "alternate3";
        case Pattern::SidesEveryBlock: return "sides";
    }
    return "?";
}

class Automation {
public:
    Automation(Pattern p, double totalSeconds, uint32_t seed = 1) : pattern(p), total(totalSeconds), rng(seed) {}

    // The value for block number `block`, which starts `seconds` into the run.
    double at(double seconds, uint64_t block) {
        static constexpr double kHarmony[] = {5, -3, 12, -12, 7, -7, 2, -1, 9, -5};
        switch (pattern) {
            case Pattern::Ramp: return -12.0 + 24.0 * std::min(1.0, seconds / total);
            case Pattern::Harmony: return kHarmony[uint64_t(seconds / 0.5) % 10];
            case Pattern::Vibrato: return 12.0 * std::sin(2.0 * kPi * 3.0 * seconds);
            case Pattern::RandomEveryBlock: return std::uniform_real_distribution<double>(-12.0, 12.0)(rng);
            case Pattern::AlternateThree: return block % 2 ? 3.0 : -3.0;
            case Pattern::SidesEveryBlock:
                return block % 2 ? std::uniform_real_distribution<double>(0.05, 12.0)(rng)
                                 : std::uniform_real_distribution<double>(-12.0, 0.0)(rng);
        }
        return 0;
    }

private:
    Pattern pattern;
    double total;
    std::mt19937 rng;
};

}  // namespace testhost
