/*
 * Runs the processor against an in-process fake engine and works out which input frame an output
 * frame must hold. The fake negates what it processes, so a positive sample is dry input, a
 * negative one engine output and zero silence. A StreamLog shared by the processor's two streams,
 * the live one and its spare, records their calls and carries the switches that make them lag or
 * fail. Initialize has to come before ProcessAudio for any sound, and the running frame number
 * given to fillInput must continue from block to block for the expected delays to hold.
 */
#include "plugins/tonewarp/processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_stream.h"
#include "plugins/tonewarp/engine_lag.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/registry.h"
#include "tessel/process/context.h"

namespace {

using tonewarp::processor;
using tonewarp::testing::FakeOpener;
using tonewarp::testing::StreamLog;

// Channel storage for one call of ProcessAudio.
struct Buffers {
    // ctx refers to the storage of these vectors: tests refill in and read out around each call
    // without rebuilding ctx. Reallocating a channel or copying the whole struct would leave ctx
    // pointing at the wrong memory.
    std::vector<std::vector<float>> in, out;
    tessel::process::Context ctx{16384, 16};

    // Outputs start at 7, a value signal never gives, so a frame the processor left unwritten
    // cannot pass for silence.
    Buffers(size_t inChannels, size_t inFrames, size_t outChannels, size_t outFrames)
        : in(inChannels, std::vector<float>(inFrames)), out(outChannels, std::vector<float>(outFrames, 7.0f)) {
        for (auto& c : in) ctx.Input.emplace_back(c);
        for (auto& c : out) ctx.Output.emplace_back(c);
    }
    // Input frame i of channel c is the given function of the running frame.
    void fillInput(size_t start) {
        for (size_t c = 0; c < in.size(); ++c)
            for (size_t i = 0; i < in[c].size(); ++i) in[c][i] = signal(c, start + i);
    }
    void poisonOutput() {
        for (auto& c : out) std::fill(c.begin(), c.end(), 7.0f);
    }
    // Left runs from 0.001 to 1.0 and right from 2.001 to 3.0, repeating every 1000 frames. No
    // value is 0, so a zero in the output is silence and not a sample, and the channels cannot be
    // confused.
    static float signal(size_t channel, size_t frame) { return float(frame % 1000 + 1) * 0.001f + (channel == 0 ? 0.0f : 2.0f); }
};

bool allZero(const std::vector<float>& v) {
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

TEST(TonewarpProcessor, DescribesItsParameterAndPrograms) {
    StreamLog log;
    processor p(FakeOpener(log));
    auto params = p.GetParameters();
    ASSERT_EQ(params->Count(), 1);
    auto semi = params->GetByIndex(0);
    ASSERT_EQ(semi, p.Pitch());
    EXPECT_EQ(semi->ID, 0u);
    EXPECT_EQ(semi->Name, "Semi Tones");
    EXPECT_EQ(semi->ShortName, "Semi Tones");
    EXPECT_EQ(semi->Unit, "");
    EXPECT_EQ(semi->Min, -12);
    EXPECT_EQ(semi->Max, 12);
    EXPECT_DOUBLE_EQ(semi->DefaultValue, 13.0 / 24.0);
    EXPECT_DOUBLE_EQ(semi->Normalized(), 13.0 / 24.0);
    EXPECT_EQ(semi->StepCount, 0);
    EXPECT_EQ(semi->Flags, 1u);
    EXPECT_EQ(semi->UnitID, 0);

    // A normalized value n stands for 24n - 12 semitones, shown with at most four significant
    // digits: 7.12345 becomes 7.123, and -11.99999 rounds to -12.
    struct Case {
        double normalized;
        const char* text;
    } texts[] = {{13.0 / 24.0, "1"}, {0, "-12"}, {1, "12"}, {0.5, "0"}, {0.5 + 0.0125 / 24, "0.0125"},
                 {0.5 + 1e-6 / 24, "1e-06"}, {0.75, "6"}, {(12 - 11.99999) / 24, "-12"}, {0.5 + 7.12345 / 24, "7.123"}};
    for (const Case& c : texts) EXPECT_EQ(semi->FormatValue(c.normalized), c.text) << c.normalized;
    auto parsed = semi->ParseValue("-6");
    ASSERT_TRUE(parsed.ok());
    EXPECT_DOUBLE_EQ(parsed.value(), 0.25);

    EXPECT_EQ(p.GetTailSamples(), 0);
    EXPECT_EQ(p.GetLatencySamples(), 0);
    auto buses = p.GetBuses();
    ASSERT_EQ(buses->audioBuses.size(), 2u);
    for (const auto& bus : buses->audioBuses) EXPECT_EQ(bus.ChannelCount, 2);
    EXPECT_EQ(buses->GetBusCount(0, 0), 1);
    EXPECT_EQ(buses->GetBusCount(0, 1), 1);

    auto programs = p.FactoryPrograms();
    EXPECT_EQ(programs.ID, 0);
    EXPECT_EQ(programs.Name, "Factory Programs");
    EXPECT_EQ(programs.ParameterID, 1u);
    EXPECT_EQ(programs.Names, std::vector<std::string>{"Default"});
    EXPECT_EQ(programs.DefaultIndex, 0);
    semi->SetNormalized(0.1);
    p.ApplyFactoryProgram(0);
    EXPECT_DOUBLE_EQ(semi->Normalized(), 0.1);
}

TEST(TonewarpProcessor, ViewRevisionCountsOutsideChangesOfThePitch) {
    StreamLog log;
    processor p(FakeOpener(log));
    // Only id 0, the pitch, moves the revision, whether the change comes from automation or the
    // controller. Each report counts even when the value stays at 0.3.
    struct Case {
        bool automation;
        uint32_t id;
        uint64_t added;
    } cases[] = {{false, 0, 1}, {false, 1, 0}, {true, 0, 1}, {true, 1, 0}, {true, 7, 0}, {false, 0, 1}};
    uint64_t expected = 0;
    for (const Case& c : cases) {
        if (c.automation) {
            p.AutomationParameterChanged(c.id, 0.3);
        } else {
            p.ControllerParameterChanged(c.id, 0.3);
        }
        expected += c.added;
        EXPECT_EQ(p.ViewRevision(), expected) << c.id;
    }
}

TEST(TonewarpProcessor, SetupMessages) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rate is checked before rounding: 192000.5 would round to 192000 but is still refused.
    // NaN has a row because ordinary range comparisons with it are false.
    struct Case {
        double rate;
        int32_t block;
        std::string message;
    } cases[] = {
        {7999, 512, "Transpona: unsupported setup 7999 Hz, 512 frames"},
        {192000.5, 512, "Transpona: unsupported setup 192000.5 Hz, 512 frames"},
        {1e6, 64, "Transpona: unsupported setup 1e+06 Hz, 64 frames"},
        {nan, 512, "Transpona: unsupported setup NaN Hz, 512 frames"},
        {-44100, 512, "Transpona: unsupported setup -44100 Hz, 512 frames"},
        {44100, 0, "Transpona: unsupported setup 44100 Hz, 0 frames"},
        {44100, 16385, "Transpona: unsupported setup 44100 Hz, 16385 frames"},
        {44100, -1, "Transpona: unsupported setup 44100 Hz, -1 frames"},
    };
    for (const Case& c : cases) {
        StreamLog log;
        processor p(FakeOpener(log));
        tessel::Status st = p.Initialize(c.rate, c.block);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.message(), c.message);
        EXPECT_TRUE(log.opens.empty());
        EXPECT_EQ(p.SampleRate(), 0);
    }

