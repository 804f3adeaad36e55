/*
 * Checks the MD5 code against known digests, both when a message is hashed in one call and when it
 * is fed in pieces. Both tests walk the same case table and turn each digest into lower-case hex
 * before comparing, so a case added to the table is covered both ways.
 */
#include "tessel/plugin/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace tessel::plugin {
namespace {

std::string Hex(const Md5Digest& d) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : d) {
        // High nibble first, so byte 0x0c prints as "0c" and keeps its leading zero.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

struct Md5Case {
    std::string input;
    const char* digest;
};

// RFC 1321 appendix A.5, then lengths around the 56- and 64-byte padding edges.
const Md5Case kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
    {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
    {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
    {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
    {std::string(65, 'x'), "1bc932052302d074bdec39795fe00cf6"},
    {std::string(119, 'x'), "ab347a5f68c8a443cfcddc633f12c24f"},
    {std::string(120, 'x'), "fb98667f98096de92620b64f46e1c5b5"},
};

TEST(Md5, KnownDigests) {
    for (const auto& c : kCases) {
        EXPECT_EQ(Hex(Md5Of(c.input)), c.digest) << "length " << c.input.size();
    }
}

// Feeding the same bytes in pieces of every size must not change the digest.
TEST(Md5, PiecewiseUpdateMatchesOneShot) {
    for (const auto& c : kCases) {
        // Piece sizes run past 64 so that updates end before, on and after a block edge: pieces of
        // 65 carry one byte over into the next block. The empty input never enters the inner loop,
        // so there finish() runs without an update.
        for (size_t piece = 1; piece <= 65; ++piece) {
            Md5 md5;
            for (size_t at = 0; at < c.input.size(); at += piece) {
                md5.update(std::string_view(c.input).substr(at, piece));
            }
            ASSERT_EQ(Hex(md5.finish()), c.digest) << "length " << c.input.size() << ", pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace tessel::plugin
