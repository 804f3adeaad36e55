/*
 * Fills the editor image with smoothed noise from a 32-bit congruential generator whose state
 * starts at the seed. The filter runs on across row ends, so a streak can continue into the next
 * row. Seeds come from a separate process-wide source, which a mutex guards.
 */
#include "plugins/tonewarp/editor/background.h"

#include <cmath>
#include <mutex>
#include <random>

#include "plugins/tonewarp/editor/editor_geometry.h"
#include "tessel/base/immortal.h"

namespace tonewarp {

std::vector<uint8_t> makeBackground(uint32_t seed) {
    std::vector<uint8_t> pixels(kEditorImageBytes);
    uint32_t state = seed;
    float acc = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 134775813u + 1u;
        const auto n = static_cast<float>(double(state) * 4.656612873077393e-10 - 1);
        // n lies in -1..1 and so does this average, so s stays within -14..14 and the channels
        // within 5..33, 4..32 and 1..29: the byte casts cannot wrap.
        acc = acc * 0.97f + n * 0.03f;
        const auto s = static_cast<int>(std::nearbyint(double(acc) * 14));  // ties to even
        pixels[i] = static_cast<uint8_t>(19 + s);
        pixels[i + 1] = static_cast<uint8_t>(18 + s);
        pixels[i + 2] = static_cast<uint8_t>(15 + s);
        pixels[i + 3] = 255;
    }
    return pixels;
}

uint32_t backgroundSeed() {
    // The lock is never destroyed, like all module state a host call reaches.
    static tessel::Immortal<std::mutex> mu;
    static std::mt19937_64 source{std::random_device{}()};
    std::lock_guard<std::mutex> lock(*mu);
    return static_cast<uint32_t>(source() >> 32);
}

}  // namespace tonewarp
