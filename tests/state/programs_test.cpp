/*
 * Tests how factoryPrograms is built from a provider's list, turns normalised values into program
 * indices and hands selections from the controller to the audio side. Fixture ties the object to a
 * provider that records each applied index. While stopped, a selection is applied at once; while
 * processing, it is parked in the atomic selection word until applyPending takes it or
 * clearPending drops it. The tests check that word, the provider's record and the parameter value
 * against each other.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/bridge/programs.h"
#include "tessel/param/builder.h"
#include "tessel/param/errors.h"
#include "tessel/vst3/stream.h"

namespace tessel::bridge {
namespace {

using process::ParameterChange;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint32_t kProgramID = 1;

// Keeps the indices in call order, so a test can tell one application from two. The vector has no
// lock, so ApplyFactoryProgram must not run on two threads at once.
class Provider final : public FactoryProgramProvider {
public:
    explicit Provider(FactoryProgramList l) : list(std::move(l)) {}
    FactoryProgramList FactoryPrograms() override { return list; }
    void ApplyFactoryProgram(int32_t index) override { applied.push_back(index); }

    FactoryProgramList list;
    std::vector<int32_t> applied;
};

// The leading 7 differs from kProgramID, so a lookup that mixes up the two numbers would fail.
FactoryProgramList fourPrograms() { return {7, "Factory", kProgramID, {"Init", "Up", "Down", "Octave"}, 0}; }

// Normalised value of program n in a list of four.
double value(int32_t n) { return n / 3.0; }

// A failed build is recorded as a test failure and leaves programs null. The built object calls
// back into this very provider, so provider is declared before programs and destroyed after it.
struct Fixture {
    explicit Fixture(FactoryProgramList l = fourPrograms()) : provider(std::move(l)) {
        Result<std::shared_ptr<factoryPrograms>> r = newFactoryPrograms(provider, registry);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().message());
        if (r.ok()) programs = r.value();
    }
    std::shared_ptr<param::Registry> registry = std::make_shared<param::Registry>();
    Provider provider;
    std::shared_ptr<factoryPrograms> programs;
};

// The selection word while processing with nothing pending. A pending program n is stored as n + 1
// in the low bits, so kRunning | 3 means program 2, and program 0 can still be told from none.
constexpr int32_t kRunning = kSelectionProcessing;

// The status is computed while the table is being filled, before the loop looks at it. The
// sentinel is checked as well as the text, because callers match errors with is().
struct MessageCase {
    const char* what;
    Status st;
    std::string want;
    const Error* sentinel;
};

// Only the status outlives the call; the provider and the built object are gone on return. The
// default argument makes a fresh registry per call, so the cases do not clash over kProgramID.
Status build(FactoryProgramList list, std::shared_ptr<param::Registry> registry = std::make_shared<param::Registry>()) {
    Provider p(std::move(list));
    return newFactoryPrograms(p, registry).status();
}

// Takes a plain function pointer, so the edit lambdas must not capture. Each call starts from a
// valid list, so a case breaks just one thing.
FactoryProgramList with(void (*edit)(FactoryProgramList&)) {
    FactoryProgramList l = fourPrograms();
    edit(l);
    return l;
}

// Every message of the factory programs, exactly as written.
TEST(ProgramsMessages, EveryMessageIsExact) {
    // Occupies ID 1 beforehand, so a valid list gets past the argument checks and fails at
    // registration, with ErrDuplicateID.
    auto taken = std::make_shared<param::Registry>();
    Must(taken->Add(param::Builder(kProgramID, "Semi Tones").MustBuild()));
    Fixture f;
    const std::vector<MessageCase> cases = {
        {"default past the end", build(with([](FactoryProgramList& l) { l.DefaultIndex = 4; })),
         "invalid factory program list: invalid argument", &vst3::ErrInvalidArgument},
        {"negative default", build(with([](FactoryProgramList& l) { l.DefaultIndex = -1; })),
         "invalid factory program list: invalid argument", &vst3::ErrInvalidArgument},
        {"negative id", build(with([](FactoryProgramList& l) { l.ID = -1; })),
         "invalid factory program list: invalid argument", &vst3::ErrInvalidArgument},
        {"empty list name", build(with([](FactoryProgramList& l) { l.Name.clear(); })),
         "invalid factory program list: invalid argument", &vst3::ErrInvalidArgument},
        {"no names", build(with([](FactoryProgramList& l) { l.Names.clear(); })),
         "invalid factory program list: invalid argument", &vst3::ErrInvalidArgument},
        {"no registry", build(fourPrograms(), nullptr), "invalid factory program list: invalid argument",
         &vst3::ErrInvalidArgument},
        {"empty program name", build(with([](FactoryProgramList& l) { l.Names[2].clear(); })),
         "empty name for factory program 2: invalid argument", &vst3::ErrInvalidArgument},
        {"taken id", build(fourPrograms(), taken),
         "register factory program parameter: parameter ID already registered: 1", &param::ErrDuplicateID},
        {"no program", f.programs->selectFromController(kNaN), "invalid argument", &vst3::ErrInvalidArgument},
    };
    for (const MessageCase& c : cases) {
        ASSERT_FALSE(c.st.ok()) << c.what;
        EXPECT_EQ(c.st.message(), c.want) << c.what;
        EXPECT_TRUE(is(c.st, *c.sentinel)) << c.what;
    }
}

TEST(ProgramsBuild, ProgramChangeParameterIsRegistered) {
    FactoryProgramList l = fourPrograms();
    l.DefaultIndex = 2;
    Fixture f(l);
    ASSERT_NE(f.programs, nullptr);
    const auto [p, found] = f.registry->GetOK(kProgramID);
    ASSERT_TRUE(found);
    EXPECT_EQ(p, f.programs->parameter);
    EXPECT_EQ(p->Name, "Program");
    EXPECT_EQ(p->Flags, param::kCanAutomate | param::kIsList | param::kIsProgramChange);
    // Four names span three steps, so DefaultIndex 2 becomes 2 / 3 and the last name sits at 1.0.
    EXPECT_EQ(p->StepCount, 3);
    EXPECT_DOUBLE_EQ(p->DefaultValue, value(2));
    EXPECT_DOUBLE_EQ(p->Normalized(), value(2));
    EXPECT_EQ(p->FormatValue(value(3)), "Octave");
    EXPECT_EQ(f.programs->list.Names.size(), 4u);
    // Building is not a selection: even with a default other than 0, nothing is pending and the
    // provider is not called.
    EXPECT_EQ(f.programs->selection.load(), 0);
    EXPECT_TRUE(f.provider.applied.empty());
}

// With one name there is no step to move by, so the value 1 must still give index 0 and 0.7 must
// still show the only name.
TEST(ProgramsBuild, SingleProgramIsUsedAsBuilt) {
    Fixture f(FactoryProgramList{0, "One", 5, {"Only"}, 0});
    ASSERT_NE(f.programs, nullptr);
    EXPECT_EQ(f.programs->programIndex(1), 0);
    EXPECT_EQ(f.programs->parameter->FormatValue(0.7), "Only");
}

// A finite value is scaled by the three steps, rounded and kept within 0 to 3. NaN and the
// infinities give no index instead of being clamped, so a caller can tell a bad value from an
// extreme one.
TEST(ProgramsIndex, OfNormalisedValues) {
    Fixture f;
    EXPECT_EQ(f.programs->programIndex(0), 0);
    EXPECT_EQ(f.programs->programIndex(value(2)), 2);
    EXPECT_EQ(f.programs->programIndex(0.5), 2);  // 1.5 rounds to 2
    EXPECT_EQ(f.programs->programIndex(1.7), 3);  // clamped
    EXPECT_EQ(f.programs->programIndex(-3), 0);
    EXPECT_EQ(f.programs->programIndex(kNaN), std::nullopt);
    EXPECT_EQ(f.programs->programIndex(kInf), std::nullopt);
    EXPECT_EQ(f.programs->programIndex(-kInf), std::nullopt);
}

// With processing off, selectFromController calls the provider itself and moves the parameter.
// Choosing program 2 again adds no second call, and the word stays 0 because nothing is left
// waiting.
TEST(ProgramsSelect, StoppedAppliesAtOnceAndNotTwice) {
    Fixture f;
    ASSERT_TRUE(f.programs->selectFromController(value(2)).ok());
    EXPECT_EQ(f.provider.applied, (std::vector<int32_t>{2}));
    EXPECT_EQ(f.programs->programIndex(f.programs->parameter->Normalized()), 2);
    ASSERT_TRUE(f.programs->selectFromController(value(2)).ok());
    EXPECT_EQ(f.provider.applied, (std::vector<int32_t>{2}));
    EXPECT_EQ(f.programs->selection.load(), 0);
}

TEST(ProgramsSelect, InvalidValueLeavesTheWord) {
    Fixture f;
    f.programs->setProcessing(true);
    ASSERT_TRUE(f.programs->selectFromController(value(1)).ok());
    for (double v : {kNaN, kInf, -kInf}) {
        EXPECT_TRUE(is(f.programs->selectFromController(v), vst3::ErrInvalidArgument));
        // Program 1 is pending as 1 + 1 = 2. The bad value has to be refused before the word is
        // written, or an error would cost the user the valid selection.
        EXPECT_EQ(f.programs->selection.load(), kRunning | 2);
    }
    EXPECT_TRUE(f.provider.applied.empty());
}

TEST(ProgramsSelect, RunningWaitsForTheAudioThread) {
    Fixture f;
    f.programs->setProcessing(true);
    ASSERT_TRUE(f.programs->selectFromController(value(1)).ok());
    ASSERT_TRUE(f.programs->selectFromController(value(2)).ok());  // replaces program 1
    EXPECT_EQ(f.programs->selection.load(), kRunning | 3);
    EXPECT_TRUE(f.provider.applied.empty());

    // A block without program changes applies it before its audio.
    const std::vector<ParameterChange> others = {{0, 0.3, 0}, {kProgramID, kNaN, 5}};
    // The NaN entry carries the program ID but yields no index, so it neither settles the pending
    // selection nor holds it back.
    f.programs->applyPending(others);
    EXPECT_EQ(f.provider.applied, (std::vector<int32_t>{2}));
    // Taking the selection clears the low bits only; the processing bit has to stay.
    EXPECT_EQ(f.programs->selection.load(), kRunning);
    EXPECT_EQ(f.programs->programIndex(f.programs->parameter->Normalized()), 2);

    // Nothing pending: nothing happens.
    f.programs->applyPending(others);
    EXPECT_EQ(f.provider.applied.size(), 1u);
}

// Each case starts with program 2 pending while processing. wordAfter is the selection word after
// one applyPending, and applied lists the provider calls made by then.
struct BlockCase {
    const char* what;
    std::vector<ParameterChange> changes;
    int32_t wordAfter;
    std::vector<int32_t> applied;
};

// A change in the block that matches the pending program clears it without a provider call. If the
// block holds only a different program, the selection stays for a later block, and with no usable
// program change it is applied now. In the third case the match comes second, so the search must
// not end at the first program change.
TEST(ProgramsPending, BlockChangesDecide) {
    const std::vector<BlockCase> cases = {
        {"host change carries the selection", {{0, 0.1, 0}, {kProgramID, value(2), 16}}, kRunning, {}},
        {"another program change waits", {{kProgramID, value(3), 4}}, kRunning | 3, {}},
        {"matching change after another one", {{kProgramID, value(3), 4}, {kProgramID, value(2), 9}}, kRunning, {}},
        {"non-finite program changes do not count", {{kProgramID, kInf, 0}, {kProgramID, kNaN, 1}}, kRunning, {2}},
        {"other parameters do not count", {{0, value(2), 0}}, kRunning, {2}},
        {"empty block", {}, kRunning, {2}},
    };
    for (const BlockCase& c : cases) {
        // A new fixture per case puts the parameter back on program 0, so selecting 2 is a real
        // change each time.
        Fixture f;
        f.programs->setProcessing(true);
        ASSERT_TRUE(f.programs->selectFromController(value(2)).ok());
        f.programs->applyPending(c.changes);
        EXPECT_EQ(f.programs->selection.load(), c.wordAfter) << c.what;
        EXPECT_EQ(f.provider.applied, c.applied) << c.what;
    }
}

TEST(ProgramsPending, WordBitsSurviveStopAndStateLoad) {
    Fixture f;
    f.programs->setProcessing(true);
    ASSERT_TRUE(f.programs->selectFromController(value(3)).ok());
    f.programs->setProcessing(false);
    // Program 3 is stored as 4. Stopping clears the processing bit alone and does not apply the
    // selection, so a restart finds it still pending.
    EXPECT_EQ(f.programs->selection.load(), 4);  // stopped while pending
    f.programs->setProcessing(true);
    EXPECT_EQ(f.programs->selection.load(), kRunning | 4);
    // The reverse of stopping: the pending bits go and the processing bit stays, so the next
    // applyPending has nothing to apply.
    f.programs->clearPending();
    EXPECT_EQ(f.programs->selection.load(), kRunning);
    f.programs->applyPending({});
    EXPECT_TRUE(f.provider.applied.empty());

    // Stopped with a stale pending value: the next selection replaces it.
    f.programs->setProcessing(true);
    ASSERT_TRUE(f.programs->selectFromController(value(3)).ok());
    f.programs->setProcessing(false);
    // Applying program 1 directly must also wipe the 4 left in the word; otherwise program 3 would
    // come back after the next start.
    ASSERT_TRUE(f.programs->selectFromController(value(1)).ok());
    EXPECT_EQ(f.provider.applied, (std::vector<int32_t>{1}));
    EXPECT_EQ(f.programs->selection.load(), 0);
}

// The last selection made while processing is never lost to the hand-over.
TEST(ProgramsPending, ConcurrentSelectionsEndOnTheLast) {
    Fixture f;
    f.programs->setProcessing(true);
    std::atomic<bool> done{false};
    std::thread controller([&] {
        for (int i = 0; i < 20000; ++i) EXPECT_TRUE(f.programs->selectFromController(value(i % 4)).ok());
        // The loop ends on 19999 % 4 = 3, so this last selection differs from the one before it.
        EXPECT_TRUE(f.programs->selectFromController(value(1)).ok());
        // Set after the last selection, so the polling loop cannot end before that selection is in
        // the word.
        done = true;
    });
    while (!done) f.programs->applyPending({});
    controller.join();
    // The last selection may arrive just after the loop's final applyPending and before its check
    // of done; this call picks it up.
    f.programs->applyPending({});
    EXPECT_EQ(f.programs->selection.load(), kRunning);
    EXPECT_EQ(f.programs->programIndex(f.programs->parameter->Normalized()), 1);
}

}  // namespace
}  // namespace tessel::bridge