    processor none(nullptr);
    tessel::Status st = none.Initialize(44100, 512);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message(), "Transpona: the native 1.4.1 engine is required");

    StreamLog failing;
    failing.failOpen = true;
    processor p(FakeOpener(failing));
    st = p.Initialize(44100, 512);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message(), "Pitch engine 1.4.1: cannot load /fake");
}

TEST(TonewarpProcessor, OpensTheEngineAtTheRoundedRate) {
    // Halves go to the even neighbour, so 44100.5 opens at 44100 and 44101.5 at 44102.
    struct Case {
        double rate;
        uint32_t opened;
    } cases[] = {{44100.5, 44100}, {44101.5, 44102}, {48000.4, 48000}, {47999.6, 48000}, {8000, 8000}, {192000, 192000}};
    for (const Case& c : cases) {
        StreamLog log;
        processor p(FakeOpener(log));
        ASSERT_TRUE(p.Initialize(c.rate, 512).ok()) << c.rate;
        // The stream and its spare.
        ASSERT_EQ(log.opens.size(), 2u);
        for (const auto& o : log.opens) {
            EXPECT_EQ(o.rate, c.opened) << c.rate;
            EXPECT_EQ(o.block, 512);
        }
        EXPECT_TRUE(p.HasSpare());
        // The host's exact rate is kept, while the delay and the latency follow from the rounded
        // rate the engine was opened at.
        EXPECT_EQ(p.SampleRate(), c.rate);
        EXPECT_EQ(p.DelayFrames(), tonewarp::engineLagBound(c.opened));
        EXPECT_EQ(p.GetLatencySamples(), tonewarp::reportedLatency(c.opened));
    }
}

