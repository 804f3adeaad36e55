// The renderer against a small test module, in this process: loading,
// latency compensation, automation and clean teardown.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/tools/fake_plugin.h"
#include "tests/tools/test_files.h"
#include "tools/render/failure.h"
#include "tools/render/plugin_module.h"
#include "tools/render/session.h"

namespace transpona::render {
namespace {

using render_test::Audio;
using render_test::Material;
using render_test::ReadAudio;
using render_test::ScratchDir;
using render_test::WriteAudio;

// Keeps the test module loaded across renders so its trace survives the
// renderer's dlclose.
class FakeModule : public ::testing::Test {
protected:
    // Each test gets a fresh handle from dlopen, which only raises the reference count when the
    // module is already loaded. A fatal failure in here makes gtest skip the test body, so the
    // tests may call the four function pointers without checking them.
    void SetUp() override {
        handle_ = dlopen(FAKE_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        trace_ = reinterpret_cast<fake_plugin::TraceFn>(dlsym(handle_, "fake_plugin_trace"));
        reset_ = reinterpret_cast<fake_plugin::ResetFn>(dlsym(handle_, "fake_plugin_reset"));
        live_ = reinterpret_cast<fake_plugin::CountFn>(dlsym(handle_, "fake_plugin_live_instances"));
        refs_ = reinterpret_cast<fake_plugin::RefsFn>(dlsym(handle_, "fake_plugin_factory_refs"));
        ASSERT_TRUE(trace_ && reset_ && live_ && refs_);
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped at the failed dlopen, hence the null check.
        if (handle_ != nullptr) dlclose(handle_);
    }

    // Runs the renderer; returns its status, with stdout/stderr captured.
    int Render(std::vector<std::string> args) {
        // The renderer writes to temporary files, so a test can compare its output exactly. Slurp
        // closes both of them.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        // The plug-in option goes last, after the caller's own arguments. A list passed in must
        // therefore not contain "--", which would turn these two into file names.
        args.push_back("--plugin");
        args.push_back(plugin_);
        const int rc = transpona::render::Run(args, out, err);
        // Both strings are replaced by each call, so they describe the latest render only.
        out_ = Slurp(out);
        err_ = Slurp(err);
        return rc;
    }
    // Reads the stream from its start and closes it, so the caller must not touch f afterwards.
    // The int keeps EOF apart from a byte of value 0xFF.
    static std::string Slurp(std::FILE* f) {
        std::rewind(f);
        std::string s;
        int c;
        while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    }
    // The module hands out a pointer into its own storage and a count. The values are copied here
    // so that a later reset or render cannot change what a test is still comparing.
    std::vector<float> Trace() {
        const float* d = nullptr;
        const size_t n = trace_(&d);
        return std::vector<float>(d, d + n);
    }

    void* handle_ = nullptr;
    fake_plugin::TraceFn trace_ = nullptr;
    fake_plugin::ResetFn reset_ = nullptr;
    fake_plugin::CountFn live_ = nullptr;
    fake_plugin::RefsFn refs_ = nullptr;
    // Render passes this as --plugin. A test that wants another module path assigns it before
    // calling Render.
    std::string plugin_ = FAKE_PLUGIN;
    std::string out_, err_;
};

// Input frame i leaves the module as frame i + 300, so the output only matches the input if the
// renderer drops the first 300 frames and feeds 300 more after the end of the file. Comparing
// lengths as well as samples catches a mistake at either end.
TEST_F(FakeModule, OutputLinesUpWithInputAndHasItsLength) {
    // The module delays by 300 frames and says so only in setActive.
    struct Case {
        int channels;
        size_t frames;
        int block;
    };
    // The lengths and blocks sit around the 300 frame delay: an empty file, files shorter than the
    // delay, a block that holds exactly the delay, a file as long as the delay with a block one
    // frame shorter, and blocks larger than the whole file.
    const Case cases[] = {{2, 0, 512},    {2, 1, 1},     {2, 299, 300},   {2, 1000, 300},
                          {1, 1000, 64},  {2, 48000, 16384}, {1, 4801, 1000}, {2, 300, 299}};
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << " ch, " << c.frames << " frames, block " << c.block);
        // Float samples go through the WAV file unrounded, which is what allows the exact
        // comparison below.
        const Audio src = Material(c.channels, 44100, c.frames, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_TRUE(WriteAudio(dir / "in.wav", src));
        // The trace is not read here, so no capacity is asked for. The tests that do read it pass
        // more than the frames they expect.
        reset_(0);
        ASSERT_EQ(Render({dir / "in.wav", dir / "out.wav", "--semitones", "3", "--block", std::to_string(c.block)}), 0)
            << err_;
        EXPECT_EQ(err_, "");
        const Audio got = ReadAudio(dir / "out.wav");
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.rate, 44100);
        EXPECT_EQ(got.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(got.samples.size(), src.samples.size());
        // A shift of 3 semitones is requested, yet the samples must be identical: the test module
        // passes audio through unchanged, so a difference would come from the renderer. ASSERT
        // stops at the first bad sample instead of reporting thousands.
        for (size_t i = 0; i < got.samples.size(); ++i) ASSERT_EQ(got.samples[i], src.samples[i]) << i;
        EXPECT_EQ(live_(), 0);  // every reference released
        EXPECT_EQ(refs_(), 0u);
    }
}

// The trace holds the shift in force at each processed frame. Checking it from index 0 would show
// a value that arrived late in the first block, which the audio alone would not reveal.
TEST_F(FakeModule, FixedShiftIsSetAtTheFirstFrame) {
    ScratchDir dir;
    ASSERT_TRUE(WriteAudio(dir / "in.wav", Material(2, 48000, 2000, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
    for (const char* s : {"-12", "-0.5", "7", "12"}) {
        SCOPED_TRACE(s);
        reset_(10000);
        ASSERT_EQ(Render({dir / "in.wav", dir / "out.flac", "--semitones", s, "--block", "256"}), 0) << err_;
        const auto trace = Trace();
        // The frames fed in to flush the delay are traced too: 2000 from the file plus 300 make
        // 2300.
        ASSERT_EQ(trace.size(), 2000u + fake_plugin::kActiveLatency);
        for (float v : trace) ASSERT_NEAR(v, std::stof(s), 1e-5);
        EXPECT_EQ(ReadAudio(dir / "out.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    }
}

// The end value belongs to the last frame of the file, not to the frame after it and not to the
// end of the flushed tail.
TEST_F(FakeModule, RampRunsLinearlyFromStartToEndAcrossTheFile) {
    ScratchDir dir;
    const size_t frames = 10000;
    ASSERT_TRUE(WriteAudio(dir / "in.wav", Material(2, 48000, frames, SF_FORMAT_WAV | SF_FORMAT_FLOAT)));
    for (int block : {100, 1024}) {
        SCOPED_TRACE(block);
        reset_(20000);
        ASSERT_EQ(Render({dir / "in.wav", dir / "out.wav", "--semitones", "-12", "--ramp-to", "12", "--block",
                          std::to_string(block)}),
                  0)
            << err_;
        const auto trace = Trace();
        ASSERT_EQ(trace.size(), frames + fake_plugin::kActiveLatency);
        EXPECT_FLOAT_EQ(trace[0], -12.0f);
        EXPECT_FLOAT_EQ(trace[frames - 1], 12.0f);
        // 10000 frames have 9999 steps between them, so the line climbs about 0.0024 semitones per
        // frame.
        const double slope = 24.0 / static_cast<double>(frames - 1);
        // A new value is due at least every 128 frames, and at each block start when blocks are
        // shorter. Block 100 gives a grid of 100; block 1024 gives 128, and as 1024 is 8 times 128
        // the block starts stay on the grid.
        const int grid = std::min(block, 128);
        for (size_t i = 0; i < frames; ++i) {
            // Stepwise between points `grid` frames apart, never ahead of the line.
            const double line = -12.0 + slope * static_cast<double>(i);
            // The bounds fit a rising line, where a held value lags below it. With a grid of 128
            // the lag is at most about 0.31 semitones; a falling ramp would need the two
            // comparisons swapped.
            ASSERT_LE(trace[i], line + 1e-4) << i;
            ASSERT_GE(trace[i], line - slope * grid - 1e-4) << i;
            if (i % static_cast<size_t>(grid) == 0) {
                ASSERT_NEAR(trace[i], line, 1e-4) << i;
            }
        }
        // The 300 frames after the file's end only flush the delay, and the ramp must not run on
        // past its end value during them.
        for (size_t i = frames; i < trace.size(); ++i) ASSERT_FLOAT_EQ(trace[i], 12.0f);
    }
}

// Follows an automation file from its text to the value in force at each frame, with times in
// seconds turned into frames at the input's rate.
TEST_F(FakeModule, AutomationFileReachesThePluginAtItsFrames) {
    ScratchDir dir;
    const size_t frames = 14400;  // 0.3 s
    ASSERT_TRUE(WriteAudio(dir / "in.wav", Material(2, 48000, frames, SF_FORMAT_WAV | SF_FORMAT_FLOAT)));
    {
        std::FILE* f = std::fopen((dir / "shift.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // At 48000 Hz the times 0.1, 0.15, 0.2 and 0.25 are frames 4800, 7200, 9600 and 12000. A
        // plain line is reached by a straight slope from the point before, while "step" holds the
        // old value and jumps. The comments and the blank line check that such text is skipped.
        std::fputs("# up, a jump down, hold, then up again\n0 -12\n0.1 12\n\nstep 0.15 -5\n0.2 -5\n0.25 7  # and hold\n", f);
        std::fclose(f);
    }
    for (int block : {100, 1024}) {
        SCOPED_TRACE(block);
        reset_(20000);
        ASSERT_EQ(Render({dir / "in.wav", dir / "out.wav", "--automation", dir / "shift.txt", "--block",
                          std::to_string(block)}),
                  0)
            << err_;
        const auto trace = Trace();
        ASSERT_EQ(trace.size(), frames + fake_plugin::kActiveLatency);
        const int grid = std::min(block, 128);
        // Straight line from frame a to frame b. The arithmetic is unsigned, so i must not be
        // below a and b must be above a.
        auto line = [](double from, double to, size_t a, size_t b, size_t i) {
            return from + (to - from) * double(i - a) / double(b - a);
        };
        for (size_t i = 0; i < trace.size(); ++i) {
            if (i < 4800) {
                // Stepwise along the line, exact on the grid.
                const double want = line(-12, 12, 0, 4800, i);
                // The slope is 24 / 4800 = 0.005 semitones per frame, so a grid of 128 lets the
                // value lag by up to 0.64.
                ASSERT_LE(trace[i], want + 1e-4) << i;
                ASSERT_GE(trace[i], want - 24.0 / 4800 * grid - 1e-4) << i;
                if (i % size_t(grid) == 0) {
                    ASSERT_NEAR(trace[i], want, 1e-4) << i;
                }
            } else if (i < 7200) {
                ASSERT_FLOAT_EQ(trace[i], 12.0f) << i;  // held up to the step
            } else if (i < 9600) {
                ASSERT_FLOAT_EQ(trace[i], -5.0f) << i;  // from the step's own frame on
            } else if (i >= 12000) {
                ASSERT_FLOAT_EQ(trace[i], 7.0f) << i;
            }
        }
    }
}

// A bad file must end the run with status 1, one exact line on stderr and no output file. When no
// single line is to blame, as in a file with only comments, the message gives the path without a
// line number.
TEST_F(FakeModule, MalformedAutomationFilesNameTheLine) {
    ScratchDir dir;
    ASSERT_TRUE(WriteAudio(dir / "in.wav", Material(2, 48000, 1000, SF_FORMAT_WAV | SF_FORMAT_FLOAT)));
    // The path is part of the expected messages, so it is built before the table.
    const std::string file = dir / "shift.txt";
    struct Case {
        const char* text;
        std::string error;
    } cases[] = {
        {"0 1\n0.5 five\n", file + ":2: expected semitones from -12 to 12, got \"five\""},
        {"# only a comment\n\n", file + ": expected lines of \"seconds semitones\", found none"},
        {"0 1\n2 3\n1 4\n", file + ":3: expected seconds of at least 2 (the line before), got \"1\""},
        // Numbers read alike in every locale, and what is echoed stays on one line.
        {"0,5 1\n", file + ":1: expected seconds from 0 to 1e+07, got \"0,5\""},
        {"0 1\n1\x01 2\n", file + ":2: expected seconds from 0 to 1e+07, got \"1\\x01\""},
    };
    // The same file is rewritten for each case; mode "w" empties it first, so nothing of the
    // previous text remains.
    for (const Case& c : cases) {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        EXPECT_EQ(Render({dir / "in.wav", dir / "out.wav", "--automation", file}), 1);
        // The whole of stderr is compared, so any extra output would fail the test as well.
        EXPECT_EQ(err_, "transpona-render: " + c.error + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

// A bundle is a folder, and the module inside takes its name from it: Fake.vst3 leads to
// Contents/x86_64-linux/Fake.so.
TEST_F(FakeModule, BundleFolderIsOpenedThroughItsLinuxLayout) {
    ScratchDir dir;
    const auto moduleDir = dir.path() / "Fake.vst3" / "Contents" / "x86_64-linux";
    std::filesystem::create_directories(moduleDir);
    // The copy is a different file, so dlopen loads it as a second module with its own globals.
    // The fixture's trace and counters belong to the first one and say nothing about this render.
    std::filesystem::copy_file(FAKE_PLUGIN, moduleDir / "Fake.so");
    EXPECT_EQ(ResolveModulePath(dir / "Fake.vst3"), (moduleDir / "Fake.so").string());
    // A trailing slash, as shell completion adds, must not hide the folder's name.
    EXPECT_EQ(ResolveModulePath((dir / "Fake.vst3") + "/"), (moduleDir / "Fake.so").string());
    plugin_ = dir / "Fake.vst3";
    // With a single file name there is no input, so the built-in phrase is rendered to it.
    ASSERT_EQ(Render({dir / "demo.wav", "--semitones", "2"}), 0) << err_;
    // On success stdout holds just the output path and a newline, which scripts can pick up.
    EXPECT_EQ(out_, std::filesystem::path(dir / "demo.wav").lexically_normal().string() + "\n");
    const Audio got = ReadAudio(dir / "demo.wav");
    EXPECT_EQ(got.channels, 2);
    EXPECT_EQ(got.rate, 48000);
    // More than 3 seconds, or 144000 frames, so a render cut short shows up.
    EXPECT_GT(got.frames(), 48000u * 3);
    float peak = 0.0f;
    for (float s : got.samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.1f);  // the phrase is audible
    EXPECT_LT(peak, 1.0f);  // and does not clip
}

// The report is searched for fragments, so their order and the text around them may change.
// Latency must read 300 and not 37: the module announces its final value only on activation, so
// the report has to activate it before asking.
TEST_F(FakeModule, InfoDescribesFactoryClassBusesParametersAndLatency) {
    ASSERT_EQ(Render({"--info"}), 0) << err_;
    for (const char* expected :
         {"vendor: Fake Vendor", "url:    https://fake.example", "flags:  0x10 (unicode)", "name: Fake Delay",
          "category: Audio Module Class", "cid:      0FA4E001112233445566778899AABBCC", "audio inputs: 1",
          "[0] \"Fake In\", 2 channel(s), main, default active", "event outputs: 0", "Parameters: 2",
          "id 0: \"Semi Tones\"", "range: -12 .. 12  steps: 0", "flags: 0x1 (can automate)", "display: \"1\"",
          "id 1: \"Program\"", "flags: 0x8000 (program change)", "Latency: 300 samples"}) {
        EXPECT_NE(out_.find(expected), std::string::npos) << expected << "\n" << out_;
    }
    // Describing the plug-in creates instances too, and they have to be released just as after a
    // render.
    EXPECT_EQ(live_(), 0);
}

}  // namespace
}  // namespace transpona::render
