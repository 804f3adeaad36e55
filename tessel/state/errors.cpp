/*
 * Defines the sentinel errors for saved state: no registry, a bad format, an unsupported version,
 * and custom data without a loader.
 */
#include "tessel/state/errors.h"

namespace tessel::state {

const Error& ErrNilRegistry = Error::Sentinel("state manager requires a parameter registry");
const Error& ErrInvalidFormat = Error::Sentinel("invalid state format");
const Error& ErrUnsupportedVersion = Error::Sentinel("unsupported state version");
const Error& ErrNoCustomLoader = Error::Sentinel("state contains custom data but no custom load function is registered");

}  // namespace tessel::state
