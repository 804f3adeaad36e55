#include "tessel/state/errors.h"

namespace tessel::state {

const Error ErrNilRegistry("state manager requires a parameter registry");
const Error ErrInvalidFormat("invalid state format");
const Error ErrUnsupportedVersion("unsupported state version");
const Error ErrNoCustomLoader("state contains custom data but no custom load function is registered");

}  // namespace tessel::state
