// The renderer's command line: any arguments either parse into options the
// renderer can use or are refused with a usage error, never with any other
// exception.
//
// Input: the arguments, separated by zero bytes.

#include <cmath>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz_check.h"
#include "tools/render/failure.h"
#include "tools/render/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace transpona::render;
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += char(data[i]);
        }
    }
    if (size == 0) args.clear();

    Options o;
    try {
        o = ParseOptions(args);
    } catch (const UsageError& e) {
        FUZZ_CHECK(std::string(e.what()).find('\n') == std::string::npos);
        return 0;
    }
    if (o.help) return 0;
    FUZZ_CHECK(std::isfinite(o.semitones) && o.semitones >= kMinSemitones && o.semitones <= kMaxSemitones);
    if (o.rampTo) FUZZ_CHECK(std::isfinite(*o.rampTo) && *o.rampTo >= kMinSemitones && *o.rampTo <= kMaxSemitones);
    FUZZ_CHECK(o.block >= 1 && o.block <= kMaxBlock);
    FUZZ_CHECK(o.info || !o.output.empty());
    FUZZ_CHECK(!o.plugin || !o.plugin->empty());
    // Every parsed path is one of the arguments as it was given.
    for (const std::string* path : {o.input ? &*o.input : nullptr, o.output.empty() ? nullptr : &o.output}) {
        if (path == nullptr || *path == kDemoOutput) continue;
        bool given = false;
        for (const auto& a : args) given = given || a == *path;
        FUZZ_CHECK(given);
    }
    return 0;
}
