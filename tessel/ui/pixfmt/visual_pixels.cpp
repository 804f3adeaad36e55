/*
 * Packs RGBX rows into a display's pixel layout. PackRows has Supported vet the layout, turns each
 * mask into a shift and a width, then ORs the three placed channels into one integer and writes it
 * byte by byte, so the machine's own byte order does not matter.
 */
#include "tessel/ui/pixfmt/visual_pixels.h"

#include <bit>

#include "tessel/ui/pixfmt/rgbx.h"

namespace tessel::ui::pixfmt {

namespace {

struct channel {
    int shift;
    int bits;
};

channel channelOf(uint32_t mask) { return {std::countr_zero(mask), std::popcount(mask)}; }

// Dropping the low zeros turns an unbroken run into 2^n - 1, and adding one leaves a single bit:
// 0xF800 gives 0x1F, then 0x20. Zero is tested first because its shift by 32 would be undefined.
bool contiguous(uint32_t mask) { return mask != 0 && std::has_single_bit((mask >> std::countr_zero(mask)) + 1); }

// An 8-bit value widened or narrowed to the channel's bits: the top bits
// when narrower, the bits repeated when wider, so 255 stays all ones.
uint32_t place(uint8_t v, channel c) {
    // For 5 bits 255 becomes 31; for 10 bits it becomes 1020 | 3 = 1023. The shift by 16 - bits
    // relies on Supported's limit of 16.
    uint32_t x = c.bits <= 8 ? uint32_t(v) >> (8 - c.bits) : (uint32_t(v) << (c.bits - 8)) | (uint32_t(v) >> (16 - c.bits));
    return x << c.shift;
}

}  // namespace

bool Supported(const VisualLayout& l) {
    if (l.bytesPerPixel < 2 || l.bytesPerPixel > 4) return false;
    // Computed in 64 bits because four bytes need a shift by 32.
    const uint64_t room = (uint64_t(1) << (8 * l.bytesPerPixel)) - 1;
    for (uint32_t m : {l.red, l.green, l.blue}) {
        if (!contiguous(m) || std::popcount(m) > 16 || (m & ~room) != 0) return false;
    }
    return true;
}

Status PackRows(std::span<uint8_t> dst, size_t stride, std::span<const uint8_t> src, int width, int first, int last,
                const VisualLayout& l) {
    if (!Supported(l)) return ErrUnsupportedVisual;
    if (first < 0 || last <= first || width <= 0) return OK();
    const auto bpp = size_t(l.bytesPerPixel);
    if (stride < size_t(width) * bpp || dst.size() < size_t(last) * stride) return ErrDestinationTooSmall;
    if (src.size() < size_t(last) * size_t(width) * 4) return ErrDestinationTooSmall;
    const channel r = channelOf(l.red), g = channelOf(l.green), b = channelOf(l.blue);
    for (int y = first; y < last; ++y) {
        const uint8_t* in = src.data() + size_t(y) * size_t(width) * 4;
        uint8_t* out = dst.data() + size_t(y) * stride;
        for (int x = 0; x < width; ++x, in += 4, out += bpp) {
            const uint32_t p = place(in[0], r) | place(in[1], g) | place(in[2], b);
            for (size_t i = 0; i < bpp; ++i) {
                const size_t byte = l.msbFirst ? bpp - 1 - i : i;
                out[i] = uint8_t(p >> (8 * byte));
            }
        }
    }
    return OK();
}

}  // namespace tessel::ui::pixfmt
