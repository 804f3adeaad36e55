#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tessel/base/error.h"

namespace tessel::plugin {

// Describes one plug-in class offered by the factory.
struct Info {
    std::string ID;  // stable reverse-domain identifier; the class ID derives from it
    std::string Name;
    std::string Version;
    std::string Vendor;
    std::string Category;  // host sub-category notation, e.g. "Fx|Pitch Shift"
};

// Kept and handed to the host in array order; never read as a number.
using ClassID = std::array<uint8_t, 16>;

// No error when ID is non-empty; otherwise "plugin ID cannot be empty".
Status ValidateUID(const Info& info);

// MD5 of the ID's bytes with the version-4 and variant bits forced, so the
// same ID gives the same class ID in every build.
ClassID generateDeterministicUID(const Info& info);

}  // namespace tessel::plugin
