#pragma once

// The fuzzer's bytes read as a sequence of choices. Once the bytes run out
// every read answers zero, so a short input still decodes to a complete
// (and mostly honest) run.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit Input(std::span<const uint8_t> bytes) : Input(bytes.data(), bytes.size()) {}

    bool empty() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }

    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    bool boolean() { return (byte() & 1) != 0; }

    // sizeof(T) bytes, little-endian; missing bytes read as zero.
    template <typename T>
    T integral() {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= U(U(byte()) << (8 * i));
        return T(v);
    }

    // A value in [lo, hi], from as few bytes as the span needs.
    template <typename T>
    T range(T lo, T hi) {
        static_assert(std::is_integral_v<T>);
        using U = std::make_unsigned_t<T>;
        const uint64_t span = uint64_t(U(hi) - U(lo));
        if (span == 0) return lo;
        uint64_t v = 0;
        for (uint64_t s = span; s != 0; s >>= 8) v = (v << 8) | byte();
        return T(U(lo) + U(span == UINT64_MAX ? v : v % (span + 1)));
    }

    // Any bit pattern, NaNs and infinities included.
    double real() {
        const uint64_t bits = integral<uint64_t>();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    float real32() {
        const uint32_t bits = integral<uint32_t>();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A finite value in [lo, hi].
    double unit(double lo, double hi) { return lo + (hi - lo) * (double(integral<uint16_t>()) / 65535.0); }

    // Up to n bytes (fewer at the end).
    std::span<const uint8_t> bytes(size_t n) {
        const size_t k = n < left() ? n : left();
        std::span<const uint8_t> out(data_ + pos_, k);
        pos_ += k;
        return out;
    }
    // A length byte, then that many bytes.
    std::string text(size_t maxLength = 255) {
        const size_t n = range<size_t>(0, maxLength);
        const auto b = bytes(n);
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }
    std::span<const uint8_t> rest() { return bytes(left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fuzz
