#pragma once

#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tessel/base/error.h"
#include "tessel/param/smoother.h"

namespace tessel::param {

// VST3 parameter-info flags.
inline constexpr uint32_t kCanAutomate = 1;
inline constexpr uint32_t kIsList = 8;
inline constexpr uint32_t kIsProgramChange = 0x8000;

using FormatFunc = std::function<std::string(double plain)>;
using ParseFunc = std::function<Result<double>(std::string_view text)>;

class Builder;

// One automatable value. The description fields are written while the
// parameter is built and read-only once it is registered; the value is one
// atomic word, so reads and writes from any thread are lock-free.
class Parameter {
public:
    Parameter(uint32_t id, std::string name);
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    uint32_t ID = 0;
    std::string Name;
    std::string ShortName;
    std::string Unit;
    double Min = 0;
    double Max = 1;
    double DefaultValue = 0;  // normalised
    int32_t StepCount = 0;
    uint32_t Flags = kCanAutomate;
    int32_t UnitID = 0;

    // Non-finite values are ignored; others are clamped to 0..1.
    void SetNormalized(double normalized);
    void SetPlain(double plain);
    double Normalized() const { return std::bit_cast<double>(value.load(std::memory_order_acquire)); }
    double Plain() const { return Denormalize(Normalized()); }

    double Normalize(double plain) const;
    double Denormalize(double normalized) const;

    std::string FormatValue(double normalized) const;
    // The text of a plain value, as FormatValue gives it after denormalising.
    std::string FormatPlain(double plain) const;
    Result<double> ParseValue(std::string_view text) const;

    // Only before the parameter is shared: the smoother is read without
    // ownership on every write.
    void AttachSmoother(std::shared_ptr<Smoother> s);

private:
    friend class Builder;

    std::atomic<uint64_t> value{0};
    std::atomic<Smoother*> smoother{nullptr};
    std::shared_ptr<Smoother> smootherOwner;
    double logarithmicFactor = 0;
    double logarithmicScale = 0;
    FormatFunc formatFunc;
    ParseFunc parseFunc;

    static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

// Reads a number as the default parser does: the whole text, untrimmed, in
// decimal or exponent notation, or an infinity or NaN.
Result<double> ParseNumber(std::string_view text);

}  // namespace tessel::param