TEST(TonewarpProcessor, SetupKeepsOrReplacesTheStream) {
    StreamLog log;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(44100, 512).ok());
    // Every stream crosses unison before its first frame: the engine
    // carries frames exactly from then on.
    ASSERT_EQ(log.pitches, (std::vector<float>{0.5f, 2.0f, 0.5f, 2.0f}));
    p.Pitch()->SetPlain(5);
    Buffers b(2, 512, 2, 512);
    p.ProcessAudio(b.ctx);
    // Four entries come from preparing two streams; the fifth is the ratio for 5 semitones. It
    // went to the live stream alone, not to the waiting spare.
    ASSERT_EQ(log.pitches.size(), 5u);

    // Same set-up: nothing reopened, the ratio is not sent again.
    ASSERT_TRUE(p.Initialize(44100, 512).ok());
    EXPECT_EQ(log.opens.size(), 2u);
    EXPECT_EQ(log.closes, 0);
    p.ProcessAudio(b.ctx);
    EXPECT_EQ(log.pitches.size(), 5u);

    struct Case {
        double rate;
        int32_t block;
    } changes[] = {{48000, 512}, {48000, 256}, {44100.5, 256}};
    size_t opens = 2;
    int closes = 0;
    for (const Case& c : changes) {
        ASSERT_TRUE(p.Initialize(c.rate, c.block).ok());
        // gtest evaluates the argument once, so the total grows by 2 per row, for the live stream
        // and the spare: opens go 4, 6, 8 and closes 2, 4, 6.
        EXPECT_EQ(log.opens.size(), opens += 2);
        EXPECT_EQ(log.closes, closes += 2);
        // 0 lies outside the usable ratios of 0.5 to 2, so the first block after a new set-up
        // finds a difference and sends the ratio to the new stream.
        EXPECT_EQ(p.Ratio(), 0.0f);
    }

    // A failing open keeps the streams and the rate of the last set-up.
    log.failOpen = true;
    // A new stream has to open before the old ones are closed. That order is why a failed open
    // logs no close and leaves 44100.5 Hz in force.
    EXPECT_FALSE(p.Initialize(96000, 256).ok());
    EXPECT_EQ(log.closes, closes);
    EXPECT_TRUE(p.HasStream());
    EXPECT_EQ(p.SampleRate(), 44100.5);
}

