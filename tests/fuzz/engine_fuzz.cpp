// The engine's exported functions: streams made with any create arguments,
// then pitch ratios, settings and blocks of any size in any order, on the
// SSE and the plain forms of the kernels. Each answer is checked against
// the guards of the interface; a stream whose settings are the defaults
// (all the product uses) must never become poisoned, and its output of
// tame input stays finite. Buffers are exactly as long as the call is told,
// so ASan sees any read or write beyond them.
//
// Input: the extension mask, create arguments, then calls.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/extensions.h"
#include "engine/tessel_pitch.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"

namespace {

uint32_t pick(fuzz::Input& in, std::initializer_list<uint32_t> usual) {
    if (in.range(0, 3) == 0) return in.integral<uint32_t>();
    return usual.begin()[in.range<size_t>(0, usual.size() - 1)];
}

bool settingAccepted(uint32_t id, uint32_t value) {
    if (value > 125 || id > 5) return false;
    if (id == 1) return value == 32;
    if ((id == 0 || id == 2) && value >= 2) return false;
    if (id == 5 && value >= 33) return false;
    return true;
}

struct Stream {
    void* h = nullptr;
    uint32_t channels = 0;
    uint32_t maxFrames = 0;
    bool defaults = true;  // no setting changed
    bool poisoned = false;
    bool tame = true;      // every input so far within [-1, 1]
    int32_t expected[6] = {1, 32, 0, 0, 0, 8};

    uint32_t rate = 0;
    double work = 0;       // correlation products of the frames processed so far

    ~Stream() { tessel_pitch_destroy(h); }

    // The full search's cost of one more frame: it correlates the overlap
    // at every offset of the seek window once a sequence, so long windows
    // and overlaps at high rates cost thousands of times the defaults.
    double costPerFrame() const {
        const double perMs = rate / 1000.0;
        const double seek = perMs * (expected[4] > 0 ? expected[4] : 25);
        const double overlap = perMs * expected[5];
        const double sequence = perMs * (expected[3] > 0 ? expected[3] : 50);
        return seek * overlap * channels / std::max(sequence - overlap, perMs);
    }
};

// Correlation products one input may ask for: the settings the engine
// accepts make some streams too slow to fuzz whole (tens of seconds an
// input under the sanitizers), which would read as hangs. Streams with
// the default settings stay far below it.
constexpr double kWorkBudget = 4e9;

float ratioFrom(fuzz::Input& in) {
    switch (in.range(0, 5)) {
        case 0: return std::exp2(float(in.range(-12, 12)) / 12.0f);
        case 1: return in.boolean() ? 0.5f : 2.0f;
        case 2: return in.boolean() ? std::nextafter(0.5f, 0.0f) : std::nextafter(2.0f, 3.0f);
        case 3: return std::numeric_limits<float>::quiet_NaN();
        case 4: return float(in.unit(0.5, 2.0));
        default: return in.real32();
    }
}

void process(fuzz::Input& in, Stream& s) {
    const uint32_t frames = in.range(0, 7) == 0 ? in.integral<uint32_t>() % (s.maxFrames + 3)
                                                : in.range<uint32_t>(0, std::min(s.maxFrames + 1, 1024u));
    // A call told of more frames than the stream takes is refused before
    // the buffer is touched, so it needs no buffer of that length.
    const size_t n = size_t(std::min(frames, s.maxFrames + 1)) * s.channels;
    std::unique_ptr<float[]> buf(new float[n == 0 ? 1 : n]);
    const bool tame = in.range(0, 7) != 0;
    const float level = float(in.unit(0, 1));
    const uint8_t seed = in.byte();
    static constexpr float kWild[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-40f, -0.0f, 1e20f};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t k = uint32_t(i) * 2654435761u + seed;
        buf[i] = tame || k % 7 != 0 ? level * (float(k % 20001) / 10000.0f - 1.0f) : kWild[(k >> 8) % 8];
    }
    const std::vector<float> input(buf.get(), buf.get() + n);
    s.tame = s.tame && tame;

