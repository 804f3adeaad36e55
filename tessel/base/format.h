#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// Go's %q: double-quoted with Go's escapes; printable non-ASCII stays UTF-8.
std::string Quote(std::string_view text);

// Go's %v / %g of a float64: shortest round-trip digits, exponent form when
// the leading digit's exponent is below -4 or above 5.
std::string FormatV(double value);

// C's "%.4g".
std::string FormatG4(double value);

// "%08X" of a result code: its unsigned 32-bit form.
std::string Hex08(int32_t code);

}  // namespace tessel
