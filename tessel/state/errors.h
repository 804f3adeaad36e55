#pragma once

#include "tessel/base/error.h"

namespace tessel::state {

extern const Error& ErrNilRegistry;         // "state manager requires a parameter registry"
extern const Error& ErrInvalidFormat;       // "invalid state format"
extern const Error& ErrUnsupportedVersion;  // "unsupported state version"
extern const Error& ErrNoCustomLoader;      // "state contains custom data but no custom load function is registered"

}  // namespace tessel::state
