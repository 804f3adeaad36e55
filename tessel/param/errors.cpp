#include "tessel/param/errors.h"

namespace tessel::param {

const Error ErrInvalidNumber("invalid number");
const Error ErrUnknownOption("unknown option");
const Error ErrMissingName("parameter name must not be empty");
const Error ErrInvalidRange("parameter max must be greater than min");
const Error ErrInvalidStepCount("invalid step count");
const Error ErrNoOptions("choice parameter requires at least one option");
const Error ErrDuplicateID("parameter ID already registered");

}  // namespace tessel::param