TEST(TonewarpProcessor, SilentWithoutAStream) {
    StreamLog log;
    processor p(FakeOpener(log));
    Buffers b(2, 256, 2, 256);
    b.fillInput(0);
    p.ProcessAudio(b.ctx);
    EXPECT_TRUE(allZero(b.out[0]) && allZero(b.out[1]));

    ASSERT_TRUE(p.Initialize(48000, 256).ok());
    ASSERT_TRUE(p.Terminate().ok());
    EXPECT_EQ(log.closes, 2);
    EXPECT_FALSE(p.HasStream());
    b.poisonOutput();
    p.ProcessAudio(b.ctx);
    EXPECT_TRUE(allZero(b.out[0]) && allZero(b.out[1]));
    EXPECT_EQ(log.processes, 0);

    // Terminate then the same set-up opens new streams.
    ASSERT_TRUE(p.Initialize(48000, 256).ok());
    EXPECT_EQ(log.opens.size(), 4u);
}

TEST(TonewarpProcessor, BlocksItCannotProcessAreSilent) {
    struct Case {
        const char* what;
        size_t inChannels, inFrames, outChannels, outFrames;
        bool refusePitch, refuseProcess;
    } cases[] = {
        {"one input channel", 1, 64, 2, 64, false, false},
        {"one output channel", 2, 64, 1, 64, false, false},
        {"empty block", 2, 0, 2, 64, false, false},
        {"longer than the set-up", 2, 257, 2, 257, false, false},
        {"pitch refused", 2, 64, 2, 64, true, false},
        {"block refused", 2, 64, 2, 64, false, true},
    };
    for (const Case& c : cases) {
        StreamLog log;
        processor p(FakeOpener(log));
        ASSERT_TRUE(p.Initialize(48000, 256).ok());
        // Set after Initialize, which sends ratios of its own. The log is shared, so a refusal
        // applies to the spare as well and no stream can rescue the block.
        log.refusePitch = c.refusePitch;
        log.refuseProcess = c.refuseProcess;
        Buffers b(c.inChannels, c.inFrames, c.outChannels, c.outFrames);
        b.fillInput(0);
        p.ProcessAudio(b.ctx);
        for (auto& o : b.out) EXPECT_TRUE(allZero(o)) << c.what;
    }
}

TEST(TonewarpProcessor, SendsTheRatioOnlyWhenItChanges) {
    StreamLog log;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(48000, 64).ok());
    log.pitches.clear();
    Buffers b(2, 64, 2, 64);
    // A ratio is 2 to the power of semitones / 12, so -12 gives 0.5. 1e-9 semitones gives about
    // 1.00000000006, which rounds to 1.0f and counts as no change. At 0 the ratio still goes to
    // the engine, though the output is then the delayed dry input.
    struct Case {
        double semitones;
        bool sent;
        float ratio;
    } cases[] = {
        {-12, true, 0.5f},
        {-12, false, 0.5f},
        {12, true, 2.0f},
        {0, true, 1.0f},
        {1e-9, false, 1.0f},  // the same 32-bit ratio
        {7, true, float(std::pow(2.0, 7.0 / 12.0))},
        {-7, true, float(std::pow(2.0, -7.0 / 12.0))},
    };
    for (const Case& c : cases) {
        const size_t before = log.pitches.size();
        p.Pitch()->SetPlain(c.semitones);
        p.ProcessAudio(b.ctx);
        ASSERT_EQ(log.pitches.size(), before + (c.sent ? 1 : 0)) << c.semitones;
        ASSERT_FALSE(log.pitches.empty());
        EXPECT_EQ(log.pitches.back(), c.ratio) << c.semitones;
        EXPECT_EQ(p.Ratio(), c.ratio);
    }
}

// Output frame i must be the processed input frame i - delay: silence while
// the delay primes, never the dry input.
void expectDelayedProcessed(const Buffers& b, size_t start, size_t frames, int32_t delay, const char* what) {
    for (size_t c = 0; c < 2; ++c) {
        for (size_t i = 0; i < frames; ++i) {
            const size_t t = start + i;
            // Testing t first keeps the subtraction from wrapping, as size_t has no negative
            // values. With a delay of 1000, frame 1000 must be input frame 0 negated, -0.001 on
            // the left.
            const float want = t < size_t(delay) ? 0.0f : -Buffers::signal(c, t - size_t(delay));
            ASSERT_EQ(b.out[c][i], want) << what << " channel " << c << " frame " << t;
        }
    }
}

