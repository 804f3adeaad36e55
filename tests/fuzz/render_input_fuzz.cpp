// What the renderer reads from its user: the command line, and automation
// files with the points the renderer sends from them. Arguments either
// parse into options the renderer can use or are refused with a usage
// error; a file either gives breakpoints in order or is refused with a
// failure naming its line; each usage error and failure is one line.
// Every block gets each breakpoint inside it, in order, never more points
// than the renderer makes room for.
//
// Input: a mode byte. Even: the arguments, separated by zero bytes. Odd:
// the sample rate, the ramp interval and block length, then the file.

#include <cmath>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tools/render/automation_file.h"
#include "tools/render/failure.h"
#include "tools/render/options.h"
#include "tools/render/ramp.h"

namespace {

using namespace transpona::render;

void options(std::span<const uint8_t> data) {
    std::vector<std::string> args;
    if (!data.empty()) args.emplace_back();
    for (uint8_t b : data) {
        if (b == 0) {
            args.emplace_back();
        } else {
            args.back() += char(b);
        }
    }

    Options o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        FUZZ_CHECK(std::string(e.what()).find('\n') == std::string::npos);
        return;
    }
    if (o.help) return;
    FUZZ_CHECK(std::isfinite(o.semitones) && o.semitones >= kMinSemitones && o.semitones <= kMaxSemitones);
    if (o.rampTo) FUZZ_CHECK(std::isfinite(*o.rampTo) && *o.rampTo >= kMinSemitones && *o.rampTo <= kMaxSemitones);
    FUZZ_CHECK(o.block >= 1 && o.block <= kMaxBlock);
    FUZZ_CHECK(o.info || !o.output.empty());
    FUZZ_CHECK(!o.plugin || !o.plugin->empty());
    FUZZ_CHECK(!o.automation || !o.automation->empty());
    // Every parsed path is one of the arguments as it was given.
    for (const std::string* path : {o.input ? &*o.input : nullptr, o.output.empty() ? nullptr : &o.output}) {
        if (path == nullptr || *path == kDemoOutput) continue;
        bool given = false;
        for (const auto& a : args) given = given || a == *path;
        FUZZ_CHECK(given);
    }
}

void automation(fuzz::Input& in) {
    const double rate = in.range<int32_t>(1, 768000);
    const int32_t interval = in.range<int32_t>(1, kMaxBlock);
    const int32_t n = in.range<int32_t>(1, kMaxBlock);
    const auto rest = in.rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    std::vector<Breakpoint> points;
    try {
        points = ParseAutomation(text, "auto.txt", rate);
    } catch (const Failure& e) {
        const std::string message = e.what();
        FUZZ_CHECK(message.rfind("auto.txt:", 0) == 0);
        FUZZ_CHECK(message.find('\n') == std::string::npos);
        return;
    }
    FUZZ_CHECK(!points.empty());
    for (size_t i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(points[i].frame >= 0);
        FUZZ_CHECK(points[i].semitones >= kMinSemitones && points[i].semitones <= kMaxSemitones);
        if (i > 0) FUZZ_CHECK(points[i].frame >= points[i - 1].frame);
    }

    // The blocks of a render from its first frame past the last breakpoint.
    const Ramp ramp(points, interval);
    const size_t room = ramp.MaxPointsPerBlock(n);
    std::vector<RampPoint> out(room + 8);
    const int64_t last = points.back().frame;
    const int64_t stride = std::max<int64_t>(n, (last + n) / 64);
    size_t next = 0;  // the first breakpoint not yet seen
    for (int64_t start = 0; start <= last; start += stride) {
        const size_t count = ramp.PointsFor(start, n, out.data(), out.size());
        FUZZ_CHECK(count <= room);
        for (size_t k = 0; k < count; ++k) {
            FUZZ_CHECK(out[k].offset >= 0 && out[k].offset < n);
            if (k > 0) FUZZ_CHECK(out[k].offset > out[k - 1].offset);
            FUZZ_CHECK(out[k].semitones >= kMinSemitones - 1e-9 && out[k].semitones <= kMaxSemitones + 1e-9);
        }
        // Each breakpoint inside the block is sent at its own frame.
        while (next < points.size() && points[next].frame < start) ++next;
        for (size_t b = next; b < points.size() && points[b].frame < start + n; ++b) {
            bool sent = false;
            for (size_t k = 0; k < count; ++k) sent = sent || start + out[k].offset == points[b].frame;
            FUZZ_CHECK(sent);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    if (in.byte() % 2 == 0) {
        options(in.rest());
    } else {
        automation(in);
    }
    return 0;
}
