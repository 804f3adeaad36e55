/*
 * Drives a plug-in's edit controller the way a host would, calling through the vtables of its
 * controller, unit and MIDI mapping interfaces and checking result codes, output buffers and
 * reference counts. Each test builds its own Instance around a test processor, and several read
 * back what that processor recorded to see which calls got through. Calls in the other direction,
 * from plug-in to host, start at EditorParameters, notifyLatencyChanged or markEditorDirty and end
 * in a fake component handler. That handler is shared by reference count, so tests must either let
 * it outlive the instance or detach it before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/editor_parameters.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/stream.h"
#include "tessel/vst3/text.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/memory_stream.h"

namespace componenttest {
namespace {

using testhost::HandlerMethod;

std::shared_ptr<Recording> newRecording() { return std::make_shared<Recording>(); }

// Goes from the instance's id through the registry to the wrapper behind it, which the bridge
// functions need and the host interfaces don't expose. Throws on an unknown id, so callers can use
// the reference without a null check and a lost registration ends the test instead of crashing it.
bridge::componentWrapper& wrapperOf(const Instance& in) {
    bridge::componentWrapper* w = bridge::lookupComponent(in.id());
    if (w == nullptr) throw std::logic_error("instance not registered");
    return *w;
}

// Turns a fixed-size UTF-16 buffer into a string by way of UTF-8, so that comparisons with u""
// literals look at the text and not at pointers.
std::u16string field(const char16* s) { return UTF8ToUTF16(FromString128(s)); }

TEST(Controller, ParameterCountAndInfo) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    EXPECT_EQ(ec->vtbl->getParameterCount(ec), 3);

    ParameterInfo info{};
    ASSERT_EQ(ec->vtbl->getParameterInfo(ec, 0, &info), kResultOk);
    EXPECT_EQ(info.id, kPitchID);
    EXPECT_EQ(field(info.title), u"Pitch");
    EXPECT_EQ(field(info.shortTitle), u"Pt");
    EXPECT_EQ(field(info.units), u"st");
    EXPECT_EQ(info.stepCount, 0);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
    // Equality, not a bit test: an extra flag on this parameter fails here too.
    EXPECT_EQ(info.flags, kCanAutomate);
    ASSERT_EQ(ec->vtbl->getParameterInfo(ec, 2, &info), kResultOk);
    EXPECT_EQ(info.id, kModeID);
    EXPECT_EQ(info.stepCount, 3);

    // With three parameters the valid indexes are 0 to 2, so 3 is the first one past the end and
    // -1 the nearest below.
    for (int32 bad : {3, -1}) EXPECT_EQ(ec->vtbl->getParameterInfo(ec, bad, &info), kResultFalse) << bad;
    EXPECT_EQ(ec->vtbl->getParameterInfo(ec, 0, nullptr), kResultFalse);

    // A processor without a parameter registry must still answer: the count is 0 and a value read
    // gives 0.0 rather than an error, as getParamNormalized has no result code to return.
    Instance none(make<RecordingProcessor>(newRecording(), Options{.noRegistry = true}));
    ASSERT_TRUE(none);
    EXPECT_EQ(none.controller->vtbl->getParameterCount(none.controller), 0);
    EXPECT_EQ(none.controller->vtbl->getParamNormalized(none.controller, kPitchID), 0.0);
}

TEST(Controller, ValueTexts) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;

    String128 text{};
    // Pitch values in these tests fit plain = normalized * 24 - 12, so 0.75 gives 18 - 12 = 6,
    // shown with two decimals.
    ASSERT_EQ(ec->vtbl->getParamStringByValue(ec, kPitchID, 0.75, text), kResultOk);
    EXPECT_EQ(field(text), u"6.00");
    // A null output buffer counts as success here, unlike the null value pointer in the reverse
    // conversion below, which gives kResultFalse.
    EXPECT_EQ(ec->vtbl->getParamStringByValue(ec, kPitchID, 0.75, nullptr), kResultOk);
    EXPECT_EQ(ec->vtbl->getParamStringByValue(ec, 4242, 0.75, text), kResultFalse);

    struct Case {
        const char* name;
        ParamID id;
        const char16* text;  // null: a null pointer
        bool nullValue;
        tresult want;
        double value;
    };
    // The text is parsed as a plain value and then normalized: "-1.2e1" is -12, the bottom of the
    // pitch scale, and so becomes 0.0. Rows that fail expect -1, the value v starts with.
    const Case cases[] = {
        {"plain number", kPitchID, u"6", false, kResultOk, 0.75},
        {"exponent", kPitchID, u"-1.2e1", false, kResultOk, 0.0},
        {"unregistered", 4242, u"6", false, kResultFalse, -1},
        {"not a number", kPitchID, u"six", false, kResultFalse, -1},
        {"null text reads as empty", kPitchID, nullptr, false, kResultFalse, -1},
        {"null value pointer", kPitchID, u"6", true, kResultFalse, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String128 in16{};
        if (c.text != nullptr) CopyToString128(UTF16ToUTF8(c.text), in16);
        // -1 lies outside the normalized range, so finding it afterwards shows that a failed
        // conversion wrote nothing.
        double v = -1;
        EXPECT_EQ(ec->vtbl->getParamValueByString(ec, c.id, c.text != nullptr ? in16 : nullptr, c.nullValue ? nullptr : &v),
                  c.want);
        EXPECT_DOUBLE_EQ(v, c.value);
    }
}

TEST(Controller, PlainAndNormalizedConversions) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    // 0.25 * 24 - 12 = -6, and back the other way (6 + 12) / 24 = 0.75.
    EXPECT_DOUBLE_EQ(ec->vtbl->normalizedParamToPlain(ec, kPitchID, 0.25), -6.0);
    EXPECT_DOUBLE_EQ(ec->vtbl->plainParamToNormalized(ec, kPitchID, 6.0), 0.75);
    // Unregistered parameters pass the value through.
    EXPECT_DOUBLE_EQ(ec->vtbl->normalizedParamToPlain(ec, 4242, 0.25), 0.25);
    // 6.0 comes back as it is, so the pass-through doesn't clamp to the normalized range either.
    EXPECT_DOUBLE_EQ(ec->vtbl->plainParamToNormalized(ec, 4242, 6.0), 6.0);
}

TEST(Controller, SetParamNormalized) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        ParamID id;
        double value;
        tresult want;
        double stored;                    // Mix afterwards (starts at 1.0, set to 0.5 first)
        std::vector<double> processorGot;  // ControllerParameterChanged values after the first
    };
    // Finite values are clamped to 0..1 before they are stored and passed on, so the processor
    // sees 1.0 for 1.7. Non-finite values still return kResultOk but neither change the stored
    // value nor reach the processor; only an unregistered id is reported as kResultFalse.
    const Case cases[] = {
        {"in range", kMixID, 0.25, kResultOk, 0.25, {0.25}},
        {"above one is clamped", kMixID, 1.7, kResultOk, 1.0, {1.0}},
        {"below zero is clamped", kMixID, -0.5, kResultOk, 0.0, {0.0}},
        {"NaN changes nothing", kMixID, nan, kResultOk, 0.5, {}},
        {"infinity changes nothing", kMixID, inf, kResultOk, 0.5, {}},
        {"unregistered", 4242, 0.25, kResultFalse, 0.5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recording and instance per case keep the change list free of entries from earlier
        // rows.
        auto rec = newRecording();
        Instance in(make<RecordingProcessor>(rec));
        ASSERT_TRUE(in);
        IEditController* ec = in.controller;
        // Moves Mix to 0.5, a value none of the clamped results share, so "unchanged" can be told
        // apart from "clamped to 0 or 1".
        ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kMixID, 0.5), kResultOk);
        EXPECT_EQ(ec->vtbl->setParamNormalized(ec, c.id, c.value), c.want);
        EXPECT_DOUBLE_EQ(ec->vtbl->getParamNormalized(ec, kMixID), c.stored);
        std::vector<double> got;
        const auto changes = controllerChangesOf(*rec->last);
        // Entry 0 is the 0.5 set above as preparation; starting at 1 leaves just what the case
        // itself caused.
        for (size_t i = 1; i < changes.size(); ++i) got.push_back(changes[i].second);
        EXPECT_EQ(got, c.processorGot);
    }
}

TEST(Controller, ProgramSelectionWhileStopped) {
    auto rec = newRecording();
    Instance in(make<ProgramProcessor>(rec));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    // One more than the 3 that RecordingProcessor reports, because the program selector is a
    // parameter as well.
    EXPECT_EQ(ec->vtbl->getParameterCount(ec), 4);
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, kProgramID, 1.0), kResultOk);
    // Selecting the same program again succeeds but must not apply it a second time, which the
    // single entry in applied confirms below.
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, kProgramID, 1.0), kResultOk);
    // NaN is refused here, whereas an ordinary parameter such as Mix answers kResultOk and ignores
    // it.
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, kProgramID, std::numeric_limits<double>::quiet_NaN()), kResultFalse);
    auto* p = dynamic_cast<ProgramProcessor*>(rec->last);
    ASSERT_NE(p, nullptr);
    // The normalized value is scaled over the program indexes: with 3 programs, 1.0 * (3 - 1)
    // selects index 2.
    EXPECT_EQ(p->applied, (std::vector<int32_t>{2}));
    EXPECT_DOUBLE_EQ(ec->vtbl->getParamNormalized(ec, kProgramID), 1.0);
    // Program changes are no controller parameter changes.
    EXPECT_TRUE(controllerChangesOf(*rec->last).empty());
}

TEST(ControllerUnits, ProgramListThroughIUnitInfo) {
    Instance in(make<ProgramProcessor>(newRecording()));
    ASSERT_TRUE(in);
    ASSERT_NE(in.units, nullptr);
    IUnitInfo* u = in.units;
    EXPECT_EQ(u->vtbl->getUnitCount(u), 1);
    EXPECT_EQ(u->vtbl->getProgramListCount(u), 1);

    UnitInfo unit{};
    ASSERT_EQ(u->vtbl->getUnitInfo(u, 0, &unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(field(unit.name), u"Factory");
    EXPECT_EQ(unit.programListId, 7);
    // There is just the root unit, so index 1 is already out of range. Bad indexes and null
    // outputs give kInvalidArgument in the unit and list queries, while getProgramName below
    // answers kResultFalse for an unknown list or program index.
    EXPECT_EQ(u->vtbl->getUnitInfo(u, 1, &unit), kInvalidArgument);
    EXPECT_EQ(u->vtbl->getUnitInfo(u, 0, nullptr), kInvalidArgument);

    ProgramListInfo list{};
    ASSERT_EQ(u->vtbl->getProgramListInfo(u, 0, &list), kResultOk);
    EXPECT_EQ(list.id, 7);
    EXPECT_EQ(field(list.name), u"Factory");
    EXPECT_EQ(list.programCount, 3);
    EXPECT_EQ(u->vtbl->getProgramListInfo(u, 1, &list), kInvalidArgument);
    EXPECT_EQ(u->vtbl->getProgramListInfo(u, 0, nullptr), kInvalidArgument);

    struct Case {
        ProgramListID list;
        int32 index;
        tresult want;
        const char16* name;
    };
    // Covers the first and last of the three programs, then a wrong list id with a good index, and
    // a good list id with an index one past either end.
    const Case cases[] = {{7, 0, kResultOk, u"Init"}, {7, 2, kResultOk, u"High"}, {8, 1, kResultFalse, u""},
                          {7, 3, kResultFalse, u""}, {7, -1, kResultFalse, u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " index " << c.index);
        // Cleared for each case, so a refused lookup must leave the name empty and can't pass on
        // text from the row before.
        String128 name{};
        EXPECT_EQ(u->vtbl->getProgramName(u, c.list, c.index, name), c.want);
        EXPECT_EQ(field(name), c.name);
    }
    EXPECT_EQ(u->vtbl->getProgramName(u, 7, 0, nullptr), kInvalidArgument);

    String128 scratch{};
    UnitID unitId = 5;
    // Program attributes, pitch names and bus-to-unit lookup have nothing to offer here and say so
    // with kResultFalse; loading program data is answered with kNotImplemented instead.
    EXPECT_EQ(u->vtbl->getProgramInfo(u, 7, 0, "name", scratch), kResultFalse);
    EXPECT_EQ(u->vtbl->hasProgramPitchNames(u, 7, 0), kResultFalse);
    EXPECT_EQ(u->vtbl->getProgramPitchName(u, 7, 0, 60, scratch), kResultFalse);
    EXPECT_EQ(u->vtbl->getSelectedUnit(u), 0);
    EXPECT_EQ(u->vtbl->selectUnit(u, 0), kResultOk);
    // Unit 0, the root, is the only one that exists, so selecting 1 is an invalid argument and not
    // a silent no-op.
    EXPECT_EQ(u->vtbl->selectUnit(u, 1), kInvalidArgument);
    EXPECT_EQ(u->vtbl->getUnitByBus(u, kAudio, kInput, 0, 0, &unitId), kResultFalse);
    EXPECT_EQ(u->vtbl->setUnitProgramData(u, 7, 0, nullptr), kNotImplemented);
}

TEST(ControllerMidi, ControllerAssignment) {
    Instance in(make<MidiProcessor>(newRecording()));
    ASSERT_TRUE(in);
    ASSERT_NE(in.midi, nullptr);
    IMidiMapping* m = in.midi;
    struct Case {
        const char* name;
        int32 bus;
        int16 channel;
        CtrlNumber controller;
        tresult want;
        ParamID id;
    };
    // The accepted ranges are bus 0, channels 0 to 15 and controllers 0 to 129, with rows on both
    // sides of the limits. Controllers 5, 8 and 9 are within range and fail for what the
    // processor's own mapping says about them: no entry, an id that isn't registered, or
    // kNoParamId.
    const Case cases[] = {
        {"mapped", 0, 0, 7, kResultOk, kMixID},
        {"pitch bend is the last number", 0, 15, 129, kResultOk, kMixID},
        {"controller 130", 0, 0, 130, kResultFalse, 0},
        {"negative controller", 0, 0, -1, kResultFalse, 0},
        {"channel 16", 0, 16, 7, kResultFalse, 0},
        {"negative channel", 0, -1, 7, kResultFalse, 0},
        {"second event bus", 1, 0, 7, kResultFalse, 0},
        {"negative bus", -1, 0, 7, kResultFalse, 0},
        {"not found", 0, 0, 5, kResultFalse, 0},
        {"unregistered id", 0, 0, 8, kResultFalse, 0},
        {"kNoParamId", 0, 0, 9, kResultFalse, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamID id = 0;
        EXPECT_EQ(m->vtbl->getMidiControllerAssignment(m, c.bus, c.channel, c.controller, &id), c.want);
        // Refused rows expect 0, the starting value, so an unregistered id or kNoParamId from the
        // processor must not leak out to the host.
        EXPECT_EQ(id, c.id);
    }
    EXPECT_EQ(m->vtbl->getMidiControllerAssignment(m, 0, 0, 7, nullptr), kInvalidArgument);
}

TEST(ControllerView, CreateViewChecksTheName) {
    auto rec = newRecording();
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    // The name must match "editor" exactly, including case. The cast gives the null entry the same
    // type as the literals; with a bare nullptr the element type of the list couldn't be deduced.
    for (const char* name : {"Editor", "editor2", "", static_cast<const char*>(nullptr)}) {
        // Dropping earlier records means that whatever observed() returns was caused by this
        // createView call. It must be empty: a wrong name is turned down before the processor is
        // asked.
        rec->last->clearRecords();
        EXPECT_EQ(ec->vtbl->createView(ec, name), nullptr);
        EXPECT_TRUE(rec->last->observed().empty()) << (name ? name : "null");
    }
    // The right name does reach the processor, but no view comes out of it, so the host still gets
    // null. The recorded method below is what separates this from the rejected names.
    EXPECT_EQ(ec->vtbl->createView(ec, "editor"), nullptr);
    EXPECT_EQ(methodsOf(*rec->last), std::vector<std::string>{"IEditController.createView"});
    // A view creation that yields nothing must not leave an extra reference on the component, or
    // the instance would never be freed.
    EXPECT_EQ(testhost::RefCountOf(in.component), 1u);
}

TEST(ControllerState, EditorStateIsItsOwn) {
    Instance in(make<StatefulProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    testhost::MemoryStream out;
    ASSERT_EQ(ec->vtbl->getState(ec, out.iface()), kResultOk);
    // These bytes come from the processor's editor state; the controller passes them on without
    // adding any of its own.
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(ec->vtbl->getState(ec, nullptr), kResultFalse);

    testhost::MemoryStream back(std::vector<uint8_t>{4, 5, 6});
    ASSERT_EQ(ec->vtbl->setState(ec, back.iface()), kResultOk);
    EXPECT_EQ(ec->vtbl->setState(ec, nullptr), kResultFalse);
    // Reaches the processor inside the wrapped component, since the loaded bytes can't be seen
    // through the host interfaces.
    auto* p = dynamic_cast<StatefulProcessor*>(wrapperOf(in).component->core.processor.get());
    ASSERT_NE(p, nullptr);
    // The qualified name picks the loaded member of the EditorState base, so the check is on the
    // editor's bytes in particular.
    EXPECT_EQ(p->caps::EditorState::loaded, (std::vector<uint8_t>{4, 5, 6}));
}

TEST(ControllerState, WithoutEditorStateTheComponentStateIsUsed) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    // Pitch defaults to 0.5, so moving it to 0.25 makes the final check meaningful: a fresh
    // instance can show 0.25 only if setState restored it.
    ASSERT_EQ(in.controller->vtbl->setParamNormalized(in.controller, kPitchID, 0.25), kResultOk);
    testhost::MemoryStream component, controller;
    ASSERT_EQ(in.component->vtbl->getState(in.component, component.iface()), kResultOk);
    ASSERT_EQ(in.controller->vtbl->getState(in.controller, controller.iface()), kResultOk);
    // Byte equality shows that the controller falls back to the component's own state format,
    // which lets the same bytes be loaded through the controller of another instance.
    EXPECT_EQ(controller.bytes(), component.bytes());

    Instance fresh(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(fresh);
    testhost::MemoryStream back(controller.bytes());
    ASSERT_EQ(fresh.controller->vtbl->setState(fresh.controller, back.iface()), kResultOk);
    EXPECT_DOUBLE_EQ(fresh.controller->vtbl->getParamNormalized(fresh.controller, kPitchID), 0.25);
}

TEST(ControllerHandler, StoredWithAReferenceAndReplaced) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    testhost::ComponentHandler first, second;
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, first.handler()), kResultOk);
    // One reference belongs to the test object and one to the controller. Replacing or clearing
    // the handler must give the controller's reference back exactly once, which the counts of 1
    // and overReleased() check from both sides.
    EXPECT_EQ(first.refCount(), 2u);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, second.handler()), kResultOk);
    EXPECT_EQ(first.refCount(), 1u);
    EXPECT_EQ(second.refCount(), 2u);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
    EXPECT_EQ(second.refCount(), 1u);
    EXPECT_FALSE(first.overReleased() || second.overReleased());
    // Without a handler nothing is sent and nothing fails.
    bridge::notifyLatencyChanged(wrapperOf(in));
    EXPECT_EQ(first.size() + second.size(), 0u);
}

TEST(ControllerEditorParameters, GesturesReachTheHost) {
    auto rec = newRecording();
    testhost::ComponentHandler handler;  // outlives the instance, which holds it
    Instance in(make<RecordingProcessor>(rec));
    ASSERT_TRUE(in);
    ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, handler.handler()), kResultOk);
    bridge::EditorParameters edit(wrapperOf(in));

    EXPECT_TRUE(edit.BeginEdit(kMixID).ok());
    // 1.5 is clamped to 1.0 before it goes anywhere, so host, stored value and processor all see
    // the same number.
    EXPECT_TRUE(edit.PerformEdit(kMixID, 1.5).ok());
    EXPECT_TRUE(edit.EndEdit(kMixID).ok());
    auto calls = handler.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, HandlerMethod::BeginEdit);
    EXPECT_EQ(calls[1].method, HandlerMethod::PerformEdit);
    EXPECT_EQ(calls[1].value, 1.0);
    EXPECT_EQ(calls[2].method, HandlerMethod::EndEdit);
    for (const auto& c : calls) EXPECT_EQ(c.id, kMixID);
    EXPECT_DOUBLE_EQ(in.controller->vtbl->getParamNormalized(in.controller, kMixID), 1.0);
    const auto changes = controllerChangesOf(*rec->last);
    // One change for three gesture calls: BeginEdit and EndEdit only tell the host, and
    // PerformEdit alone updates the value.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, 1.0);

    // Forgets the accepted gestures, so the size of 0 checked at the end covers the refused calls
    // alone.
    handler.clear();
    // NaN is an error for an edit coming from the editor, although the same value through
    // setParamNormalized returns kResultOk and is ignored.
    const Status refused[] = {edit.BeginEdit(4242), edit.PerformEdit(4242, 0.5),
                              edit.PerformEdit(kMixID, std::numeric_limits<double>::quiet_NaN()), edit.EndEdit(4242)};
    for (const Status& st : refused) {
        ASSERT_FALSE(st.ok());
        EXPECT_TRUE(is(st, ErrInvalidArgument)) << st.message();
    }
    EXPECT_EQ(handler.size(), 0u);
}

TEST(ControllerEditorParameters, MarkEditorDirty) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    bridge::componentWrapper& w = wrapperOf(in);
    // No handler has been set yet, and unlike the latency notification this call reports that the
    // host couldn't be told.
    Status none = bridge::markEditorDirty(w);
    ASSERT_FALSE(none.ok());
    EXPECT_TRUE(is(none, ErrNotImplemented));

    struct Case {
        const char* name;
        bool offer2;
        tresult dirtyResult;
        bool ok;
    };
    // A host that refuses and a host without the second interface both end in ErrNotImplemented;
    // they differ in whether SetDirty was called at all, once in the first case and not at all in
    // the second.
    const Case cases[] = {{"accepted", true, kResultOk, true},
                          {"refused", true, kResultFalse, false},
                          {"no IComponentHandler2", false, kResultOk, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop while the instance lives on, so it has to be detached at
        // the end of the pass. Otherwise the controller would keep a pointer to a destroyed
        // object.
        testhost::ComponentHandler handler(c.offer2);
        handler.setResult(HandlerMethod::SetDirty, c.dirtyResult);
        ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, handler.handler()), kResultOk);
        Status st = bridge::markEditorDirty(w);
        EXPECT_EQ(st.ok(), c.ok) << st.message();
        if (!st.ok()) {
            EXPECT_TRUE(is(st, ErrNotImplemented));
        }
        const auto dirty = handler.callsOf(HandlerMethod::SetDirty);
        ASSERT_EQ(dirty.size(), c.offer2 ? 1u : 0u);
        if (c.offer2) {
            EXPECT_TRUE(dirty[0].state);
        }
        ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, nullptr), kResultOk);
        EXPECT_EQ(handler.refCount(), 1u);
        EXPECT_FALSE(handler.overReleased());
    }
}

// Host objects with missing slots, or no table at all, are skipped rather
// than called.
TEST(ControllerHandler, NullTablesAndSlotsAreSkipped) {
    // Static because the lambdas below are stored as plain function pointers and so can't capture
    // anything. It starts at 1 for the test's own reference.
    static std::atomic<int> refs{1};
    // Just addRef and release are filled in. The null first slot is queryInterface, so no further
    // interface can be asked for, and the null slots after release are the handler's own methods.
    static const IComponentHandlerVtbl countOnly = {
        nullptr,
        [](void*) -> uint32 { return uint32(++refs); },
        [](void*) -> uint32 { return uint32(--refs); },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    IComponentHandler noSlots{&countOnly};
    // Here even addRef and release can't be reached, so storing and dropping this handler must
    // check the table pointer before looking at any slot.
    IComponentHandler noTable{nullptr};
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    bridge::EditorParameters edit(wrapperOf(in));
    for (IComponentHandler* h : {&noSlots, &noTable}) {
        SCOPED_TRACE(h == &noSlots ? "null slots" : "null table");
        ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, h), kResultOk);
        // The edits count as successful although nobody hears of them: the parameter change itself
        // doesn't depend on the host. Marking the editor dirty does, so that fails with
        // ErrNotImplemented.
        EXPECT_TRUE(edit.BeginEdit(kMixID).ok());
        EXPECT_TRUE(edit.PerformEdit(kMixID, 0.5).ok());
        EXPECT_TRUE(edit.EndEdit(kMixID).ok());
        bridge::notifyLatencyChanged(wrapperOf(in));
        EXPECT_TRUE(is(bridge::markEditorDirty(wrapperOf(in)), ErrNotImplemented));
        ASSERT_EQ(in.controller->vtbl->setComponentHandler(in.controller, nullptr), kResultOk);
    }
    // Back to the starting value, so storing and dropping the handler, and any references taken
    // for calls in between, were balanced.
    EXPECT_EQ(refs.load(), 1);
}

// A host that drops its handler from inside a notification: the plug-in
// still holds its own reference for the call and takes no lock during it.
TEST(ControllerHandler, HandlerMayReplaceItselfFromInsideACall) {
    Instance in(make<RecordingProcessor>(newRecording()));
    ASSERT_TRUE(in);
    IEditController* ec = in.controller;
    testhost::ComponentHandler handler, next;
    int reentered = 0;
    handler.setHook([&](const testhost::HandlerCall& call) {
        ++reentered;
        if (call.method == HandlerMethod::BeginEdit) {
            // Gives up the controller's stored reference while BeginEdit is still running on this
            // very handler. What remains is the test's reference and the one held for the call,
            // hence at least 2.
            EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
            // The call in progress still holds its reference.
            EXPECT_GE(handler.refCount(), 2u);
        } else if (call.method == HandlerMethod::PerformEdit) {
            // Swaps in the next handler in the middle of PerformEdit; the running call finishes on
            // the old one, and later notifications go to the new one.
            EXPECT_EQ(ec->vtbl->setComponentHandler(ec, next.handler()), kResultOk);
        }
        // Reads and edits from inside the call work too.
        EXPECT_EQ(ec->vtbl->setParamNormalized(ec, kMixID, 0.5), kResultOk);
    });
    // Made before any handler is set, which works because the handler is looked up at the time of
    // each call and not kept here.
    bridge::EditorParameters edit(wrapperOf(in));

    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler.handler()), kResultOk);
    EXPECT_TRUE(edit.BeginEdit(kMixID).ok());
    EXPECT_TRUE(edit.EndEdit(kMixID).ok());  // no handler now: nothing sent
    // The reference held for the BeginEdit call is gone as well, leaving the test's own.
    EXPECT_EQ(handler.refCount(), 1u);

    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler.handler()), kResultOk);
    EXPECT_TRUE(edit.PerformEdit(kMixID, 0.25).ok());
    EXPECT_TRUE(bridge::markEditorDirty(wrapperOf(in)).ok());  // goes to next
    // The hook ran for BeginEdit and PerformEdit. EndEdit found no handler, and SetDirty went to
    // next, which has no hook.
    EXPECT_EQ(reentered, 2);
    EXPECT_EQ(handler.refCount(), 1u);
    EXPECT_EQ(next.refCount(), 2u);
    EXPECT_EQ(next.count(HandlerMethod::SetDirty), 1u);
    EXPECT_FALSE(handler.overReleased() || next.overReleased());
    // The handlers were declared after the instance and are destroyed before it, so next has to be
    // detached while it still exists.
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kResultOk);
}

}  // namespace
}  // namespace componenttest
