// Transpona as a host sees it: the built bundle, loaded by path.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "bundle_host.h"
#include "engine_variable.h"
#include "signals.h"
#include "tessel/plugin/info.h"
#include "tessel/vst3/text.h"

namespace {

using namespace tonewarptest;
using testhost::cents;
using testhost::dominantFrequency;
using testhost::sine;
namespace vst3 = tessel::vst3;

// Loads the bundle from its path and reads the factory with no component created, so it covers
// what a host learns from scanning alone. The checks that stop the test guard the reads after
// them: without an open module or a class entry there is nothing to compare.
TEST(TonewarpBundle, FactoryOffersOneClass) {
    std::string error;
    auto module = testhost::PluginModule::open(kModule, error);
    ASSERT_TRUE(module) << error;
    vst3::PFactoryInfo factory{};
    ASSERT_EQ(TESTHOST_CALL(module->factory(), getFactoryInfo, &factory), vst3::kResultOk);
    EXPECT_STREQ(factory.vendor, "Morrowvale");
    EXPECT_STREQ(factory.url, "https://morrowvale.example/transpona");
    EXPECT_STREQ(factory.email, "");

    ASSERT_EQ(module->countClasses(), 1);
    auto info = module->classInfo(0);
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->name, "Transpona");
    EXPECT_STREQ(info->category, "Audio Module Class");
    // The expected class ID is computed from the identity strings, not written out as bytes. The
    // bundle therefore has to carry an ID that comes out the same for this identifier, name,
    // version, vendor and category.
    const tessel::plugin::ClassID expected = tessel::plugin::generateDeterministicUID(
        tessel::plugin::Info{"com.morrowvale.transpona", "Transpona", "1.0.0", "Morrowvale", "Fx|Pitch Shift"});
    EXPECT_EQ(vst3::ReadUID(info->cid), expected);
}

TEST(TonewarpBundle, ParametersAndFreshState) {
    auto inst = Instance::open(0);
    ASSERT_TRUE(inst);
    auto* ctl = inst->controller.get();
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterCount), 2);

    vst3::ParameterInfo semi{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterInfo, 0, &semi), vst3::kResultOk);
    EXPECT_EQ(semi.id, 0u);
    EXPECT_EQ(vst3::FromString128(semi.title), "Semi Tones");
    EXPECT_EQ(vst3::FromString128(semi.shortTitle), "Semi Tones");
    EXPECT_EQ(vst3::FromString128(semi.units), "");
    EXPECT_EQ(semi.stepCount, 0);
    // The normalized range 0 to 1 maps linearly onto -12 to 12 semitones, so a plain value p is
    // stored as (p + 12) / 24. The default of one semitone is 13/24, which is why the same number
    // must print as "1" below.
    EXPECT_DOUBLE_EQ(semi.defaultNormalizedValue, 13.0 / 24.0);
    EXPECT_EQ(semi.flags, 1);
    EXPECT_DOUBLE_EQ(TESTHOST_CALL(ctl, normalizedParamToPlain, 0, 0.0), -12.0);
    EXPECT_DOUBLE_EQ(TESTHOST_CALL(ctl, normalizedParamToPlain, 0, 1.0), 12.0);
    vst3::String128 text{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParamStringByValue, 0, 13.0 / 24.0, text), vst3::kResultOk);
    EXPECT_EQ(vst3::FromString128(text), "1");

    vst3::ParameterInfo program{};
    ASSERT_EQ(TESTHOST_CALL(ctl, getParameterInfo, 1, &program), vst3::kResultOk);
    EXPECT_EQ(program.id, 1u);
    EXPECT_EQ(vst3::FromString128(program.title), "Program");
    // Only this one bit is required of the second parameter, while the flags of the first must
    // equal 1 exactly.
    EXPECT_NE(program.flags & 0x8000, 0);

    testhost::MemoryStream stream;
    ASSERT_EQ(TESTHOST_CALL(inst->component.get(), getState, stream.iface()), vst3::kResultOk);
    // The saved state is compared byte for byte, so any change of layout shows up here. These
    // first 18 bytes are six letters and three four-byte little-endian integers; two doubles and
    // two more four-byte groups add 24, which gives the 42 checked below.
    std::vector<uint8_t> want = {'T', 'E', 'S', 'S', 'E', 'L', 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    auto appendDouble = [&want](double v) {
        uint8_t b[8];
        // The double is copied in the byte order of the machine running the test, which matches
        // the little-endian integers around it only on a little-endian machine.
        std::memcpy(b, &v, 8);
        want.insert(want.end(), b, b + 8);
    };
    appendDouble(13.0 / 24.0);
    want.insert(want.end(), {1, 0, 0, 0});
    appendDouble(0.0);
    want.insert(want.end(), {0, 0, 0, 0});
    ASSERT_EQ(want.size(), 42u);
    EXPECT_EQ(stream.bytes(), want);
}

