/*
 * Passes argument lists to ParseOptions and checks the resulting Options, or the exact text of the
 * UsageError it throws. The tables cover the meaning of file names by their number, the defaults,
 * the limits of numeric values and the options that exclude each other. No file is opened and no
 * plug-in loaded, so the paths in them need not exist.
 */
#include <gtest/gtest.h>

#include "tools/render/failure.h"
#include "tools/render/options.h"

namespace transpona::render {
namespace {

using Args = std::vector<std::string>;

// One file name is the output and two are input then output, but with --info a single name is the
// input and the output stays empty. Defaults are 5 semitones and blocks of 1024 frames. A value
// may start with a dash, as in "--semitones -3", and after "--" even "-odd.wav" is a file name.
// Blocks of 1 and 16384 are the two ends of the accepted range.
TEST(RenderOptions, AcceptedCommandLines) {
    struct Case {
        Args args;
        // An empty optional means the option or file was not given, which must stay distinct from
        // an empty string.
        std::optional<std::string> input;
        std::string output;
        double semitones;
        std::optional<double> rampTo;
        int32_t block;
        std::optional<std::string> plugin;
        bool info;
    };
    const Case cases[] = {
        {{}, std::nullopt, "transpona-demo.wav", 5.0, std::nullopt, 1024, std::nullopt, false},
        {{"out.flac"}, std::nullopt, "out.flac", 5.0, std::nullopt, 1024, std::nullopt, false},
        {{"out.wav", "--semitones", "-3"}, std::nullopt, "out.wav", -3.0, std::nullopt, 1024, std::nullopt, false},
        {{"in.wav", "out.wav", "--semitones", "-12"}, "in.wav", "out.wav", -12.0, std::nullopt, 1024, std::nullopt, false},
        {{"--semitones=12", "in.wav", "out.wav"}, "in.wav", "out.wav", 12.0, std::nullopt, 1024, std::nullopt, false},
        {{"in.wav", "out.wav", "-s", "0.5", "--block", "1", "--plugin", "/p/x.vst3", "--ramp-to", "-7.25"},
         "in.wav", "out.wav", 0.5, -7.25, 1, "/p/x.vst3", false},
        {{"in.wav", "out.wav", "--semitones", "1e1", "--block=16384"}, "in.wav", "out.wav", 10.0, std::nullopt, 16384,
         std::nullopt, false},
        {{"--info"}, std::nullopt, "", 5.0, std::nullopt, 1024, std::nullopt, true},
        {{"--info", "in.wav"}, "in.wav", "", 5.0, std::nullopt, 1024, std::nullopt, true},
        {{"--semitones", "2", "--", "-odd.wav", "out.wav"}, "-odd.wav", "out.wav", 2.0, std::nullopt, 1024, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Options o = ParseOptions(c.args);
        EXPECT_EQ(o.input, c.input);
        EXPECT_EQ(o.output, c.output);
        EXPECT_DOUBLE_EQ(o.semitones, c.semitones);
        // Compares presence as well as value. Exact equality is fine here because -7.25 has an
        // exact binary form.
        EXPECT_EQ(o.rampTo, c.rampTo);
        EXPECT_EQ(o.block, c.block);
        EXPECT_EQ(o.plugin, c.plugin);
        EXPECT_EQ(o.info, c.info);
    }
}

// Messages are compared in full, since they are what the user sees.
TEST(RenderOptions, RejectedCommandLines) {
    struct Case {
        Args args;
        const char* message;
    };
    // The numbers lie just outside the limits, such as 12.01 and 16385, or are only partly
    // numeric, such as "3x". "nan" and "inf" are refused although the usual C parsers accept them.
    // Two file names need an explicit shift, while a lone output falls back to the default of 5.
    const Case cases[] = {
        {{"in.wav", "out.wav", "--semitones", "12.01"}, "--semitones 12.01 is outside -12..12 semitones"},
        {{"in.wav", "out.wav", "--semitones", "-13"}, "--semitones -13 is outside -12..12 semitones"},
        {{"in.wav", "out.wav", "--semitones", "abc"}, "--semitones needs a number of semitones, not \"abc\""},
        {{"in.wav", "out.wav", "--semitones", "3x"}, "--semitones needs a number of semitones, not \"3x\""},
        {{"in.wav", "out.wav", "--semitones", "nan"}, "--semitones needs a number of semitones, not \"nan\""},
        {{"in.wav", "out.wav", "--semitones", "inf"}, "--semitones needs a number of semitones, not \"inf\""},
        {{"in.wav", "out.wav", "--semitones="}, "--semitones needs a number of semitones, not \"\""},
        {{"in.wav", "out.wav", "--semitones"}, "--semitones needs a value"},
        {{"in.wav", "out.wav", "--semitones", "1", "--ramp-to", "13"}, "--ramp-to 13 is outside -12..12 semitones"},
        {{"out.wav", "--block", "0"}, "--block needs a whole number of frames in 1..16384, not \"0\""},
        {{"out.wav", "--block", "16385"}, "--block needs a whole number of frames in 1..16384, not \"16385\""},
        {{"out.wav", "--block", "64.5"}, "--block needs a whole number of frames in 1..16384, not \"64.5\""},
        {{"out.wav", "--block", "-8"}, "--block needs a whole number of frames in 1..16384, not \"-8\""},
        {{"out.wav", "--plugin", ""}, "--plugin needs a path"},
        {{"in.wav", "out.wav"}, "--semitones is required when rendering a file"},
        {{"a", "b", "c", "--semitones", "1"}, "too many arguments: \"c\" (see --help)"},
        {{"out.wav", "--pitch", "3"}, "unknown option \"--pitch\" (see --help)"},
        {{"--info=yes"}, "--info takes no value"},
        {{"in.wav", "out.wav", "--automation", ""}, "--automation needs a path"},
        {{"in.wav", "out.wav", "--automation", "a.txt", "-s", "3"},
         "--automation sets the shift itself; leave out --semitones and --ramp-to"},
        {{"in.wav", "out.wav", "--automation=a.txt", "--ramp-to", "3"},
         "--automation sets the shift itself; leave out --semitones and --ramp-to"},
        // What the user typed comes back escaped: one line, whatever it held.
        {{"in.wav", "out.wav", "--semitones", "1\n2"}, "--semitones needs a number of semitones, not \"1\\n2\""},
        {{"out.wav", "--block=\x1b[2J"}, "--block needs a whole number of frames in 1..16384, not \"\\x1b[2J\""},
        {{"out.wav", "--pi\"tch"}, "unknown option \"--pi\\\"tch\" (see --help)"},
        {{"a", "b", "c\rd", "--semitones", "1"}, "too many arguments: \"c\\rd\" (see --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            ParseOptions(c.args);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            // Only UsageError is caught. Any other exception leaves the test body and gtest
            // reports it as a failure, so the type is checked along with the text.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// Naming an input normally makes --semitones required; an automation file lifts that.
TEST(RenderOptions, AnAutomationFileTakesThePlaceOfTheShift) {
    const Options o = ParseOptions({"in.wav", "out.wav", "--automation", "shift.txt"});
    EXPECT_EQ(o.automation, "shift.txt");
    EXPECT_EQ(o.input, "in.wav");
    // No ramp may be implied, because the file alone decides the shift.
    EXPECT_FALSE(o.rampTo);
}

// Three file names would be an error by themselves, and --help comes after them. The parser must
// therefore not throw for the surplus name before it has seen the whole list.
TEST(RenderOptions, HelpWinsOverEverythingElse) {
    const Options o = ParseOptions({"a", "b", "c", "--help"});
    EXPECT_TRUE(o.help);
    EXPECT_NE(UsageText().find("--semitones S"), std::string::npos);
    EXPECT_NE(UsageText().find("--automation FILE"), std::string::npos);
}

}  // namespace
}  // namespace transpona::render