TEST(TonewarpProcessor, DelaysTheEngineOutputByTheBound) {
    // The pitch stays at its default of 1 semitone, so engine output is heard. The same delay is
    // expected for each engine lag up to the bound: how fast the engine answers must not show.
    struct Case {
        const char* what;
        size_t outChannels, inFrames, outFrames;
        uint32_t engineLag;
        bool inPlace;
    } cases[] = {
        {"stereo", 2, 256, 256, 0, false},
        {"engine lag at the bound", 2, 256, 256, 0xFFFFFFFF, false},
        {"three outputs", 3, 256, 256, 1000, false},
        {"256 in, 300 out", 2, 256, 300, 1100, false},
        {"in place", 2, 256, 256, 700, true},
    };
    for (const Case& c : cases) {
        StreamLog log;
        processor p(FakeOpener(log));
        ASSERT_TRUE(p.Initialize(8000, 256).ok());
        const int32_t delay = p.DelayFrames();
        // 0xFFFFFFFF marks the row that uses the bound itself, known only after Initialize. The
        // stream reads the lag from the log on each call, so setting it late still works.
        log.lag = c.engineLag == 0xFFFFFFFF ? uint32_t(delay) : c.engineLag;
        Buffers b(2, c.inFrames, c.outChannels, c.outFrames);
        if (c.inPlace) {
            // Output and input now share memory, as with a host that processes in place, so the
            // processor must take in the block before it writes the result.
            b.ctx.Output[0] = b.ctx.Input[0];
            b.ctx.Output[1] = b.ctx.Input[1];
        }
        for (size_t start = 0; start < size_t(delay) + 2000; start += c.inFrames) {
            b.fillInput(start);
            if (!c.inPlace) b.poisonOutput();
            p.ProcessAudio(b.ctx);
            if (c.inPlace) {
                for (size_t ch = 0; ch < 2; ++ch) b.out[ch].assign(b.in[ch].begin(), b.in[ch].end());
            }
            expectDelayedProcessed(b, start, c.inFrames, delay, c.what);
            for (size_t ch = 0; ch < c.outChannels; ++ch) {
                for (size_t i = (ch < 2 ? c.inFrames : 0); i < c.outFrames; ++i)
                    ASSERT_EQ(b.out[ch][i], 0.0f) << c.what << " channel " << ch << " frame " << i;
            }
        }
        EXPECT_EQ(p.Underruns(), 0u) << c.what;
    }
}

TEST(TonewarpProcessor, AnEngineBehindTheBoundGivesSilenceAndCountsIt) {
    StreamLog log;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    const int32_t delay = p.DelayFrames();
    // The engine's first frame arrives 150 frames after it is due. Those frames are counted once;
    // afterwards the output simply runs 150 frames later, so the count does not grow with the run.
    log.lag = uint32_t(delay) + 150;
    Buffers b(2, 100, 2, 100);
    size_t start = 0;
    std::vector<float> left;
    for (; start < size_t(delay) + 1000; start += 100) {
        b.fillInput(start);
        p.ProcessAudio(b.ctx);
        left.insert(left.end(), b.out[0].begin(), b.out[0].end());
    }
    EXPECT_EQ(p.Underruns(), 150u);
    // Silence for the delay and for every missing frame; otherwise the
    // processed input in order, none of it dry and none of it lost.
    size_t zeros = 0, next = 0;
    for (size_t t = 0; t < left.size(); ++t) {
        // next moves only on sounding frames, so a lost, repeated or swapped frame breaks the
        // comparison below. This depends on signal never being 0.
        if (left[t] == 0.0f) {
            ++zeros;
            continue;
        }
        ASSERT_EQ(left[t], -Buffers::signal(0, next)) << t;
        ++next;
    }
    EXPECT_EQ(zeros, size_t(delay) + 150);
}

