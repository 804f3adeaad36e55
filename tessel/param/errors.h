#pragma once

#include "tessel/base/error.h"

namespace tessel::param {

extern const Error& ErrInvalidNumber;     // "invalid number"
extern const Error& ErrUnknownOption;     // "unknown option"
extern const Error& ErrMissingName;       // "parameter name must not be empty"
extern const Error& ErrInvalidRange;      // "parameter max must be greater than min"
extern const Error& ErrInvalidStepCount;  // "invalid step count"
extern const Error& ErrNoOptions;         // "choice parameter requires at least one option"
extern const Error& ErrDuplicateID;       // "parameter ID already registered"

}  // namespace tessel::param
