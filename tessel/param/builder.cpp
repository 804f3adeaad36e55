/*
 * Assembles a Parameter step by step, and Choice presets a builder for a list of named options.
 * Setters write straight into the shared parameter, while bad defaults and step counts are
 * recorded as errors and left unapplied. TryBuild then turns the plain default into a normalized
 * one, makes it the current value and returns the parameter with whatever Validate finds.
 */
#include "tessel/param/builder.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "tessel/base/format.h"
#include "tessel/param/errors.h"

namespace tessel::param {
namespace {

// std::tolower is undefined for negative values other than EOF, so a char with the high bit set
// must go through unsigned char.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool equalFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string_view trimSpace(std::string_view s) {
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    const size_t first = s.find_first_not_of(kSpace);
    // Text made only of spaces must stop here, since substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lower(c);
    return out;
}

FormatFunc choiceFormatter(std::vector<ChoiceOption> options) {
    return [options = std::move(options)](double v) -> std::string {
        // An exact value wins; otherwise the whole part of v serves as an index, so with values 0,
        // 1, 2 an input of 1.7 gives options[1].
        for (const ChoiceOption& o : options) {
            if (o.Value == v) return o.Name;
        }
        // Compared as a float first, so NaN and huge values never convert.
        const double i = std::trunc(v);
        if (i >= 0 && i < static_cast<double>(options.size())) return options[static_cast<size_t>(i)].Name;
        return "Unknown";
    };
}

ParseFunc choiceParser(std::vector<ChoiceOption> options) {
    return [options = std::move(options)](std::string_view t) -> Result<double> {
        const std::string folded = toLower(trimSpace(t));
        for (const ChoiceOption& o : options) {
            if (equalFold(t, o.Name)) return o.Value;
            for (const std::string& alias : o.Aliases) {
                if (equalFold(folded, toLower(alias))) return o.Value;
            }
        }
        return Errorf("{}: {}", ErrUnknownOption, std::string(t));
    };
}

}  // namespace

Builder::Builder(uint32_t id, std::string name) : param_(std::make_shared<Parameter>(id, std::move(name))) {}

Builder& Builder::Range(double min, double max) {
    param_->Min = min;
    param_->Max = max;
    return *this;
}

Builder& Builder::ShortName(std::string shortName) {
    param_->ShortName = std::move(shortName);
    return *this;
}

Builder& Builder::Unit(std::string unit) {
    param_->Unit = std::move(unit);
    return *this;
}

Builder& Builder::UnitID(int32_t unitID) {
    param_->UnitID = unitID;
    return *this;
}

// Replaces every flag, including the kIsList that Choice sets; AddFlags keeps them.
Builder& Builder::Flags(uint32_t flags) {
    param_->Flags = flags;
    return *this;
}

Builder& Builder::AddFlags(uint32_t flags) {
    param_->Flags |= flags;
    return *this;
}

Builder& Builder::Conversions(FormatFunc format, ParseFunc parse) {
    param_->formatFunc = std::move(format);
    param_->parseFunc = std::move(parse);
    return *this;
}

Builder& Builder::Logarithmic(double factor, double scale) {
    param_->logarithmicFactor = factor;
    param_->logarithmicScale = scale;
    return *this;
}

Builder& Builder::Default(double plain) {
    if (!std::isfinite(plain)) {
        errs_.push_back(Errorf("default value {}: {}", FormatV(plain), ErrInvalidNumber));
        return *this;
    }
    // Stays a plain value until TryBuild, because the range it is normalized with may still be set
    // later in the chain.
    rawDefault_ = plain;
    return *this;
}

Builder& Builder::Steps(int32_t n) {
    if (n < 0) {
        errs_.push_back(Errorf("step count {}: {}", n, ErrInvalidStepCount));
        return *this;
    }
    param_->StepCount = n;
    return *this;
}

// The returned parameter is the builder's own object, not a copy, and comes back even when the
// check fails; later setter calls would change it too.
BuildResult Builder::TryBuild() {
    param_->DefaultValue = param_->Normalize(rawDefault_);
    param_->SetNormalized(param_->DefaultValue);
    return {param_, Validate()};
}

Status Builder::Validate() const {
    const Parameter& p = *param_;
    // Works on a copy so that repeated calls do not pile up duplicates in errs_.
    std::vector<Error> failures = errs_;
    if (p.Name.empty()) failures.push_back(ErrMissingName);
    if (p.Max <= p.Min) {
        failures.push_back(Errorf("{}: min {}, max {}: {}", Quote(p.Name), FormatV(p.Min), FormatV(p.Max), ErrInvalidRange));
    }
    const double span = p.Max - p.Min;
    // A stepped range must be one plain unit per step: 0..4 needs 4 steps. A count of 0 means
    // continuous and skips this.
    if (p.StepCount > 0 && !(static_cast<double>(p.StepCount) == span)) {
        failures.push_back(Errorf("{}: range {}..{} does not span {} steps: {}", Quote(p.Name), FormatV(p.Min), FormatV(p.Max),
                                  p.StepCount, ErrInvalidStepCount));
    }
    if (p.logarithmicFactor > 0) {
        if (p.StepCount > 0) {
            failures.push_back(
                Errorf("{}: logarithmic normalization requires a continuous parameter: {}", Quote(p.Name), ErrInvalidStepCount));
        }
        // Finite limits can still overflow: -1e308 to 1e308 spans more than a double holds and
        // gives infinity.
        if (!std::isfinite(span)) {
            failures.push_back(
                Errorf("{}: logarithmic normalization requires a finite range span: {}", Quote(p.Name), ErrInvalidRange));
        }
    }
    if (failures.empty()) return Status();
    return Error::joinOf(std::move(failures));
}

std::shared_ptr<Parameter> Builder::MustBuild() {
    BuildResult r = TryBuild();
    Must(r.err);
    return r.param;
}

Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
    Builder b(id, name);
    if (options.empty()) {
        b.Conversions([](double) { return std::string(); }, nullptr);
        b.errs_.push_back(Errorf("{}: {}", Quote(name), ErrNoOptions));
        return b;
    }
    // The last value must lie exactly size - 1 above the first or Validate fails: three options
    // valued 0, 1, 2 give the range 0..2 and 2 steps. A single option makes Max equal to Min and
    // is rejected too.
    b.Range(options.front().Value, options.back().Value);
    b.Steps(static_cast<int32_t>(options.size() - 1));
    b.Default(options.front().Value);
    b.AddFlags(kIsList);
    // Takes its copy before the list is moved into the parser; as two arguments of one call, their
    // order would be unspecified.
    FormatFunc format = choiceFormatter(options);
    b.Conversions(std::move(format), choiceParser(std::move(options)));
    return b;
}

}  // namespace tessel::param