// The left channel of a run of blocks of `block` frames, fed with the
// running signal from frame `start` on.
std::vector<float> run(processor& p, Buffers& b, size_t& start, size_t frames) {
    std::vector<float> left;
    const size_t block = b.in[0].size();
    // Whole blocks only: 250 frames asked in blocks of 100 give 300. start is the caller's
    // variable, so a second run continues the signal where the first stopped.
    for (size_t done = 0; done < frames; done += block, start += block) {
        b.fillInput(start);
        p.ProcessAudio(b.ctx);
        left.insert(left.end(), b.out[0].begin(), b.out[0].end());
    }
    return left;
}

TEST(TonewarpProcessor, ActivationStartsAfresh) {
    StreamLog log;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    const auto delay = size_t(p.DelayFrames());
    Buffers b(2, 100, 2, 100);
    size_t start = 0;
    ASSERT_TRUE(p.SetActive(true).ok());
    EXPECT_EQ(log.closes, 0);  // a fresh stream is not replaced
    run(p, b, start, delay + 500);

    // A stop and restart at the same rate and block size, as hosts do on a
    // transport restart: the set-up keeps the streams, activation does not.
    ASSERT_TRUE(p.SetActive(false).ok());
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    ASSERT_TRUE(p.SetActive(true).ok());
    EXPECT_EQ(log.closes, 1);
    EXPECT_TRUE(p.HasSpare());
    const size_t restartedAt = start;
    const std::vector<float> left = run(p, b, start, delay + 500);
    // Silence for the delay, then the input from the restart on: nothing
    // from before the stop.
    for (size_t t = 0; t < left.size(); ++t) {
        const float want = t < delay ? 0.0f : -Buffers::signal(0, restartedAt + t - delay);
        ASSERT_EQ(left[t], want) << t;
    }
}

TEST(TonewarpProcessor, AFailedStreamIsReplacedByTheSpare) {
    StreamLog log;
    log.lag = 250;
    // Must be set before Initialize, because the opener reads it when it makes the first stream.
    // The second stream gets no limit.
    log.firstFailsAfter = 30;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    const auto delay = size_t(p.DelayFrames());
    Buffers b(2, 100, 2, 100);
    size_t start = 0;
    const std::vector<float> left = run(p, b, start, delay + 5000);
    EXPECT_EQ(p.Recoveries(), 1u);
    EXPECT_FALSE(p.HasSpare());
    EXPECT_EQ(p.Underruns(), 0u);
    EXPECT_EQ(p.Overflows(), 0u);
    // The spare took the block the stream refused: only the audio held in
    // the failed stream (its lag) is silent, and every frame after keeps
    // its time.
    const size_t failedAt = 30 * 100;
    for (size_t t = delay; t < left.size(); ++t) {
        const size_t from = t - delay;
        // The first stream takes 30 blocks, 3000 frames, and with a lag of 250 has returned frames
        // 0 to 2749. Frames 2750 to 2999 are lost with it; frame 3000 belongs to the refused block
        // and comes from the spare.
        const bool lost = from + log.lag >= failedAt && from < failedAt;
        ASSERT_EQ(left[t], lost ? 0.0f : -Buffers::signal(0, from)) << t;
    }

    // The next activation makes a new spare, outside process.
    ASSERT_TRUE(p.SetActive(false).ok());
    EXPECT_TRUE(p.HasSpare());
}