TEST(TonewarpBundle, SineComesOutAtTheShiftedPitch) {
    const uint32_t rate = 48000;
    const size_t frames = 3 * rate;
    Stereo in{sine(440, rate, frames), sine(440, rate, frames)};
    struct Case {
        double semitones;
        // A shift of s semitones multiplies the frequency by 2^(s/12), so 440 Hz becomes 220 Hz at
        // -12, about 587.3 Hz at 5 and 880 Hz at 12.
        double expected;
    } cases[] = {{-12, 220.0}, {5, 440.0 * std::pow(2.0, 5.0 / 12.0)}, {12, 880.0}};
    for (const Case& c : cases) {
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->renderAt(in, c.semitones);
        ASSERT_EQ(out.size(), in.size());
        // The steady part: after the stream has filled, before the silent tail.
        for (const auto* ch : {&out.left, &out.right}) {
            // Of the 144000 frames, 96000 are measured, starting at 24000, which leaves half a
            // second out at either end. The tolerance of 2 cents is tight: at 220 Hz it is about
            // 0.25 Hz.
            const double f = dominantFrequency(std::span(*ch).subspan(rate / 2, frames - rate), rate);
            EXPECT_NEAR(cents(f, c.expected), 0.0, 2.0) << c.semitones << " semitones: " << f << " Hz";
        }
    }
}

TEST(TonewarpBundle, EngineFoundInTheBundleOrThroughTheVariable) {
    const uint32_t rate = 48000;
    const size_t frames = rate;
    Stereo in{sine(440, rate, frames), sine(440, rate, frames)};
    {
        // The override is declared before the instance, so it is destroyed after it and the
        // variable keeps its value for the whole life of the plug-in. Each block ends its own
        // override before the next one starts.
        ScopedEngineVariable unset(nullptr);
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->renderAt(in, 12);
        const double f = dominantFrequency(std::span(out.left).subspan(rate / 4, frames - rate / 2), rate);
        EXPECT_NEAR(cents(f, 880.0), 0.0, 2.0);
    }
    {
        // A stand-in engine that writes nothing back: the dry input comes
        // out, one delay late, so this is the library that was used.
        ScopedEngineVariable fake(FAKE_OK);
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        Stereo out = inst->render(in, 512, false);
        // The sine's first sample is 0, so the first sound is its second.
        size_t first = 0;
        while (first < out.size() && out.left[first] == 0.0f) ++first;
        ASSERT_LT(first, out.size());
        // An input passed straight through would first sound at index 1. Requiring more than 1000
        // proves a real delay, and from there on each output sample must equal the input sample
        // that many frames earlier, bit for bit.
        ASSERT_GT(first, 1000u);
        const size_t delay = first - 1;
        for (size_t i = first; i < out.size(); ++i) ASSERT_EQ(out.left[i], in.left[i - delay]) << i;
    }
    {
        // No engine where the variable points: the set-up fails.
        ScopedEngineVariable missing("/nonexistent/libtessel-pitch141.so");
        // The instance is only created here, so that the test can call initialize itself and see
        // its result. After that failure setupProcessing has to fail as well, so a host that
        // ignores the first result is still refused.
        auto inst = Instance::create();
        ASSERT_TRUE(inst);
        EXPECT_EQ(TESTHOST_CALL(inst->component.get(), initialize, inst->host.unknown()), vst3::kResultFalse);
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, 512, double(rate)};
        EXPECT_EQ(TESTHOST_CALL(inst->processor.get(), setupProcessing, &setup), vst3::kResultFalse);
    }
}

