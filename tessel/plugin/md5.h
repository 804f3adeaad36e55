/*
 * Declares MD5 in two forms: a class that takes its input in pieces and hands out the digest from
 * finish, and a single call for complete text.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessel::plugin {

using Md5Digest = std::array<uint8_t, 16>;

// Incremental MD5 (RFC 1321).
class Md5 {
public:
    Md5();
    void update(const uint8_t* data, size_t size);
    void update(std::string_view text);
    Md5Digest finish();

private:
    void block(const uint8_t* chunk);

    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

Md5Digest Md5Of(std::string_view text);

}  // namespace tessel::plugin