TEST(TonewarpProcessor, WithoutASpareAFailedStreamIsSilentUntilActivation) {
    StreamLog log;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    Buffers b(2, 100, 2, 100);
    size_t start = 0;
    run(p, b, start, size_t(p.DelayFrames()) + 500);
    log.refuseProcess = true;  // every stream, the spare too
    run(p, b, start, 200);
    // The live stream fails, the spare takes its place and fails too. One switch is counted, since
    // no further stream is there.
    EXPECT_EQ(p.Recoveries(), 1u);
    log.refuseProcess = false;
    // Long enough to flush sound still held in the delay. Streams accept blocks again by now, but
    // the processor does not return to one it has given up.
    run(p, b, start, size_t(p.DelayFrames()) + 200);
    const std::vector<float> dead = run(p, b, start, 500);
    EXPECT_TRUE(allZero(dead));
    // Nothing worked since the failure, so the same set-up replaces it.
    ASSERT_TRUE(p.Initialize(8000, 100).ok());
    ASSERT_TRUE(p.SetActive(true).ok());
    const size_t opens = log.opens.size();
    run(p, b, start, size_t(p.DelayFrames()) + 500);
    EXPECT_FALSE(allZero(run(p, b, start, 500)));
    EXPECT_EQ(log.opens.size(), opens);
}

TEST(TonewarpProcessor, AtZeroTheOutputIsTheInputDelayedByTheLatency) {
    StreamLog log;
    log.lag = 300;
    processor p(FakeOpener(log));
    ASSERT_TRUE(p.Initialize(8000, 128).ok());
    const auto latency = size_t(p.GetLatencySamples());
    const auto fade = size_t(std::lround(tonewarp::kDryFadeSeconds * 8000));
    Buffers b(2, 128, 2, 128);
    size_t start = 0;
    p.Pitch()->SetPlain(0);
    std::vector<float> left = run(p, b, start, 4096);
    for (size_t t = 0; t < left.size(); ++t)
        ASSERT_EQ(left[t], t < latency ? 0.0f : Buffers::signal(0, t - latency)) << t;

    // Away from 0 the engine's output fades in where the change lands,
    // one latency later; back at 0 the dry input fades in again.
    const size_t away = start;
    p.Pitch()->SetPlain(3);
    left = run(p, b, start, 2048);
    p.Pitch()->SetPlain(0);
    const size_t back = start;
    const std::vector<float> more = run(p, b, start, 4096);
    left.insert(left.end(), more.begin(), more.end());
    for (size_t i = 0; i < left.size(); ++i) {
        const size_t t = away + i;
        const float dry = Buffers::signal(0, t - latency);
        // A change shows at the output one latency after the block where it was made. Frames
        // inside the two fades are a mixture and are left unchecked.
        if (t < away + latency) {
            ASSERT_EQ(left[i], dry) << t;
        } else if (t >= away + latency + fade && t < back + latency) {
            ASSERT_EQ(left[i], -Buffers::signal(0, t - size_t(p.DelayFrames()))) << t;
        } else if (t >= back + latency + fade) {
            ASSERT_EQ(left[i], dry) << t;
        }
    }
}

TEST(TonewarpProcessor, DelayCountsWhatItCannotHold) {
    tonewarp::OutputDelay d;
    // The delay starts with 3 silent frames and has room for 4 more, 7 in all. Two frames make 5;
    // of the next three only two fit, so 1 is refused, and then both silent frames. When full, it
    // drops the newest and keeps the oldest.
    d.Reset(3, 4);
    const float frames[2 * 6] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
    EXPECT_EQ(d.Push(frames, 2), 0u);
    EXPECT_EQ(d.Push(frames, 3), 1u);
    EXPECT_EQ(d.PushSilence(2), 2u);
    float l[8], r[8];
    EXPECT_EQ(d.Pull(l, r, 8), 1u);
    // Three frames of silence, 1 and 2, then 1 and 2 from the second push. The eighth frame is
    // missing, so it is 0 and Pull counts 1.
    const float want[8] = {0, 0, 0, 1, 2, 1, 2, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(l[i], want[i]) << i;
    EXPECT_EQ(d.PushSilence(2), 0u);
    // The frame missed above leaves no debt: two pushed frames are two held frames.
    EXPECT_EQ(d.Held(), 2u);
}

}  // namespace
