/*
 * Checks what a builder hands back for good and bad settings, and the wording of the errors users
 * see. Setters record some failures at once, and TryBuild adds those found by checking the
 * finished settings, returning them together with a parameter that exists even on failure.
 * MustBuild throws instead. Errors are compared in two ways: by exact text, and by the sentinel
 * they wrap, which callers can test for without reading the text.
 */
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/param/builder.h"
#include "tessel/param/errors.h"
#include "tessel/param/registry.h"

namespace tessel::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// TryBuild must give a parameter even when it reports an error, so that is checked on each call.
// If the build unexpectedly succeeds, a placeholder error comes back and the message comparison
// fails with readable output.
Error buildError(Builder b) {
    BuildResult r = b.TryBuild();
    EXPECT_NE(r.param, nullptr);
    if (r.err.ok()) return Error("<no error>");
    return r.err.error();
}

// The ID is the largest 32-bit unsigned value, so the message also proves that IDs print unsigned:
// 4294967295, not -1. The first Add must succeed for the second to be a duplicate.
Error duplicateError() {
    Registry reg;
    const auto p = Builder(4294967295u, "Max ID").MustBuild();
    EXPECT_TRUE(reg.Add(p).ok());
    const Status st = reg.Add(Builder(4294967295u, "Again").MustBuild());
    return st.ok() ? Error("<no error>") : st.error();
}

// The builder must be valid, since MustBuild throws otherwise. Only the error from reading the
// text is of interest here.
Error parseError(Builder b, const char* text) {
    const Result<double> r = b.MustBuild()->ParseValue(text);
    return r.ok() ? Error("<no error>") : r.error();
}

// The sentinel is held by pointer to the shared error object, while err is the error actually
// produced, which may wrap that sentinel in more text.
struct MessageCase {
    const char* what;
    Error err;
    std::string want;
    const Error* sentinel;
};

// Every message parameters give, exactly as the user sees it.
TEST(ParamXMessages, EveryMessageIsExact) {
    const std::vector<MessageCase> cases = {
        {"sentinel", ErrInvalidNumber, "invalid number", &ErrInvalidNumber},
        {"sentinel", ErrUnknownOption, "unknown option", &ErrUnknownOption},
        {"sentinel", ErrMissingName, "parameter name must not be empty", &ErrMissingName},
        {"sentinel", ErrInvalidRange, "parameter max must be greater than min", &ErrInvalidRange},
        {"sentinel", ErrInvalidStepCount, "invalid step count", &ErrInvalidStepCount},
        {"sentinel", ErrNoOptions, "choice parameter requires at least one option", &ErrNoOptions},
        {"sentinel", ErrDuplicateID, "parameter ID already registered", &ErrDuplicateID},
        {"NaN default", buildError(std::move(Builder(1, "A").Default(kNaN))), "default value NaN: invalid number",
         &ErrInvalidNumber},
        {"+Inf default", buildError(std::move(Builder(1, "A").Default(kInf))), "default value +Inf: invalid number",
         &ErrInvalidNumber},
        {"-Inf default", buildError(std::move(Builder(1, "A").Default(-kInf))), "default value -Inf: invalid number",
         &ErrInvalidNumber},
        {"negative steps", buildError(std::move(Builder(1, "A").Steps(-3))), "step count -3: invalid step count",
         &ErrInvalidStepCount},
        {"empty name", buildError(Builder(1, "")), "parameter name must not be empty", &ErrMissingName},
        {"range", buildError(std::move(Builder(1, "Gain \"dB\"").Range(2, 1.5))),
         "\"Gain \\\"dB\\\"\": min 2, max 1.5: parameter max must be greater than min", &ErrInvalidRange},
        {"span", buildError(std::move(Builder(1, "Mode").Range(0, 2.5).Steps(2))),
         "\"Mode\": range 0..2.5 does not span 2 steps: invalid step count", &ErrInvalidStepCount},
        {"log stepped", buildError(std::move(Builder(1, "F").Range(0, 3).Steps(3).Logarithmic(10, std::log1p(10.0)))),
         "\"F\": logarithmic normalization requires a continuous parameter: invalid step count", &ErrInvalidStepCount},
        {"log infinite", buildError(std::move(Builder(1, "F").Range(0, kInf).Logarithmic(10, std::log1p(10.0)))),
         "\"F\": logarithmic normalization requires a finite range span: parameter max must be greater than min",
         &ErrInvalidRange},
        {"no options", buildError(Choice(1, "Empty", {})), "\"Empty\": choice parameter requires at least one option",
         &ErrNoOptions},
        {"unknown option", parseError(Choice(1, "C", {{0, "Off", {}}, {1, "On", {}}}), "maybe"),
         "unknown option: maybe", &ErrUnknownOption},
        {"duplicate", duplicateError(), "parameter ID already registered: 4294967295", &ErrDuplicateID},
        {"number", parseError(Builder(1, "A"), " 3"), "parsing \" 3\": invalid number", &ErrInvalidNumber},
        {"number range", parseError(Builder(1, "A"), "1e999"), "parsing \"1e999\": value out of range: invalid number",
         &ErrInvalidNumber},
    };
    // Both checks are needed: the text may be right while the sentinel is lost in wrapping, and
    // the sentinel may be found while the details in the text are wrong.
    for (const MessageCase& c : cases) {
        EXPECT_EQ(c.err.message(), c.want) << c.what;
        EXPECT_TRUE(is(c.err, *c.sentinel)) << c.what;
    }
}

