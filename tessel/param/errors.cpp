/*
 * Defines the sentinel errors of the parameter code. Two of them show their use in the sources
 * here: number parsing formats ErrInvalidNumber into its messages, and registration does so with
 * ErrDuplicateID.
 */
#include "tessel/param/errors.h"

namespace tessel::param {

const Error& ErrInvalidNumber = Error::Sentinel("invalid number");
const Error& ErrUnknownOption = Error::Sentinel("unknown option");
const Error& ErrMissingName = Error::Sentinel("parameter name must not be empty");
const Error& ErrInvalidRange = Error::Sentinel("parameter max must be greater than min");
const Error& ErrInvalidStepCount = Error::Sentinel("invalid step count");
const Error& ErrNoOptions = Error::Sentinel("choice parameter requires at least one option");
const Error& ErrDuplicateID = Error::Sentinel("parameter ID already registered");

}  // namespace tessel::param
