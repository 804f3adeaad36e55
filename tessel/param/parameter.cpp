/*
 * Converts a parameter between its normalised, plain and text forms and stores its value. Writes
 * end in SetNormalized, which publishes the bits atomically and then passes the plain equivalent
 * to an attached smoother. ParseValue leads from text to a normalised number and FormatValue leads
 * back, both through the same plain scale.
 */
#include "tessel/param/parameter.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "tessel/base/format.h"
#include "tessel/param/errors.h"

namespace tessel::param {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();  // 2^-52

// NaN passes through; callers that store values reject it.
double clamp01(double v) {
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;
}

}  // namespace

Parameter::Parameter(uint32_t id, std::string name) : ID(id), Name(name), ShortName(std::move(name)) {}

void Parameter::SetNormalized(double normalized) {
    if (!std::isfinite(normalized)) return;
    const double v = clamp01(normalized);
    value.store(std::bit_cast<uint64_t>(v), std::memory_order_release);
    if (Smoother* s = smoother.load(std::memory_order_acquire)) s->SetTarget(Denormalize(v));
}

void Parameter::SetPlain(double plain) {
    if (!std::isfinite(plain)) return;
    SetNormalized(Normalize(plain));
}

double Parameter::Normalize(double x) const {
    if (std::isnan(x)) return 0;
    // Steps lie one plain unit apart from Min, so Max plays no part: with Min 0 and StepCount 4,
    // plain 3 gives 0.75, which Denormalize rounds back to 3.
    if (StepCount >= 1) return clamp01((x - Min) / static_cast<double>(StepCount));
    if (Max <= Min) return 0;
    double n = clamp01((x - Min) / (Max - Min));
    // The ends skip the curve and so stay exact. With factor 9 and scale ln 10, a linear 0.5
    // becomes ln(5.5)/ln(10), about 0.74; Denormalize undoes this with expm1.
    if (logarithmicFactor > kEpsilon && n > 0 && n < 1) n = std::log1p(n * logarithmicFactor) / logarithmicScale;
    return n;
}

double Parameter::Denormalize(double n) const {
    if (std::isnan(n)) n = 0;
    n = clamp01(n);
    if (StepCount >= 1) return std::round(static_cast<double>(StepCount) * n) + Min;
    // The negated test also sends a NaN factor down the linear path.
    if (!(logarithmicFactor > 0)) return n * (Max - Min) + Min;
    if (n == 0) return Min;
    if (n == 1) return Max;
    if (logarithmicFactor > kEpsilon) n = clamp01(std::expm1(n * logarithmicScale) / logarithmicFactor);
    // Rounding in the sum could land just above Max, hence the cap.
    return std::min(n * (Max - Min) + Min, Max);
}

std::string Parameter::FormatValue(double normalized) const { return FormatPlain(Denormalize(normalized)); }

std::string Parameter::FormatPlain(double plain) const {
    if (formatFunc) return formatFunc(plain);
    if (StepCount <= 0) return fmt::format("{:.2f}", plain);
    return fmt::format("{:.0f}", plain);
}

Result<double> Parameter::ParseValue(std::string_view text) const {
    Result<double> plain = parseFunc ? parseFunc(text) : ParseNumber(text);
    if (!plain.ok()) return plain.error();
    return Normalize(plain.value());
}

void Parameter::AttachSmoother(std::shared_ptr<Smoother> s) {
    // Writers load this raw pointer; smootherOwner keeps its target alive.
    smoother.store(s.get(), std::memory_order_release);
    smootherOwner = std::move(s);
}

Result<double> ParseNumber(std::string_view text) {
    std::string_view digits = text;
    // from_chars takes a minus sign only; a plus sign is just as standard.
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
    double v = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, v, std::chars_format::general);
    // A whole number beyond double's range, such as 1e999, gets its own message; 1e999x falls
    // through to the general one.
    if (ec == std::errc::result_out_of_range && ptr == end) {
        return Errorf("parsing {}: value out of range: {}", Quote(text), ErrInvalidNumber);
    }
    if (ec != std::errc() || ptr != end) return Errorf("parsing {}: {}", Quote(text), ErrInvalidNumber);
    return v;
}

}  // namespace tessel::param