// With nothing but an ID and a name, the parameter is continuous (no steps), runs from 0 to 1, can
// be automated and reuses its name as the short name.
TEST(ParamXBuild, NewBuilderDefaults) {
    const auto p = Builder(7, "Semi Tones").MustBuild();
    EXPECT_EQ(p->ID, 7u);
    EXPECT_EQ(p->ShortName, "Semi Tones");
    EXPECT_EQ(p->Unit, "");
    EXPECT_EQ(p->Min, 0);
    EXPECT_EQ(p->Max, 1);
    EXPECT_EQ(p->Flags, kCanAutomate);
    EXPECT_EQ(p->StepCount, 0);
    EXPECT_EQ(p->UnitID, 0);
}

// Default takes a plain value, but the parameter stores it normalised: 1 in -12..12 is (1 + 12) /
// 24 = 13/24. The later NaN is reported without undoing that.
TEST(ParamXBuild, DefaultIsNormalisedAndBecomesTheValue) {
    const BuildResult r = Builder(0, "Semi Tones").Range(-12, 12).Default(1).Default(kNaN).TryBuild();
    EXPECT_TRUE(is(r.err, ErrInvalidNumber));
    const auto& p = r.param;
    // The rejected NaN left the earlier default in place.
    EXPECT_DOUBLE_EQ(p->DefaultValue, 13.0 / 24);
    EXPECT_DOUBLE_EQ(p->Normalized(), 13.0 / 24);
}

// A negative count is refused when Steps is called, so the 3 set before it stays. No build is
// needed to see this.
TEST(ParamXBuild, NegativeStepsLeaveStepCount) {
    Builder b(1, "Mode");
    b.Range(0, 3).Steps(3).Steps(-1);
    EXPECT_EQ(b.param().StepCount, 3);
}

// The order is that of detection, not of the calls. Range(1, 1) comes first but is judged only
// when the whole is validated, so the step failure recorded by Steps(-1) precedes it, and the name
// is checked before the range. A max equal to min already counts as a failure.
TEST(ParamXBuild, FailuresAreCollectedInOrder) {
    Builder b(1, "");
    b.Range(1, 1).Steps(-1);
    BuildResult r = b.TryBuild();
    ASSERT_NE(r.param, nullptr);
    ASSERT_FALSE(r.err.ok());
    const Error& err = r.err.error();
    EXPECT_EQ(err.message(),
              "step count -1: invalid step count\n"
              "parameter name must not be empty\n"
              "\"\": min 1, max 1: parameter max must be greater than min");
    EXPECT_TRUE(is(err, ErrInvalidStepCount));
    EXPECT_TRUE(is(err, ErrMissingName));
    EXPECT_TRUE(is(err, ErrInvalidRange));
    // Building does not use up the recorded failures: Validate after TryBuild gives the same text,
    // and MustBuild still throws.
    EXPECT_EQ(b.Validate().message(), err.message());
    EXPECT_THROW(b.MustBuild(), std::logic_error);
}

// Ordered comparisons with NaN are false, so a NaN min is not seen as a max that is too small, and
// the build succeeds.
TEST(ParamXBuild, NaNRangeIsNotARangeFailure) {
    const BuildResult r = Builder(1, "A").Range(kNaN, 1).TryBuild();
    EXPECT_TRUE(r.err.ok()) << r.err.message();
    // A NaN span does fail the step check.
    const BuildResult s = Builder(1, "A").Range(kNaN, 1).Steps(1).TryBuild();
    // With one step the span has to equal 1, which NaN never does. The failure must therefore
    // carry the step sentinel and not the range one.
    EXPECT_TRUE(is(s.err, ErrInvalidStepCount));
    EXPECT_FALSE(is(s.err, ErrInvalidRange));
}

// Three options with values 0, 1 and 2 give a range of 0..2 and two steps, one fewer than the
// options. Normalised 0.5 is then plain 1, which shows as "B".
TEST(ParamXChoiceBuild, SetsRangeStepsDefaultAndListFlag) {
    const auto p = Choice(2, "Mode", {{0, "A", {}}, {1, "B", {}}, {2, "C", {}}}).MustBuild();
    EXPECT_EQ(p->Min, 0);
    EXPECT_EQ(p->Max, 2);
    EXPECT_EQ(p->StepCount, 2);
    EXPECT_EQ(p->Flags, kCanAutomate | kIsList);
    EXPECT_EQ(p->DefaultValue, 0);
    EXPECT_EQ(p->FormatValue(0.5), "B");
}

// Two options make one step, but the values 0 and 5 span 5. Option values must be consecutive for
// span and step count to agree.
TEST(ParamXChoiceBuild, NonConsecutiveValuesFailTheSpan) {
    const BuildResult r = Choice(2, "Gaps", {{0, "A", {}}, {5, "B", {}}}).TryBuild();
    EXPECT_EQ(r.err.message(), "\"Gaps\": range 0..5 does not span 1 steps: invalid step count");
}

// The failed build still yields a parameter that can be called. Without options it lacks the list
// flag, and formatting gives an empty text rather than an option name.
TEST(ParamXChoiceBuild, NoOptionsStillGivesAParameter) {
    const BuildResult r = Choice(2, "Empty", {}).TryBuild();
    ASSERT_NE(r.param, nullptr);
    EXPECT_NE(r.err.message().find("choice parameter requires at least one option"), std::string::npos);
    EXPECT_EQ(r.param->FormatValue(0.3), "");
    EXPECT_EQ(r.param->Flags, kCanAutomate);
    // No parser: text is read as a number.
    const Result<double> v = r.param->ParseValue("0.25");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value(), 0.25);
}

}  // namespace
}  // namespace tessel::param
