/*
 * Tests how a parameter converts between normalised values (0 to 1), plain values in its own
 * range, and text. Small factories build a fresh parameter for each case, and tables of inputs run
 * through the parameterised suites. Further tests cover writes, which clamp or ignore bad input
 * and pass plain targets to an attached smoother, and reads made while another thread writes.
 * Converting and storing treat non-finite input differently, so the two are tested apart.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tessel/param/builder.h"
#include "tessel/param/errors.h"
#include "tessel/param/parameter.h"

namespace tessel::param {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The span is 24, so a plain value v normalises to (v + 12) / 24. The fractions over 24 in the
// tables below come from this.
std::shared_ptr<Parameter> semitones() { return Builder(0, "Semi Tones").Range(-12, 12).MustBuild(); }
// Four steps give five values, 0 to 4, which lie at 0, 0.25, 0.5, 0.75 and 1 when normalised.
std::shared_ptr<Parameter> stepped() { return Builder(1, "Steps").Range(0, 4).Steps(4).MustBuild(); }
// The second argument of Logarithmic is log1p of the first, the divisor that brings the top of the
// curve to exactly 1. The default of 20 is the minimum.
std::shared_ptr<Parameter> logarithmic() {
    return Builder(2, "Freq").Range(20, 20000).Logarithmic(1000, std::log1p(1000.0)).Default(20).MustBuild();
}
// Only "Off" has an alias, so the parse cases can tell matching by name from matching by alias.
std::shared_ptr<Parameter> onOff() {
    return Choice(3, "Switch", {{0, "Off", {"no"}}, {1, "On", {}}}).MustBuild();
}

// The factory is stored as a function pointer and called inside the test, so cases share no
// parameter and can run in any order.
struct MappingCase {
    const char* what;
    std::shared_ptr<Parameter> (*make)();
    bool normalize;  // else denormalize
    double in;
    double want;
};

class ParamXMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ParamXMapping, GivesExpectedValue) {
    const MappingCase& c = GetParam();
    const auto p = c.make();
    const double got = c.normalize ? p->Normalize(c.in) : p->Denormalize(c.in);
    EXPECT_DOUBLE_EQ(got, c.want) << c.what;
}

// NaN goes to the bottom in both directions: 0 when normalising, the minimum when denormalising.
// Steps round half up on the way to plain: 0.625 * 4 = 2.5 gives 3, and 0.6 * 4 = 2.4 gives 2. The
// way back does not round, so 2.5 gives 0.625. For the logarithmic case, 10010 is halfway through
// 20..20000, so the curve gives log1p(1000 * 0.5) / log1p(1000), about 0.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParamXMapping,
    ::testing::Values(MappingCase{"continuous normalise 1", semitones, true, 1, 13.0 / 24},
                      MappingCase{"continuous normalise below min", semitones, true, -20, 0},
                      MappingCase{"continuous normalise above max", semitones, true, 30, 1},
                      MappingCase{"continuous normalise NaN", semitones, true, kNaN, 0},
                      MappingCase{"continuous normalise +Inf", semitones, true, kInf, 1},
                      MappingCase{"continuous denormalise 0.5", semitones, false, 0.5, 0},
                      MappingCase{"continuous denormalise NaN is min", semitones, false, kNaN, -12},
                      MappingCase{"continuous denormalise clamps", semitones, false, 1.5, 12},
                      MappingCase{"stepped denormalise half goes up", stepped, false, 0.625, 3},
                      MappingCase{"stepped denormalise 0.5 step goes up", stepped, false, 0.125, 1},
                      MappingCase{"stepped denormalise below half", stepped, false, 0.6, 2},
                      MappingCase{"stepped normalise 3", stepped, true, 3, 0.75},
                      MappingCase{"stepped normalise is not rounded", stepped, true, 2.5, 0.625},
                      MappingCase{"stepped normalise clamps", stepped, true, 9, 1},
                      MappingCase{"log ends exact min", logarithmic, false, 0, 20},
                      MappingCase{"log ends exact max", logarithmic, false, 1, 20000},
                      MappingCase{"log normalise min", logarithmic, true, 20, 0},
                      MappingCase{"log normalise max", logarithmic, true, 20000, 1},
                      MappingCase{"log normalise mid is on the curve", logarithmic, true, 10010,
                                  std::log1p(500.0) / std::log1p(1000.0)}));

// Min and Max are set directly because the builder rejects a max equal to min. With a zero span
// there is nothing to divide by, so the result is 0 even for 100, which lies above the range.
TEST(ParamXMappingRange, EmptyRangeNormalisesToZero) {
    Parameter p(9, "Flat");
    p.Min = 3;
    p.Max = 3;
    EXPECT_EQ(p.Normalize(3), 0);
    EXPECT_EQ(p.Normalize(100), 0);
}

TEST(ParamXMappingRange, LogarithmicCurveIsInverted) {
    const auto p = logarithmic();
    for (double n : {0.001, 0.1, 0.25, 0.5, 0.75, 0.999}) {
        // The round trip goes through an exponential and a logarithm, which are not exact, hence a
        // tolerance instead of equality. At 0.5 the plain value is about 632, far below the linear
        // midpoint of 10010.
        EXPECT_NEAR(p->Normalize(p->Denormalize(n)), n, 1e-12) << n;
    }
    // The curve is not the linear mapping.
    EXPECT_LT(p->Denormalize(0.5), 0.5 * (20000 - 20) + 20);
}

struct SetCase {
    const char* what;
    double start;
    double set;
    double want;
};

class ParamXSetNormalized : public ::testing::TestWithParam<SetCase> {};

// The first write sets a known value and the second is the one under test. An ignored write shows
// as the start value, a clamped one as 0 or 1.
TEST_P(ParamXSetNormalized, ClampsOrIgnores) {
    const SetCase& c = GetParam();
    const auto p = semitones();
    p->SetNormalized(c.start);
    p->SetNormalized(c.set);
    EXPECT_EQ(p->Normalized(), c.want) << c.what;
}

// Infinities are ignored here rather than clamped, unlike in Normalize, where +Inf gives 1. A
// finite value outside the range, such as 1.7, is clamped.
INSTANTIATE_TEST_SUITE_P(Cases, ParamXSetNormalized,
                         ::testing::Values(SetCase{"in range", 0.2, 0.3, 0.3}, SetCase{"above one", 0.2, 1.7, 1},
                                           SetCase{"below zero", 0.2, -0.5, 0}, SetCase{"NaN ignored", 0.2, kNaN, 0.2},
                                           SetCase{"+Inf ignored", 0.2, kInf, 0.2}, SetCase{"-Inf ignored", 0.2, -kInf, 0.2}));

// Non-finite input has to be stopped before it is normalised: Normalize turns NaN into 0, a valid
// value that would overwrite the 13/24 stored earlier. A finite 99 is clamped to the top.
TEST(ParamXSetPlain, NormalisesAndIgnoresNonFinite) {
    const auto p = semitones();
    p->SetPlain(1);
    EXPECT_DOUBLE_EQ(p->Normalized(), 13.0 / 24);
    EXPECT_DOUBLE_EQ(p->Plain(), 1);
    p->SetPlain(kNaN);
    p->SetPlain(-kInf);
    EXPECT_DOUBLE_EQ(p->Normalized(), 13.0 / 24);
    p->SetPlain(99);
    EXPECT_EQ(p->Normalized(), 1);
}

// The smoother works in plain units and is told only of values that were accepted and clamped: a
// write of 1.7 arrives as 12, not as 28.8. A change of 0.25 semitones leaves its target alone,
// given the 0.5 passed at construction.
TEST(ParamXSmoother, ReceivesClampedPlainTargets) {
    const auto p = semitones();
    auto s = std::make_shared<Smoother>(0, 0.5);
    p->AttachSmoother(s);
    p->SetNormalized(1.7);  // clamped to 1: plain 12
    EXPECT_EQ(s->Target(), 12);
    EXPECT_TRUE(s->Smoothing());
    p->SetNormalized(0.5);  // plain 0
    EXPECT_EQ(s->Target(), 0);
    p->SetNormalized(0.5 + 0.25 / 24);  // plain 0.25: a move below the threshold
    EXPECT_EQ(s->Target(), 0);
    // An ignored write must not reach the smoother either, so the target stays where it was.
    p->SetNormalized(kNaN);
    EXPECT_EQ(s->Target(), 0);
}

struct FormatCase {
    const char* what;
    std::shared_ptr<Parameter> (*make)();
    double normalized;
    const char* want;
};

class ParamXFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ParamXFormat, GivesText) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(c.make()->FormatValue(c.normalized), c.want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParamXFormat,
                         ::testing::Values(FormatCase{"continuous centre", semitones, 0.5, "0.00"},
                                           FormatCase{"continuous two decimals", semitones, 13.0 / 24, "1.00"},
                                           FormatCase{"continuous negative", semitones, 0, "-12.00"},
                                           FormatCase{"stepped rounds half up", stepped, 0.625, "3"},
                                           FormatCase{"stepped whole", stepped, 1, "4"},
                                           FormatCase{"choice first", onOff, 0, "Off"},
                                           FormatCase{"choice second", onOff, 1, "On"}));

// The formatter is given -60 + 0.5 * 60 = -30, not 0.5. Reading "-15" back gives (-15 + 60) / 60 =
// 0.75.
TEST(ParamXFormat, CustomFormatterGetsPlainValue) {
    const auto p = Builder(5, "Gain")
                       .Range(-60, 0)
                       .Conversions([](double plain) { return std::to_string(static_cast<int>(plain)) + " dB"; }, nullptr)
                       .MustBuild();
    EXPECT_EQ(p->FormatValue(0.5), "-30 dB");
    // Without a parser the text is read as a number.
    const Result<double> r = p->ParseValue("-15");
    ASSERT_TRUE(r.ok());
    EXPECT_DOUBLE_EQ(r.value(), 0.75);
}

struct ParseCase {
    const char* text;
    bool ok;
    double want;  // normalised, when ok
};

class ParamXParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParamXParse, ReadsNumberAsItArrives) {
    const ParseCase& c = GetParam();
    const Result<double> r = semitones()->ParseValue(c.text);
    // This must stop the test on a mismatch, because the lines below take the value or the error
    // according to c.ok.
    ASSERT_EQ(r.ok(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_DOUBLE_EQ(r.value(), c.want) << c.text;
    } else {
        EXPECT_TRUE(is(r.error(), ErrInvalidNumber)) << r.error().message();
    }
}

// Text is read strictly: spaces on either side, a unit or a double sign make it fail. Numbers are
// plain values, so "1e1" is 10 and gives 22/24. Written infinities are accepted and land on the
// ends of the range and "NaN" gives 0, but "1e400", which overflows a double, is an error rather
// than infinity.
INSTANTIATE_TEST_SUITE_P(Cases, ParamXParse,
                         ::testing::Values(ParseCase{"3", true, 15.0 / 24}, ParseCase{" 3", false, 0},
                                           ParseCase{"3 ", false, 0}, ParseCase{"1e1", true, 22.0 / 24},
                                           ParseCase{"+5", true, 17.0 / 24}, ParseCase{"-2.5", true, 9.5 / 24},
                                           ParseCase{".5", true, 12.5 / 24}, ParseCase{"inf", true, 1},
                                           ParseCase{"+Inf", true, 1}, ParseCase{"-Infinity", true, 0},
                                           ParseCase{"NaN", true, 0}, ParseCase{"", false, 0}, ParseCase{"+", false, 0},
                                           ParseCase{"+-1", false, 0}, ParseCase{"3 dB", false, 0},
                                           ParseCase{"abc", false, 0}, ParseCase{"1e400", false, 0}));

// The parser's own error must come back as it is, without the "parsing" prefix that number errors
// get. A parsed result is still plain: 10 in a range of 0..10 normalises to 1.
TEST(ParamXParse, CustomParserErrorIsReturnedUnchanged) {
    const Error mine("not a gain");
    const auto p = Builder(5, "Gain")
                       .Range(0, 10)
                       .Conversions([](double) { return std::string(); },
                                    [&mine](std::string_view t) -> Result<double> {
                                        // The parser holds mine by reference, so mine is declared
                                        // before the parameter and outlives it.
                                        if (t == "max") return 10.0;
                                        return mine;
                                    })
                       .MustBuild();
    const Result<double> bad = p->ParseValue("5");
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().sameAs(mine));
    const Result<double> good = p->ParseValue("max");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 1);
}

struct ChoiceParseCase {
    const char* text;
    bool ok;
    double want;  // plain
};

class ParamXChoiceParse : public ::testing::TestWithParam<ChoiceParseCase> {};

// ParseValue returns a normalised value, so it is turned back into a plain one before it is
// compared with the option's value.
TEST_P(ParamXChoiceParse, MatchesNameOrAlias) {
    const ChoiceParseCase& c = GetParam();
    const auto p = onOff();
    const Result<double> r = p->ParseValue(c.text);
    ASSERT_EQ(r.ok(), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_EQ(p->Denormalize(r.value()), c.want) << c.text;
    } else {
        EXPECT_TRUE(is(r.error(), ErrUnknownOption));
        EXPECT_EQ(r.error().message(), std::string("unknown option: ") + c.text);
    }
}

// Letter case does not matter, and an inner space, as in "n o", never matches. The option's number
// is not accepted as text: "1" fails although it is the value of "On".
INSTANTIATE_TEST_SUITE_P(Cases, ParamXChoiceParse,
                         ::testing::Values(ChoiceParseCase{"on", true, 1}, ChoiceParseCase{"OFF", true, 0},
                                           ChoiceParseCase{" On ", false, 0},  // names are not trimmed
                                           ChoiceParseCase{" NO ", true, 0},   // aliases are
                                           ChoiceParseCase{"\tno\n", true, 0}, ChoiceParseCase{"n o", false, 0},
                                           ChoiceParseCase{"", false, 0}, ChoiceParseCase{"1", false, 0}));

// A value that matches no option exactly is cut to an index: 0.4 gives 0 and 1.9 gives 1.
// Converting NaN or 1e300 to an integer is undefined in C++, so such values have to be sorted out
// before the cast.
TEST(ParamXChoiceFormat, ExactValueThenTruncatedIndex) {
    const auto p = onOff();
    EXPECT_EQ(p->FormatPlain(0.4), "Off");
    EXPECT_EQ(p->FormatPlain(1.9), "On");
    EXPECT_EQ(p->FormatPlain(7), "Unknown");
    EXPECT_EQ(p->FormatPlain(-1), "Unknown");
    EXPECT_EQ(p->FormatPlain(kNaN), "Unknown");
    EXPECT_EQ(p->FormatPlain(1e300), "Unknown");

    // An exact value wins over the index it would truncate to.
    const auto shifted = Choice(4, "Shifted", {{1, "A", {}}, {2, "B", {}}}).MustBuild();
    // Here values and indexes differ by one. Plain 1 must find "A" by its value, although index 1
    // is "B".
    EXPECT_EQ(shifted->FormatPlain(1), "A");
    EXPECT_EQ(shifted->FormatPlain(2), "B");
    EXPECT_EQ(shifted->FormatPlain(0.5), "A");  // index 0
}

// One thread switches between two values while the other reads. A read that gives neither would
// mean it saw a half-written number.
TEST(ParamXConcurrency, ValueIsNeverTorn) {
    const auto p = semitones();
    const double a = 0.1, b = 0.9;
    // Written before the thread starts, so that the reader cannot meet the value the parameter was
    // built with and count it as bad.
    p->SetNormalized(a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200000; ++i) p->SetNormalized(i % 2 ? a : b);
        stop = true;
    });
    // Touched by the reading thread only, so it needs no atomic.
    int bad = 0;
    while (!stop) {
        const double v = p->Normalized();
        if (v != a && v != b) ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace tessel::param
