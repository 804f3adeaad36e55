#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/param/parameter.h"

namespace tessel::param {

struct ChoiceOption {
    double Value = 0;  // plain
    std::string Name;
    std::vector<std::string> Aliases;
};

// What TryBuild gives: the parameter always, an error when validation failed.
struct BuildResult {
    std::shared_ptr<Parameter> param;
    Status err;
};

// Builds one parameter, collecting configuration errors so that they are
// reported together. Single-threaded.
class Builder {
public:
    // Name and short name set to name, range 0..1, kCanAutomate.
    Builder(uint32_t id, std::string name);

    Builder& Range(double min, double max);
    Builder& ShortName(std::string shortName);
    Builder& Unit(std::string unit);
    Builder& UnitID(int32_t unitID);
    Builder& Flags(uint32_t flags);  // replaces all flags
    Builder& AddFlags(uint32_t flags);
    // Always both: an empty parse reads the text as a number.
    Builder& Conversions(FormatFunc format, ParseFunc parse);
    // Continuous parameters only; scale = ln(1 + factor) meets the ends.
    Builder& Logarithmic(double factor, double scale);

    Builder& Default(double plain);
    Builder& Steps(int32_t n);

    // Normalises the default, sets the value to it, then validates.
    BuildResult TryBuild();
    // Every failure so far, joined; none when the parameter is valid.
    Status Validate() const;
    // TryBuild, with a failure as a programming error (std::logic_error).
    std::shared_ptr<Parameter> MustBuild();

    const Parameter& param() const { return *param_; }

private:
    friend Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

    std::shared_ptr<Parameter> param_;
    double rawDefault_ = 0;
    std::vector<Error> errs_;
};

// A list parameter: plain values of the options, option names as texts.
// The options' values must be consecutive integers.
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

}  // namespace tessel::param