TEST(TonewarpBundle, TheControllerMakesAFixedSizeEditorViewForNSView) {
    auto inst = Instance::open();
    ASSERT_TRUE(inst);
    vst3::IEditController* ctl = inst->controller.get();
    // The view name is matched with its case: "Editor" yields no view, "editor" does.
    EXPECT_EQ(TESTHOST_CALL(ctl, createView, "Editor"), nullptr);
    // The count is read before the view exists. The last check compares it again after the view is
    // released, so a reference to the component that the view kept would make the test fail.
    const uint32_t refs = testhost::RefCountOf(inst->component.get());
    testhost::Ref<vst3::IPlugView> view(TESTHOST_CALL(ctl, createView, "editor"));
    ASSERT_TRUE(view);
    EXPECT_EQ(TESTHOST_CALL(view.get(), isPlatformTypeSupported, "NSView"), vst3::kResultTrue);
    EXPECT_EQ(TESTHOST_CALL(view.get(), isPlatformTypeSupported, "HWND"), vst3::kResultFalse);
    vst3::ViewRect size{};
    ASSERT_EQ(TESTHOST_CALL(view.get(), getSize, &size), vst3::kResultOk);
    EXPECT_EQ(std::vector<int32_t>({size.left, size.top, size.right, size.bottom}),
              std::vector<int32_t>({0, 0, 129, 128}));
    EXPECT_EQ(TESTHOST_CALL(view.get(), canResize), vst3::kResultFalse);
#ifndef __APPLE__
    // The module binds AppKit at attach, which this system does not have:
    // the attach is refused, quietly and every time, and the view stays
    // usable until the host lets go of it.
    int parent = 0;
    // The capture spans both attach attempts and the call to removed, so a message from any of the
    // three fails the test. Calling removed after a refused attach reports false too, because
    // nothing was attached.
    testing::internal::CaptureStderr();
    EXPECT_EQ(TESTHOST_CALL(view.get(), attached, &parent, "NSView"), vst3::kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(view.get(), attached, &parent, "NSView"), vst3::kResultFalse);
    EXPECT_EQ(TESTHOST_CALL(view.get(), removed), vst3::kResultFalse);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(TESTHOST_CALL(view.get(), getSize, &size), vst3::kResultOk);
    EXPECT_EQ(size.right, 129);
#endif
    view.reset();
    EXPECT_EQ(testhost::RefCountOf(inst->component.get()), refs);
}

}  // namespace

