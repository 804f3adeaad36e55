/*
 * Turns the argument list into an Options value, or throws UsageError with a one-line message.
 * ParseOptions makes one pass that sorts arguments into options and positionals, and the number
 * parsers check syntax before range. Rules that involve several arguments are checked after the
 * pass, because options may come in any order.
 */
#include "tools/render/options.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "tessel/base/format.h"
#include "tools/render/failure.h"

namespace transpona::render {

namespace {

// from_chars takes no leading '+', so one is dropped here, except in "+-5", which stays invalid.
// Comparing ptr with end rejects trailing text such as "5x"; empty text and values out of T's
// range fail through ec.
template <typename T>
bool readNumber(std::string_view text, T& v) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc() && ptr == end;
}

}  // namespace

bool ReadNumber(std::string_view text, double& v) { return readNumber(text, v); }

// Usage errors echo what the user typed quoted with escapes, so that each
// stays one line whatever the argument holds.

double ParseSemitones(std::string_view text, std::string_view option) {
    const std::string s(text);
    double v = 0;
    // from_chars also reads "inf" and "nan"; NaN has to be caught here because both range
    // comparisons below would be false for it.
    if (!readNumber(text, v) || !std::isfinite(v)) {
        throw UsageError(fmt::format("{} needs a number of semitones, not {}", option, tessel::Quote(s)));
    }
    if (v < kMinSemitones || v > kMaxSemitones) {
        // s can go into the message unquoted, since by now it has parsed as a number.
        throw UsageError(fmt::format("{} {} is outside -12..12 semitones", option, s));
    }
    return v;
}

int32_t ParseBlock(std::string_view text) {
    const std::string s(text);
    long v = 0;
    // Reading into an integer makes "1.5" and "1e3" fail, as parsing stops at the '.' or the 'e'.
    // The range check has to come before the narrowing cast.
    if (!readNumber(text, v) || v < 1 || v > kMaxBlock) {
        throw UsageError(
            fmt::format("--block needs a whole number of frames in 1..{}, not {}", kMaxBlock, tessel::Quote(s)));
    }
    return static_cast<int32_t>(v);
}

// The limits and defaults in this text are typed out, not taken from the constants in options.h,
// so a change there needs one here too.
std::string UsageText() {
    return "usage: transpona-render [IN] [OUT] [--semitones S] [--ramp-to S2] [--automation FILE]\n"
           "                        [--block N] [--plugin PATH] [--info] [--help]\n"
           "\n"
           "Shifts the pitch of IN by S semitones (-12..12) through the Transpona plug-in\n"
           "and writes OUT; output and input line up sample for sample and have the same\n"
           "length. Without IN a built-in phrase is rendered (S defaults to +5 then) to\n"
           "OUT, or to ./transpona-demo.wav. The output's path is printed on stdout.\n"
           "\n"
           "  -s, --semitones S   the shift; required when rendering a file without --automation\n"
           "      --ramp-to S2    automate the shift linearly from S to S2 across the file\n"
           "      --automation FILE\n"
           "                      automate the shift from FILE instead, one breakpoint a line:\n"
           "                      \"SECONDS SEMITONES\" moves there in a straight line from the\n"
           "                      line before, \"step SECONDS SEMITONES\" jumps there; seconds\n"
           "                      never go back; \"#\" starts a comment. The plug-in gets the\n"
           "                      points at their sample offsets, as a host sends them\n"
           "  -b, --block N       frames per process call, 1..16384 (default 1024)\n"
           "  -p, --plugin PATH   the .vst3 bundle or the module inside it (default: the\n"
           "                      pitch_tonewarp.vst3 beside this program, else the build's)\n"
           "      --info          describe the plug-in (factory, class, buses, parameters,\n"
           "                      latency) and render nothing; IN, if given, sets the rate\n"
           "  -h, --help          this text\n"
           "\n"
           "Exit status: 0 done, 1 a file or the plug-in failed, 2 a bad command line.\n"
           "\n"
           "Formats: what libsndfile reads; OUT's extension picks the output format\n"
           "(.wav .flac .aiff .au .caf .w64 .rf64 .ogg .opus .mp3). Mono and stereo only.\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> positional;
    bool semitonesGiven = false;
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" and an empty string count as positionals, as does everything after "--".
        if (onlyPositional || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only long options take an attached value: "--semitones=-3" splits into the name and
        // "-3", while "-s=-3" stays whole and ends as an unknown option.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        // Taking the next argument moves i on, so the loop does not see it again. It is taken
        // whatever it starts with, which lets "-s -3" pass a negative shift.
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError(fmt::format("{} needs a value", name));
            return args[++i];
        };
        auto flag = [&]() {
            if (inlineValue) throw UsageError(fmt::format("{} takes no value", name));
        };
        if (name == "--semitones" || name == "-s") {
            o.semitones = ParseSemitones(value(), "--semitones");
            semitonesGiven = true;
        } else if (name == "--ramp-to") {
            o.rampTo = ParseSemitones(value(), "--ramp-to");
        } else if (name == "--automation") {
            o.automation = value();
            if (o.automation->empty()) throw UsageError("--automation needs a path");
        } else if (name == "--block" || name == "-b") {
            o.block = ParseBlock(value());
        } else if (name == "--plugin" || name == "-p") {
            o.plugin = value();
            if (o.plugin->empty()) throw UsageError("--plugin needs a path");
        } else if (name == "--info") {
            flag();
            o.info = true;
        } else if (name == "--help" || name == "-h") {
            flag();
            o.help = true;
        } else {
            throw UsageError(fmt::format("unknown option {} (see --help)", tessel::Quote(a)));
        }
    }
    // Help skips the checks below, so it works with an incomplete command line; a bad option has
    // already thrown by now.
    if (o.help) return o;
    if (positional.size() > 2) {
        throw UsageError(fmt::format("too many arguments: {} (see --help)", tessel::Quote(positional[2])));
    }
    if (positional.size() == 2) {
        o.input = positional[0];
        o.output = positional[1];
    } else if (positional.size() == 1) {
        // A single path is the output of a demo render, but the input when --info is given, as
        // nothing is rendered then.
        if (o.info) {
            o.input = positional[0];
        } else {
            o.output = positional[0];
        }
    } else if (!o.info) {
        o.output = kDemoOutput;
    }
    if (o.automation && (semitonesGiven || o.rampTo)) {
        throw UsageError("--automation sets the shift itself; leave out --semitones and --ramp-to");
    }
    // semitones holds its default of 5 when none was given, so a separate flag has to tell the two
    // cases apart. --ramp-to alone is not enough: it names only the end of the ramp.
    if (o.input && !o.info && !semitonesGiven && !o.automation) {
        throw UsageError("--semitones is required when rendering a file");
    }
    // An empty OUT argument gets this far, since empty strings are positionals.
    if (!o.info && o.output.empty()) throw UsageError("the output path is empty");
    return o;
}

}  // namespace transpona::render
