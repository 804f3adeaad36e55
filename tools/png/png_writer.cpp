/*
 * Turns RGBA pixels into PNG bytes in memory with stb_image_write and puts them on disk through a
 * separate stream. Encoding comes first, so a rejected image leaves an existing file untouched.
 */
#include "tools/png/png_writer.h"

#include <fstream>

#include "tessel/base/format.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace transpona::png {

namespace {

// Callback for the encoder; context is the vector whose address encodeRGBA passes. Inserting at
// the end keeps successive pieces in order.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

tessel::Result<std::vector<uint8_t>> encodeRGBA(std::span<const uint8_t> pixels, int width, int height) {
    // The sign checks must precede the casts, which would turn a negative size into a huge one.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height) * 4)
        return tessel::Errorf("png: {} bytes are no {} × {} RGBA image", pixels.size(), width, height);
    std::vector<uint8_t> out;
    if (stbi_write_png_to_func(append, &out, width, height, 4, pixels.data(), width * 4) == 0)
        return tessel::Error("png: encoding failed");
    return out;
}

tessel::Status writeRGBA(const std::string& path, std::span<const uint8_t> pixels, int width, int height) {
    auto encoded = encodeRGBA(pixels, width, height);
    if (!encoded.ok()) return encoded.error();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(encoded->data()), std::streamsize(encoded->size()));
    // Closing flushes buffered bytes, so a late write error still reaches the check below.
    if (file) file.close();
    if (!file) return tessel::Errorf("png: could not write {}", tessel::Quote(path));
    return tessel::OK();
}

}  // namespace transpona::png