    const bool null = in.range(0, 15) == 0;
    if (frames <= s.maxFrames) {
        s.work += double(frames) * s.costPerFrame();
        if (s.work > kWorkBudget) return;
    }
    const int32_t r = tessel_pitch_process(s.h, null ? nullptr : buf.get(), frames);
    if (null || frames > s.maxFrames || s.poisoned) {
        FUZZ_CHECK(r == -1);
        return;
    }
    if (r == -1) {
        // Only an exception inside gives -1 now.
        s.poisoned = true;
        FUZZ_CHECK(!s.defaults);
        return;
    }
    FUZZ_CHECK(r >= 0 && uint32_t(r) <= frames);
    const size_t written = size_t(r) * s.channels;
    for (size_t i = written; i < n; ++i) FUZZ_CHECK(std::memcmp(&buf[i], &input[i], sizeof(float)) == 0);
    if (s.tame) {
        for (size_t i = 0; i < written; ++i) FUZZ_CHECK(std::isfinite(buf[i]));
    }
}

void call(fuzz::Input& in, Stream& s) {
    switch (in.range(0, 5)) {
        case 0:
        case 1: process(in, s); break;
        case 2: {
            const float ratio = ratioFrom(in);
            const int32_t r = tessel_pitch_pitch(s.h, ratio);
            const bool valid = ratio >= 0.5f && ratio <= 2.0f;
            if (!valid || s.poisoned) {
                FUZZ_CHECK(r == 0);
            } else if (r == 0) {
                s.poisoned = true;
                FUZZ_CHECK(!s.defaults);
            } else {
                FUZZ_CHECK(r == 1);
            }
            break;
        }
        case 3: {
            const uint32_t id = in.range(0, 7) == 0 ? in.integral<uint32_t>() : in.range<uint32_t>(0, 6);
            const uint32_t value = in.range(0, 7) == 0 ? in.integral<uint32_t>() : in.range<uint32_t>(0, 130);
            const int32_t r = tessel_pitch_set_setting(s.h, id, value);
            if (!settingAccepted(id, value) || s.poisoned) {
                FUZZ_CHECK(r == 0);
                break;
            }
            if (r == 0) {
                s.poisoned = true;
                FUZZ_CHECK(!s.defaults);
                break;
            }
            FUZZ_CHECK(r == 1);
            if (id == 1) break;  // accepted, nothing changes
            // The overlap keeps its value on 0.
            if (!(id == 5 && value == 0)) s.expected[id] = int32_t(value);
            if (s.expected[id] != (id == 1 ? 32 : id == 5 ? 8 : id == 0 ? 1 : 0)) s.defaults = false;
            break;
        }
        case 4: {
            const int32_t id = in.range(0, 7) == 0 ? in.integral<int32_t>() : in.range(-1, 6);
            const int32_t v = tessel_pitch_get_setting(s.h, id);
            FUZZ_CHECK(v == (id >= 0 && id <= 5 ? s.expected[id] : 0));
            break;
        }
        default: {
            // Poisoned streams still answer their settings.
            for (int32_t id = 0; id <= 5; ++id) FUZZ_CHECK(tessel_pitch_get_setting(s.h, id) == s.expected[id]);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    FUZZ_CHECK(tessel_pitch_version() == 10401 && tessel_pitch_realtime_settings() == 1);
    pitchengine::maskExtensions(in.boolean() ? pitchengine::kExtensionSse : 0);

    const uint32_t rate = pick(in, {44100, 48000, 8000, 192000, 7999, 192001, 96000, 22050});
    const uint32_t channels = pick(in, {1, 2, 0, 3});
    const uint32_t maxFrames = pick(in, {1, 64, 512, 4096, 16384, 16385, 0});
    Stream s;
    s.h = tessel_pitch_create(rate, channels, maxFrames);
    FUZZ_CHECK(pitchengine::tessel_pitch_fifo_capacity() == pitchengine::kDefaultFifoCapacity);
    const bool valid = rate >= 8000 && rate <= 192000 && (channels == 1 || channels == 2) && maxFrames >= 1 &&
                       maxFrames <= 16384;
    FUZZ_CHECK((s.h != nullptr) == valid);
    if (s.h == nullptr) return 0;
    s.channels = channels;
    s.maxFrames = maxFrames;
    s.rate = rate;

    for (int calls = 0; calls < 64 && !in.empty(); ++calls) call(in, s);
    pitchengine::maskExtensions(0);
    return 0;
}