namespace {

using namespace tonewarptest;

// A 440 Hz sine rendered with a jump of the shift at `jumpAt` frames, sent
// as a host sends it: a point at its offset in the block.
Stereo renderJump(uint32_t rate, double from, double to, size_t jumpAt, size_t frames, double hz = 440) {
    auto inst = Instance::open(rate, 512);
    // A failed open gives an empty result instead of a test failure, so a caller has to check the
    // size before it relies on the samples.
    if (!inst) return {};
    const Stereo in{testhost::sine(hz, rate, frames, 1, 0.5), testhost::sine(hz, rate, frames, 1, 0.5)};
    return inst->render(in, 512, true, [&](testhost::ParameterChanges& pc, size_t start, int32_t n) {
        // Shifts are sent as normalized values: -6 becomes 0.25 and 6 becomes 0.75. The starting
        // shift goes in at offset 0 of the first block, so it is in place before any audio.
        if (start == 0) pc.add(0, 0, (from + 12) / 24);
        // The half-open range makes exactly one block carry the jump. With blocks of 512, a jump
        // at frame 96123 falls in the block that starts at 95744 and is sent at offset 379.
        if (jumpAt >= start && jumpAt < start + size_t(n)) pc.add(0, int32_t(jumpAt - start), (to + 12) / 24);
    });
}

struct Track {
    std::vector<double> at, hz, level;
};

// Dominant frequency of 20 ms windows every 5 ms.
Track pitchTrack(const std::vector<float>& x, uint32_t rate) {
    Track t;
    const size_t window = rate / 50, hop = rate / 200;
    // Windows that would run past the end are left out, so a signal shorter than one window gives
    // an empty track. At 48000 Hz a window is 960 frames and the hop is 240.
    for (size_t s = 0; s + window <= x.size(); s += hop) {
        std::span<const float> w(x.data() + s, window);
        double energy = 0;
        for (float v : w) energy += double(v) * v;
        // Each reading is dated at the middle of its window, so the first one stands at 0.01 s and
        // a change of pitch can affect readings up to 10 ms to either side of it.
        t.at.push_back(double(s + window / 2) / rate);
        t.hz.push_back(testhost::dominantFrequency(w, rate));
        t.level.push_back(std::sqrt(energy / double(window)));
    }
    return t;
}

struct Transient {
    double peakStep = 0;  // largest sample step around the jump over the largest one later
    double flux = 0;      // largest short-time spectral flux around the jump: the rise of
                          // the magnitudes from one spectrum to the next over their sum
};

// The signal must reach at least one second past the jump, and the jump must lie at least a tenth
// of a second plus 1024 frames after the start. These offsets are unsigned and unchecked, so an
// earlier jump would wrap around.
Transient transientAround(const std::vector<float>& x, uint32_t rate, size_t jumpAt) {
    Transient tr;
    auto maxStep = [&](size_t from, size_t to) {
        double m = 0;
        for (size_t i = from + 1; i < to; ++i) m = std::max(m, double(std::fabs(x[i] - x[i - 1])));
        return m;
    };
    const size_t around0 = jumpAt - rate / 10, around1 = jumpAt + rate / 5;
    const size_t later0 = jumpAt + rate / 2, later1 = jumpAt + rate;
    // The steady tone from 0.5 to 1 s after the jump serves as the yardstick, so the result does
    // not depend on level. A value of 1 means that no step around the jump exceeds the tone's own
    // largest step.
    tr.peakStep = maxStep(around0, around1) / maxStep(later0, later1);
    // Flux of 1024-point spectra every 256 frames: the rise of the
    // magnitudes from one frame to the next, over the frame's total.
    const size_t n = 1024, hop = 256;
    // Starting from zeros makes the first spectrum count entirely as rise, a flux of 1. That does
    // no harm, because the loop starts 1024 frames early and the first centre lies 512 frames
    // before the counted range.
    std::vector<double> previous(n / 2, 0.0);
    std::vector<double> aroundFlux;
    for (size_t s = around0 - n; s + n < later1; s += hop) {
        std::vector<std::complex<double>> spectrum(n);
        for (size_t i = 0; i < n; ++i) spectrum[i] = testhost::detail::hann(i, n) * double(x[s + i]);
        testhost::detail::fft(spectrum);
        double rise = 0, total = 0;
        // The input is real, so the upper half of the spectrum mirrors the lower one and adds
        // nothing. The previous magnitudes are updated in the same pass, after they have been
        // compared.
        for (size_t k = 0; k < n / 2; ++k) {
            const double m = std::abs(spectrum[k]);
            rise += std::max(0.0, m - previous[k]);
            total += m;
            previous[k] = m;
        }
        // A silent frame has a total of zero and counts as no flux, which avoids a division by
        // zero.
        const double f = total > 0 ? rise / total : 0;
        const size_t centre = s + n / 2;
        if (centre >= around0 && centre < around1) aroundFlux.push_back(f);
    }
    tr.flux = *std::max_element(aroundFlux.begin(), aroundFlux.end());
    return tr;
}

TEST(TonewarpBundle, AJumpAcrossUnisonShiftsEveryFrameOnce) {
    const uint32_t rate = 48000;
    const size_t frames = 4 * rate, jumpAt = 2 * rate + 123;
    const double jump = double(jumpAt) / rate;
    const Stereo crossing = renderJump(rate, -6, 6, jumpAt, frames);
    ASSERT_EQ(crossing.size(), frames);
    // Six semitones either way from 440 Hz give about 311.1 Hz before the jump and 622.3 Hz after
    // it.
    const double before = 440 * std::pow(2.0, -0.5), after = 440 * std::pow(2.0, 0.5);
    const Track t = pitchTrack(crossing.left, rate);
    // Holds the start of the latest unbroken run of readings within 10 cents of the final pitch. A
    // later miss sets it back to -1, so a brief touch of the right pitch does not count, and a
    // track that ends off pitch fails the check after the loop.
    double settled = -1;
    for (size_t i = 0; i < t.at.size(); ++i) {
        // The first half second, the end of the track and windows with an RMS level below 0.05 are
        // skipped, since a pitch read from near silence means little. A skipped window leaves the
        // settled time as it is.
        if (t.at[i] < 0.5 || t.at[i] > 3.8 || t.level[i] < 0.05) continue;
        const double f = t.hz[i];
        // Never both shifts (220 or 880 Hz) nor neither (440 Hz).
        for (double wrong : {220.0, 440.0, 880.0}) EXPECT_GT(std::fabs(testhost::cents(f, wrong)), 100.0) << t.at[i] << " s: " << f;
        if (t.at[i] < jump - 0.06) {
            EXPECT_NEAR(testhost::cents(f, before), 0, 10) << t.at[i];
        }
        if (std::fabs(testhost::cents(f, after)) > 10) {
            settled = -1;
        } else if (settled < 0) {
            settled = t.at[i];
        }
    }
    ASSERT_GT(settled, 0);
    std::printf("-6 -> +6: settled at +%.1f ms after the jump\n", 1000 * (settled - jump));
    EXPECT_LE(settled - jump, 0.06);

    // The same-size jump that does not cross, -12 to 0, on a tone that
    // comes out at the same two frequencies; both measured at several
    // places of the jump within the engine's steps.
    double stepCrossing = 0, stepPlain = 0, fluxCrossing = 0, fluxPlain = 0;
    constexpr int kPlaces = 8;
    for (int k = 0; k < kPlaces; ++k) {
        const size_t at = jumpAt + size_t(k) * 1733;
        const Transient a = transientAround(renderJump(rate, -6, 6, at, frames).left, rate, at);
        // Feeding 622.3 Hz makes -12 come out at 311.1 Hz and 0 at 622.3 Hz, the same pair as in
        // the crossing case. Differences in the figures then come from the way the shift changes,
        // not from the tones.
        const Transient b = transientAround(renderJump(rate, -12, 0, at, frames, after).left, rate, at);
        // Peak steps keep the worst of the eight places, because one click is enough to be heard,
        // while the flux is averaged over them.
        stepCrossing = std::max(stepCrossing, a.peakStep);
        stepPlain = std::max(stepPlain, b.peakStep);
        fluxCrossing += a.flux / kPlaces;
        fluxPlain += b.flux / kPlaces;
    }
    std::printf("transient, -6 -> +6: peak step %.3f, spectral flux %.3f; -12 -> 0: peak step %.3f, spectral flux %.3f\n",
                stepCrossing, fluxCrossing, stepPlain, fluxPlain);
    // No sample steps further than the steady tone's do: no click.
    EXPECT_LE(stepCrossing, 1.02);
    EXPECT_LE(stepCrossing, stepPlain + 0.02);
    EXPECT_LE(fluxCrossing, fluxPlain * 1.15);
}

Stereo noise(size_t frames, uint32_t seed) {
    // The same seed gives the same noise in a run. The two channels take alternate draws from one
    // generator, so they differ, and swapped channels would not go unnoticed in an exact
    // comparison.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    Stereo x{std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i) {
        x.left[i] = u(rng);
        x.right[i] = u(rng);
    }
    return x;
}

