#include "plugins/tonewarp/editor/dial_atlas.h"

#include <stdexcept>

#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/embedded_assets.h"
#include "plugins/tonewarp/editor/png_decode.h"
#include "tessel/base/immortal.h"

namespace tonewarp {

namespace {

RgbaImage decodeAtlas() {
    auto decoded = decodePNG(dialPNG());
    // The strip is part of the module; a failure here is a build defect.
    if (!decoded.ok()) throw std::logic_error("dial strip: " + decoded.error().message());
    if (decoded->width != kDialSize * kDialFrames || decoded->height != kDialSize)
        throw std::logic_error("dial strip: unexpected size");
    return std::move(decoded).value();
}

}  // namespace

// Never destroyed: a host may still paint an editor after the module's
// static destructors have run.
const RgbaImage& dialAtlas() {
    static const tessel::Immortal<RgbaImage> atlas(decodeAtlas());
    return *atlas;
}

}  // namespace tonewarp
