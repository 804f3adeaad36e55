// End to end through the product bundle, loaded by the renderer binary:
// what --info reports, the pitch of rendered sines, lengths, and a
// ten-minute render with its progress bar.

#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "tests/tools/test_files.h"

namespace {

using render_test::Audio;
using render_test::Quoted;
using render_test::ReadAudio;
using render_test::RunShell;
using render_test::ScratchDir;
using render_test::Sine;
using render_test::WriteAudio;
using render_test::WriteRepeatedPcm16;
using testhost::cents;
using testhost::dominantFrequency;

// Runs the renderer as a child process through the shell and checks its exit status, its printed
// text and the audio files it writes. Cmd builds the command line with the bundle as plug-in,
// RunShell runs it in a scratch directory, and ReadAudio loads the result. Pitch is judged by
// finding the dominant frequency in a window of interleaved samples and comparing it with the
// expected one in cents.
const std::string kRenderer = RENDER_BINARY;
const std::string kBundle = TRANSPONA_BUNDLE;

std::string Cmd(const std::string& args) { return Quoted(kRenderer) + " " + args + " --plugin " + Quoted(kBundle); }

TEST(RenderBundle, InfoShowsTheProduct) {
    ScratchDir dir;
    const auto r = RunShell(Cmd("--info"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Substrings are searched separately, so their order in the report doesn't matter. The email
    // entry ends right after its two spaces, which pins an empty address.
    for (const char* expected : {"vendor: Morrowvale", "email:  \n", "name: Transpona", "category: Audio Module Class",
                                 "id 0: \"Semi Tones\"", "range: -12 .. 12  steps: 0", "display: \"1\"",
                                 "id 1: \"Program\"", "program change", "Latency: "}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
    // The newline is part of the match, so a count such as 10 fails.
    EXPECT_NE(r.out.find("Classes: 1\n"), std::string::npos) << r.out;
}

TEST(RenderBundle, SineComesOutAtTheShiftedPitchWithTheInputLength) {
    ScratchDir dir;
    const int rate = 48000;
    const size_t frames = 3 * rate;
    ASSERT_TRUE(WriteAudio(dir / "sine.wav", Sine(440.0, rate, frames)));
    struct Case {
        const char* semitones;
        double expected;
    };
    // A shift of n semitones multiplies 440 Hz by 2^(n/12): -12 halves it, 12 doubles it, and 5
    // gives about 587.33.
    const Case cases[] = {{"-12", 220.0}, {"5", 587.3295358}, {"12", 880.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.semitones);
        const std::string out = dir / (std::string("out") + c.semitones + ".wav");
        const auto r = RunShell(Cmd(Quoted(dir / "sine.wav") + " " + Quoted(out) + " --semitones " + c.semitones), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const Audio got = ReadAudio(out);
        ASSERT_EQ(got.frames(), frames);
        ASSERT_EQ(got.channels, 2);
        // The steady part: one second from the middle.
        const size_t from = frames / 2 - rate / 2;
        // Offsets count samples, not frames, so both are doubled for stereo: from is 72000 - 24000
        // = 48000, and the window starts at sample 96000 and holds 96000 samples.
        const double f = dominantFrequency(std::span(got.samples).subspan(from * 2, rate * 2), rate, 2);
        EXPECT_NEAR(cents(f, c.expected), 0.0, 2.0) << f << " Hz";
    }
}

TEST(RenderBundle, MonoAndRampRendersKeepLengthAndChannels) {
    ScratchDir dir;
    const size_t frames = 30000;
    ASSERT_TRUE(WriteAudio(dir / "mono.flac", [&] {
        Audio a = Sine(330.0, 44100, frames, 1);
        a.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        return a;
    }()));
    struct Case {
        const char* out;
        const char* extra;
    };
    // 30000 frames make 90 blocks of 333 plus a last one of 30, so this case also covers a partial
    // final block.
    const Case cases[] = {{"m.flac", "--semitones -7"}, {"r.aiff", "--semitones -12 --ramp-to 12 --block 333"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const auto r = RunShell(Cmd(Quoted(dir / "mono.flac") + " " + Quoted(dir / c.out) + " " + c.extra), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const Audio got = ReadAudio(dir / c.out);
        EXPECT_EQ(got.frames(), frames);
        EXPECT_EQ(got.channels, 1);
        EXPECT_EQ(got.rate, 44100);
        double energy = 0.0;
        for (float s : got.samples) energy += static_cast<double>(s) * s;
        // Mean square over a mono file, where samples equal frames; 0.01 corresponds to an RMS
        // level of 0.1.
        EXPECT_GT(energy / static_cast<double>(frames), 0.01);  // processed audio, not silence
    }
}

TEST(RenderBundle, AHarmonyLineFromAnAutomationFile) {
    ScratchDir dir;
    const int rate = 48000;
    const size_t frames = 3 * rate;
    ASSERT_TRUE(WriteAudio(dir / "sine.wav", Sine(440.0, rate, frames)));
    {
        std::FILE* f = std::fopen((dir / "line.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The first line sets 5 semitones at time 0; each step line jumps to a new value at its
        // time in seconds.
        std::fputs("0 5\nstep 0.5 -3\nstep 1.0 12\nstep 1.5 -12\nstep 2.0 7\n", f);
        std::fclose(f);
    }
    const std::string out = dir / "line.wav";
    const auto r = RunShell(Cmd(Quoted(dir / "sine.wav") + " " + Quoted(out) + " --automation " + Quoted(dir / "line.txt")), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Audio got = ReadAudio(out);
    ASSERT_EQ(got.frames(), frames);
    // Each half second at its own shift, up to the jumps' 60 ms.
    const double shifts[] = {5, -3, 12, -12, 7};
    for (size_t k = 0; k < 5; ++k) {
        // Starts 3000 frames (62.5 ms) into each 24000-frame segment and spans 18000 frames. For k
        // = 1 that is 27000 to 45000, clear of the jump at 48000.
        const size_t from = k * rate / 2 + rate / 16;
        const double f = dominantFrequency(std::span(got.samples).subspan(from * 2, rate * 3 / 8 * 2), rate, 2);
        EXPECT_NEAR(cents(f, 440.0 * std::pow(2.0, shifts[k] / 12.0)), 0.0, 5.0) << k;
    }
}

TEST(RenderBundle, DemoRendersThroughTheBundle) {
    ScratchDir dir;
    // The demo is given no output path and writes into the working directory, hence the cd.
    const auto r = RunShell("cd " + Quoted(dir.path().string()) + " && " + Cmd("--semitones 5"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, (dir / "transpona-demo.wav") + "\n");
    EXPECT_GT(ReadAudio(dir / "transpona-demo.wav").frames(), 48000u * 3);
}

#ifdef RENDER_LONG_TESTS
TEST(RenderBundle, TenMinuteRenderShowsProgressOnATerminal) {
    ScratchDir dir;
    const std::string in = dir / "long.wav";
    std::vector<short> second(2 * 48000);
    for (size_t i = 0; i < 48000; ++i) {
        // 440 whole cycles fit in the second, so repeating it joins without a jump in the
        // waveform.
        second[2 * i] = second[2 * i + 1] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / 48000));
    }
    ASSERT_TRUE(WriteRepeatedPcm16(in, second, 2, 48000, 600));
    const std::string args = Quoted(in) + " " + Quoted(dir / "out.wav") + " --semitones 5 --block 4096";
    // The whole command is quoted once more because script takes it as a single argument to -c.
    // The e flag passes on the renderer's exit status, and /dev/null discards the typescript.
    const auto tty = RunShell("script -qfec " + Quoted(Cmd(args)) + " /dev/null", dir);
    ASSERT_EQ(tty.status, 0) << tty.out;
    EXPECT_NE(tty.out.find("] 100%  10:00 / 10:00"), std::string::npos) << tty.out;
    EXPECT_EQ(ReadAudio(dir / "out.wav").frames(), 600u * 48000u);
}
#endif

}  // namespace
