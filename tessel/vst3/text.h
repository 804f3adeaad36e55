#pragma once

// Text into the host's fixed-size fields and back.

#include <cstddef>
#include <string>
#include <string_view>

#include "tessel/vst3/types.h"

namespace tessel::vst3 {

// UTF-8 into an 8-bit field of n bytes: at most n - 1 bytes, never ending
// inside a multi-byte character, the rest zero-filled. The field always
// holds a terminating zero.
void CopyToCharField(std::string_view text, char8* field, size_t n);

template <size_t N>
void CopyToCharField(std::string_view text, char8 (&field)[N]) {
    CopyToCharField(text, field, N);
}

// UTF-8 to UTF-16; each byte that does not start a valid sequence becomes
// U+FFFD.
std::u16string UTF8ToUTF16(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string UTF16ToUTF8(std::u16string_view text);

// UTF-8 into a UTF-16 field of n units: at most n - 1 units without
// splitting a surrogate pair, then one zero unit. Units after the zero are
// left as they were.
void CopyToUTF16Field(std::string_view text, char16* field, size_t n);

inline void CopyToString128(std::string_view text, char16* field) {
    CopyToUTF16Field(text, field, kString128Units);
}

// The text of a UTF-16 field of n units: up to the first zero unit or the
// end of the field.
std::string FromUTF16Field(const char16* field, size_t n);

inline std::string FromString128(const char16* field) { return FromUTF16Field(field, kString128Units); }

}  // namespace tessel::vst3