TEST(TonewarpBundle, AStopAndRestartReplaysNothing) {
    const uint32_t rate = 48000;
    auto inst = Instance::open(rate, 512);
    ASSERT_TRUE(inst);
    // The output is thrown away. This pass only fills the plug-in's buffers with loud material
    // that could leak out after the restart.
    inst->renderAt(noise(rate, 1), 5);
    // What a host does on a transport restart, at the same rate and block size.
    ASSERT_EQ(TESTHOST_CALL(inst->processor.get(), setProcessing, 0), vst3::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(inst->component.get(), setActive, 0), vst3::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(inst->component.get(), setActive, 1), vst3::kResultOk);
    ASSERT_EQ(TESTHOST_CALL(inst->processor.get(), setProcessing, 1), vst3::kResultOk);
    // The silence lasts 2048 frames longer than the reported latency, so anything left in the
    // delay has time to come out. The comparison with exactly 0 allows no faint remainder either.
    const size_t quiet = inst->latency() + 4 * 512;
    const Stereo silence{std::vector<float>(quiet), std::vector<float>(quiet)};
    const Stereo out = inst->render(silence, 512, false);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
}

TEST(TonewarpBundle, AtZeroSemitonesNoiseComesOutAsItWent) {
    for (uint32_t rate : {44100u, 48000u}) {
        auto inst = Instance::open(rate, 512);
        ASSERT_TRUE(inst);
        const size_t latency = inst->latency();
        const Stereo in = noise(2 * rate, rate);
        bool sent = false;
        // Blocks of 333 frames are fed to an instance opened for 512, so the block edges do not
        // line up with the size it was set up for.
        const Stereo out = inst->render(in, 333, false, [&](testhost::ParameterChanges& pc, size_t, int32_t) {
            // The default is one semitone, so zero has to be sent explicitly, and 0.5 is (0 + 12)
            // / 24. One point in the first block is enough, as the value holds from then on.
            if (!sent) pc.add(0, 0, 0.5);
            sent = true;
        });
        for (size_t i = 0; i < out.size(); ++i) {
            // The match is exact: first silence for precisely the reported latency, then the input
            // unchanged. A latency that is off by a single frame fails here.
            ASSERT_EQ(out.left[i], i < latency ? 0.0f : in.left[i - latency]) << rate << " Hz, frame " << i;
            ASSERT_EQ(out.right[i], i < latency ? 0.0f : in.right[i - latency]) << rate << " Hz, frame " << i;
        }
    }
}

}  // namespace
