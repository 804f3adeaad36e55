#include "plugins/tonewarp/editor/png_decode.h"

#include <climits>
#include <cstring>

// The decoder is private to this file and reads PNG only.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace tonewarp {

tessel::Result<RgbaImage> decodePNG(std::span<const uint8_t> bytes) {
    if (bytes.size() > size_t(INT_MAX)) return tessel::Error("png: image data too large");
    int width = 0, height = 0, channels = 0;
    // 16-bit images come back as 8 bits a channel, with or without alpha.
    stbi_uc* decoded =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (decoded == nullptr) return tessel::Errorf("png: {}", stbi_failure_reason());
    RgbaImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    std::memcpy(image.pixels.data(), decoded, image.pixels.size());
    stbi_image_free(decoded);
    return image;
}

}  // namespace tonewarp
