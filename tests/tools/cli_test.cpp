// The renderer binary: each error gives one line on stderr and a non-zero
// status; the demo prints its output path; the progress bar shows only on
// a terminal.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/tools/test_files.h"

namespace {

using render_test::Material;
using render_test::Quoted;
using render_test::ReadAudio;
using render_test::RunShell;
using render_test::ScratchDir;
using render_test::WriteAudio;
using render_test::WriteRepeatedPcm16;

// Drives the renderer through the shell with the fake plug-in and checks its exit status and
// output streams. The fixture fills a new scratch directory for each test with good, odd and
// broken inputs, and Cmd builds the command lines that RunShell executes. Tests that need a
// terminal wrap the command in script, which gives it a pseudo-terminal; the others see plain
// captured output.
const std::string kRenderer = RENDER_BINARY;
const std::string kFake = FAKE_PLUGIN;
const std::string kNoAudioClass = FAKE_PLUGIN_NO_AUDIO;

class RenderCli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteAudio(dir_ / "in.wav", Material(2, 48000, 4800, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
        // At 4000 Hz this is below the 8000 Hz the fake plug-in's Setup accepts, so it reaches the
        // setupProcessing failure.
        ASSERT_TRUE(WriteAudio(dir_ / "low.wav", Material(1, 4000, 400, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
        ASSERT_TRUE(WriteAudio(dir_ / "six.wav", Material(6, 48000, 100, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
        std::ofstream(dir_ / "text.wav") << "not audio at all\n";
        std::ofstream(dir_ / "garbage.so") << "not a shared library\n";
        // Has the directory layout of a bundle but no binary inside.
        std::filesystem::create_directories(dir_.path() / "Empty.vst3" / "Contents");
    }
    std::string Cmd(const std::string& args, const std::string& env = "") const {
        // Any env text goes in front as a shell assignment, so it applies to this one command and
        // not to later runs.
        return env + (env.empty() ? "" : " ") + Quoted(kRenderer) + " " + args;
    }
    ScratchDir dir_;
};

TEST_F(RenderCli, EachErrorIsOneLineWithANonZeroStatus) {
    const std::string in = Quoted(dir_ / "in.wav");
    const std::string out = Quoted(dir_ / "out.wav");
    const std::string fake = " --plugin " + Quoted(kFake);
    struct Case {
        std::string args;
        std::string env;
        int status;
        std::string message;  // the start of the line after the prefix
    };
    // Status 2 marks a bad command line; status 1 marks a failure with the files or the plug-in.
    // Messages are compared only from their start, so the garbage.so case can stop before the
    // dynamic loader's own wording.
    const Case cases[] = {
        {Quoted(dir_ / "missing.wav") + " " + out + " --semitones 1" + fake, "", 1,
         "cannot read " + (dir_ / "missing.wav") + ": No such file or directory"},
        {Quoted(dir_ / "text.wav") + " " + out + " --semitones 1" + fake, "", 1,
         "cannot read " + (dir_ / "text.wav") + ": unsupported or damaged audio file"},
        {Quoted(dir_ / "six.wav") + " " + out + " --semitones 1" + fake, "", 1,
         (dir_ / "six.wav") + " has 6 channels; only mono and stereo files can be rendered"},
        {in + " " + Quoted(dir_ / "out.xyz") + " --semitones 1" + fake, "", 1,
         "cannot write " + (dir_ / "out.xyz") + ": unsupported output format \".xyz\""},
        {in + " " + out + " --semitones 12.5" + fake, "", 2, "--semitones 12.5 is outside -12..12 semitones"},
        {in + " " + out + " --semitones -12.5" + fake, "", 2, "--semitones -12.5 is outside -12..12 semitones"},
        {in + " " + out + " --semitones five" + fake, "", 2, "--semitones needs a number of semitones, not \"five\""},
        {in + " " + out + " --semitones 1 --ramp-to 20" + fake, "", 2, "--ramp-to 20 is outside -12..12 semitones"},
        {in + " " + out + " --semitones 1 --block 0" + fake, "", 2, "--block needs a whole number of frames"},
        {in + " " + out + " --semitones 1 --block 99999" + fake, "", 2, "--block needs a whole number of frames"},
        {in + " " + out + " --semitones 1 --frobnicate", "", 2, "unknown option \"--frobnicate\""},
        {in + " " + out, "", 2, "--semitones is required when rendering a file"},
        {in + " " + out + " --semitones 1 --plugin " + Quoted(dir_ / "nowhere.vst3"), "", 1,
         "cannot load the plug-in " + (dir_ / "nowhere.vst3") + ": no such file or directory"},
        {in + " " + out + " --semitones 1 --plugin " + Quoted(dir_ / "garbage.so"), "", 1,
         "cannot load the plug-in " + (dir_ / "garbage.so") + ": " + (dir_ / "garbage.so") + ": "},
        {in + " " + out + " --semitones 1 --plugin " + Quoted(dir_ / "Empty.vst3"), "", 1,
         "cannot load the plug-in " + (dir_ / "Empty.vst3") + ": not a VST3 bundle"},
        {in + " " + out + " --semitones 1 --plugin " + Quoted(kNoAudioClass), "", 1,
         "the plug-in's factory offers no \"Audio Module Class\" class"},
        {Quoted(dir_ / "low.wav") + " " + out + " --semitones 1" + fake, "", 1,
         "setupProcessing failed for \"Fake Delay\" at 4000 Hz"},
        {in + " " + out + " --semitones 1" + fake, "FAKE_PLUGIN_FAIL_PROCESS=1", 1,
         "the plug-in failed to process the block at frame 0"},
        {in + " " + in + " --semitones 1" + fake, "", 1,
         (dir_ / "in.wav") + " is both the input and the output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto r = RunShell(Cmd(c.args, c.env), dir_);
        EXPECT_EQ(r.status, c.status);
        const std::string prefix = "transpona-render: ";
        EXPECT_EQ(r.err.substr(0, prefix.size() + c.message.size()), prefix + c.message) << r.err;
        // Must come before the newline check: on empty text find gives npos and size() - 1 wraps
        // to the same value, so that check would pass.
        ASSERT_FALSE(r.err.empty());
        // The first newline has to be the last character, which rules out both a second line and a
        // missing line end.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_EQ(r.out, "");
        // The cases share one directory, so a file left by one case would also fail those after
        // it.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.wav"));  // nothing half-written
    }
    // The input survived the attempt to overwrite it.
    EXPECT_EQ(ReadAudio(dir_ / "in.wav").frames(), 4800u);
}

TEST_F(RenderCli, DemoWithoutInputPrintsItsPathAndStaysQuietOffTerminal) {
    // The demo puts its file in the working directory, so the run moves into the scratch directory
    // first.
    const auto r = RunShell("cd " + Quoted(dir_.path().string()) + " && " + Cmd("--plugin " + Quoted(kFake)), dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected = (dir_ / "transpona-demo.wav");
    EXPECT_EQ(r.out, expected + "\n");
    const auto got = ReadAudio(expected);
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.rate, 48000);
}

TEST_F(RenderCli, HelpPrintsUsageAndSucceeds) {
    const auto r = RunShell(Cmd("--help"), dir_);
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the usage line.
    EXPECT_EQ(r.out.rfind("usage: transpona-render", 0), 0u);
    EXPECT_EQ(r.err, "");
}

TEST_F(RenderCli, ShortRenderOnATerminalShowsNoBar) {
    const std::string args = Quoted(dir_ / "in.wav") + " " + Quoted(dir_ / "short.wav") + " --semitones 5 --plugin " +
                             Quoted(kFake);
    // On the pseudo-terminal stdout and stderr both arrive through script's stdout, so tty.out
    // holds any bar as well as the path.
    const auto tty = RunShell("script -qfec " + Quoted(Cmd(args)) + " /dev/null", dir_);
    ASSERT_EQ(tty.status, 0) << tty.out;
    // The bar contains a percentage, so a percent sign anywhere would betray it. The input lasts
    // only 4800 frames, a tenth of a second.
    EXPECT_EQ(tty.out.find('%'), std::string::npos) << tty.out;
    EXPECT_NE(tty.out.find(dir_ / "short.wav"), std::string::npos) << tty.out;
}

TEST_F(RenderCli, InfoReportsLatencyAtTheInputsRate) {
    const auto r = RunShell(Cmd("--info " + Quoted(dir_ / "low.wav") + " --plugin " + Quoted(kFake)), dir_);
    // --info still succeeds when the latency can't be measured; the reason takes the place of the
    // number.
    ASSERT_EQ(r.status, 0) << r.err;
    // The test module refuses rates below 8000 Hz, so it cannot be started there.
    EXPECT_NE(r.out.find("Latency: not available: setupProcessing failed for \"Fake Delay\" at 4000 Hz"),
              std::string::npos)
        << r.out;
    const auto ok = RunShell(Cmd("--info " + Quoted(dir_ / "in.wav") + " --block 512 --plugin " + Quoted(kFake)), dir_);
    ASSERT_EQ(ok.status, 0) << ok.err;
    // 300 samples at 48000 Hz last 300 / 48000 s = 6.25 ms.
    EXPECT_NE(ok.out.find("Latency: 300 samples (6.250 ms at 48000 Hz, 512-frame blocks)"), std::string::npos)
        << ok.out;
}

// Ten minutes of 48 kHz stereo through the test module: the bar appears
// on a pseudo-terminal and not on a pipe.
TEST_F(RenderCli, LongRenderShowsProgressOnlyOnATerminal) {
    const std::string in = dir_ / "long.wav";
    std::vector<short> second(2 * 48000, 0);
    // A rising ramp that wraps below 20000, so it fits a short; both channels get the same value.
    for (size_t i = 0; i < 48000; ++i) second[2 * i] = second[2 * i + 1] = static_cast<short>((i * 37) % 20000);
    ASSERT_TRUE(WriteRepeatedPcm16(in, second, 2, 48000, 600));
    // 28,800,000 frames in blocks of 16384 come to 1758 process calls, which keeps the two full
    // renders short.
    const std::string args = Quoted(in) + " " + Quoted(dir_ / "long-out.wav") + " --semitones 5 --block 16384 --plugin " +
                             Quoted(kFake);
    const auto piped = RunShell(Cmd(args), dir_);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(ReadAudio(dir_ / "long-out.wav").frames(), 600u * 48000u);
    // Without this, the length check after the second run could pass on the first run's file.
    std::filesystem::remove(dir_ / "long-out.wav");

    // script runs the renderer on a pty and copies what it shows.
    const auto tty = RunShell("script -qfec " + Quoted(Cmd(args)) + " /dev/null", dir_);
    ASSERT_EQ(tty.status, 0) << tty.out << tty.err;
    EXPECT_NE(tty.out.find("] 100%  10:00 / 10:00"), std::string::npos) << tty.out;
    // A carriage return before the bracket shows the bar being redrawn in place on one line.
    EXPECT_NE(tty.out.find("\r["), std::string::npos);
    EXPECT_EQ(ReadAudio(dir_ / "long-out.wav").frames(), 600u * 48000u);

    // Interrupted half-way: nothing is left under either name.
    const std::string cut = Quoted(in) + " " + Quoted(dir_ / "cut.wav") + " --semitones 5 --block 64 --plugin " +
                            Quoted(kFake);
    // --preserve-status returns the renderer's own status rather than timeout's. Cmd must have no
    // env here, because timeout would take the assignment for the program's name.
    const auto interrupted = RunShell("timeout --preserve-status -s INT 0.3 " + Cmd(cut), dir_);
    EXPECT_EQ(interrupted.status, 128 + SIGINT);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        // Searches for the name anywhere in each entry, so a temporary file with a prefix or
        // suffix around cut.wav is caught too.
        EXPECT_EQ(entry.path().filename().string().find("cut.wav"), std::string::npos) << entry.path();
    }
}

}  // namespace
