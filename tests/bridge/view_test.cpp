// The editor view through its raw tables: created by the controller of an
// instance made by createInstance, driven as a host drives it.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "tessel/bridge/handle_table.h"
#include "tessel/bridge/view_bridge.h"
#include "tessel/vst3/stream.h"
#include "tests/bridge/component_fixture.h"
#include "tests/support/component_handler.h"
#include "tests/support/mac/desktop.h"
#include "tests/support/plug_frame.h"
#include "tests/support/test_editor.h"

namespace tessel::vst3 {
// These two operators live in the namespace of ViewRect because gtest's templates find them there
// by argument-dependent lookup; without this one, EXPECT_EQ on two rects would not compile.
inline bool operator==(const ViewRect& a, const ViewRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Makes a failed comparison readable, for example {5, 6, 305, 206}, where gtest would otherwise
// dump the struct's bytes.
inline std::ostream& operator<<(std::ostream& os, const ViewRect& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace tessel::vst3

namespace componenttest {
namespace {

using namespace std::chrono_literals;
using testhost::EditorRecord;
using testhost::RunLoopMethod;
namespace ecaps = testhost::ecaps;

using EditorProcessor =
    testhost::TestProcessor<caps::Observer, caps::Terminating, caps::ControllerParameters, testhost::caps::Editor>;

// The two ends of the coordinate range. A rect from kMin to kMax is 4294967295 wide, which does
// not fit an int32, so it exercises the overflow checks on width and height.
constexpr int32 kMax = std::numeric_limits<int32>::max();
constexpr int32 kMin = std::numeric_limits<int32>::min();
// The tests only pass this pointer on and compare its number; nothing here reads through it, so it
// need not point at a window.
void* const kParent = reinterpret_cast<void*>(0x1234);

// An instance whose processor makes TestEditor<Caps...> editors; the
// context of the last one made is kept.
template <class... Caps>
struct Rig {
    // The order of these members matters: the initialiser of `in` copies rec and its lambda writes
    // to ed and context, so all three come first and outlive the instance. The lambda captures
    // `this`, so a Rig must stay where it was built.
    std::shared_ptr<Recording> rec = std::make_shared<Recording>();
    std::shared_ptr<EditorRecord> ed = std::make_shared<EditorRecord>();
    // Empty until an editor is made, and replaced by each later one. It is a copy that stays after
    // the view has gone, which lets a test call a context whose view no longer exists.
    std::optional<bridge::EditorContext> context;
    Instance in{make<EditorProcessor>(rec, {}, [this](EditorProcessor& p) {
        p.make = [this](const bridge::EditorContext& c) -> std::unique_ptr<bridge::EditorView> {
            context.emplace(c);
            return std::make_unique<testhost::TestEditor<Caps...>>(ed, c);
        };
    })};

    // Views declared after the rig, or held by a derived rig, are destroyed before this body runs,
    // so the editor calls made during their teardown are covered by the check too.
    ~Rig() { EXPECT_EQ(ed->offMainCalls(), 0); }

    IPlugView* create(const char* name = "editor") { return in.controller->vtbl->createView(in.controller, name); }
    // Keeps the order of the calls. rfind with position 0 can match only at the start of the name,
    // so entries such as IEditController.createView are left out.
    std::vector<std::string> observedViewCalls() const {
        std::vector<std::string> out;
        for (const auto& m : methodsOf(*rec->last))
            if (m.rfind("IPlugView.", 0) == 0) out.push_back(m);
        return out;
    }
};

// A view with the test holding its one reference.
using View = testhost::Ref<IPlugView>;

ViewRect sizeOf(IPlugView* v) {
    // Filled with -1 so that a getSize that reports success without writing the rect shows up as a
    // mismatch.
    ViewRect r{-1, -1, -1, -1};
    EXPECT_EQ(v->vtbl->getSize(v, &r), kResultOk);
    return r;
}

TEST(View, CreateViewMakesOneViewPerCallOrNone) {
    Rig<> rig;
    ASSERT_TRUE(rig.in);
    // A baseline for the checks below: what counts is what the views add and leave behind,
    // whatever the total was before.
    const size_t handles = bridge::handleCount();
    // The name has to match "editor" exactly, so a capital letter, an empty name and null each
    // give no view. The cast is needed because the list must deduce one element type, and a bare
    // nullptr has a different one.
    for (const char* name : {"Editor", "", static_cast<const char*>(nullptr)}) EXPECT_EQ(rig.create(name), nullptr);

    // No editor, or one smaller than 1 × 1: no view, nothing kept.
    rig.rec->last->clearRecords();
    auto* p = static_cast<EditorProcessor*>(rig.rec->last);
    auto factory = std::move(p->make);
    EXPECT_EQ(rig.create(), nullptr);
    // The refused call is still recorded, and the exact list shows that nothing else was recorded
    // since the records were cleared.
    EXPECT_EQ(methodsOf(*rig.rec->last), std::vector<std::string>{"IEditController.createView"});
    p->make = factory;
    // One size fails on its width and the other on its height, so each dimension is checked alone.
    // Here the factory does run, so the editor it made has to be destroyed again, which the alive
    // count below confirms.
    for (auto size : {bridge::EditorSize{0, 10}, bridge::EditorSize{10, -1}}) {
        rig.ed->initial = size;
        EXPECT_EQ(rig.create(), nullptr);
    }
    EXPECT_EQ(rig.ed->alive, 0);
    EXPECT_EQ(bridge::handleCount(), handles);
    EXPECT_EQ(testhost::RefCountOf(rig.in.component), 1u);

    rig.ed->initial = {129, 128};
    View v(rig.create());
    ASSERT_TRUE(v);
    // A new view starts at the origin with the editor's initial size as right and bottom. Width
    // and height differ by one so that swapped axes would be noticed.
    EXPECT_EQ(sizeOf(v.get()), (ViewRect{0, 0, 129, 128}));
    EXPECT_EQ(v->vtbl->getSize(v.get(), nullptr), kInvalidArgument);
    EXPECT_EQ(testhost::RefCountOf(rig.in.component), 2u);  // the view holds the component
    EXPECT_EQ(bridge::handleCount(), handles + 1);
    View second(rig.create());
    EXPECT_NE(second.get(), v.get());
    second.reset();
    v.reset();
    EXPECT_EQ(rig.ed->alive, 0);
    EXPECT_EQ(testhost::RefCountOf(rig.in.component), 1u);
    EXPECT_EQ(bridge::handleCount(), handles);
}

TEST(View, QueryInterfaceAnswersTheScaleFaceOnlyForScalableEditors) {
    Rig<> plain;
    View v(plain.create());
    // Starts as a non-null value, so the check that a refused query clears it can fail.
    void* out = &out;
    EXPECT_EQ(v->vtbl->queryInterface(v.get(), testhost::IidArg(kIPlugViewContentScaleSupportIID), &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(v->vtbl->queryInterface(v.get(), nullptr, &out), kInvalidArgument);
    EXPECT_EQ(v->vtbl->queryInterface(v.get(), testhost::IidArg(kIPlugViewIID), nullptr), kInvalidArgument);
    // Both identifiers lead to the same pointer, and each successful query adds one reference: the
    // count goes from 1 to 2 and is brought back before the next round.
    for (const UID* iid : {&kFUnknownIID, &kIPlugViewIID}) {
        ASSERT_EQ(v->vtbl->queryInterface(v.get(), testhost::IidArg(*iid), &out), kResultOk);
        EXPECT_EQ(out, v.get());
        EXPECT_EQ(testhost::RefCountOf(v.get()), 2u);
        v->vtbl->release(v.get());
    }

    Rig<ecaps::Scalable> scalable;
    View s(scalable.create());
    auto face = testhost::queryRef<IPlugViewContentScaleSupport>(s.get(), kIPlugViewContentScaleSupportIID);
    ASSERT_TRUE(face);
    EXPECT_EQ(testhost::RefCountOf(s.get()), 2u);  // one count for both faces
    // A test for values of zero or less would let NaN and infinity through, so they are listed
    // separately. All four have to be turned away before the editor is asked.
    for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(face->vtbl->setContentScaleFactor(face.get(), bad), kInvalidArgument) << bad;
    EXPECT_EQ(face->vtbl->setContentScaleFactor(face.get(), 2.0f), kResultOk);
    scalable.ed->scaleError = Error("no");
    EXPECT_EQ(face->vtbl->setContentScaleFactor(face.get(), 1.5f), kResultFalse);
    // The two calls are the accepted 2.0 and the 1.5 that the editor itself refused; none of the
    // four bad factors got this far.
    EXPECT_EQ(scalable.ed->count("SetScaleFactor"), 2);
    // Going back from the scale face has to give the original view pointer. The reference this
    // takes can be dropped through the view, since both faces share one count.
    void* back = nullptr;
    ASSERT_EQ(face->vtbl->queryInterface(face.get(), testhost::IidArg(kIPlugViewIID), &back), kResultOk);
    EXPECT_EQ(back, s.get());
    s->vtbl->release(s.get());
}

TEST(View, AttachAndRemoveFollowTheAttachmentStates) {
    Rig<> rig;
    View v(rig.create());
    EXPECT_EQ(v->vtbl->attached(v.get(), nullptr, "NSView"), kInvalidArgument);
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, nullptr), kInvalidArgument);
    EXPECT_EQ(v->vtbl->isPlatformTypeSupported(v.get(), "HWND"), kResultFalse);
    EXPECT_EQ(v->vtbl->isPlatformTypeSupported(v.get(), nullptr), kResultFalse);
    EXPECT_EQ(v->vtbl->isPlatformTypeSupported(v.get(), "NSView"), kResultTrue);
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, "HWND"), kResultFalse);
    // Null arguments and the unsupported platform type are settled by the view alone, so the
    // editor has seen no attach yet.
    EXPECT_EQ(rig.ed->count("Attach"), 0);

    // Removed without attach: refused, yet observed.
    EXPECT_EQ(v->vtbl->removed(v.get()), kResultFalse);
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk);
    EXPECT_EQ(rig.ed->calls.back().parent, 0x1234u);
    EXPECT_EQ(rig.ed->calls.back().platform, "NSView");
    // A second attach while attached is refused without asking the editor, which is why its Attach
    // count stays at 1.
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultFalse);
    EXPECT_EQ(rig.ed->count("Attach"), 1);
    EXPECT_EQ(v->vtbl->removed(v.get()), kResultOk);
    EXPECT_EQ(v->vtbl->removed(v.get()), kResultFalse);
    EXPECT_EQ(rig.ed->count("Remove"), 1);

    // A failed attach leaves the view detached; it can be attached later.
    rig.ed->attachError = Error("no parent");
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, "X11EmbedWindowID"), kResultFalse);
    rig.ed->attachError.reset();
    EXPECT_EQ(v->vtbl->attached(v.get(), kParent, "X11EmbedWindowID"), kResultOk);
    // The eight entries are, in order, the refused HWND attach, the early removed, the good
    // attach, its repeat, the two removed calls, the failed attach and the retry. The two attaches
    // with a null argument do not appear, so those are rejected before the observer is told.
    EXPECT_EQ(rig.observedViewCalls(),
              (std::vector<std::string>{"IPlugView.attached", "IPlugView.removed", "IPlugView.attached",
                                        "IPlugView.attached", "IPlugView.removed", "IPlugView.removed",
                                        "IPlugView.attached", "IPlugView.attached"}));
}

TEST(View, OnSizeChecksTheRectAndKeepsItExactly) {
    Rig<> rig;
    View v(rig.create());
    struct Case {
        ViewRect rect;
        tresult want;
    };
    // The first rect has width 10 - 10 = 0, the second a negative height, and the next two have a
    // width or height of 4294967295, which a plain int32 subtraction would overflow. Only the last
    // is usable, at 300 by 200.
    const Case cases[] = {
        {{10, 10, 10, 300}, kInvalidArgument},
        {{0, 0, 100, -5}, kInvalidArgument},
        {{kMin, 0, kMax, 10}, kInvalidArgument},
        {{0, kMin, 10, kMax}, kInvalidArgument},
        {{5, 6, 305, 206}, kResultOk},
    };
    for (const Case& c : cases) {
        ViewRect r = c.rect;
        EXPECT_EQ(v->vtbl->onSize(v.get(), &r), c.want) << c.rect.left << "," << c.rect.top;
    }
    EXPECT_EQ(v->vtbl->onSize(v.get(), nullptr), kInvalidArgument);
    // The one resize belongs to the valid rect; the four bad ones and the null never reached the
    // editor.
    EXPECT_EQ(rig.ed->count("Resize"), 1);
    EXPECT_EQ(rig.ed->calls.back().size, (bridge::EditorSize{300, 200}));
    // The editor is told only the size, but the host gets its rect back with the offset 5, 6
    // intact.
    EXPECT_EQ(sizeOf(v.get()), (ViewRect{5, 6, 305, 206}));

    rig.ed->resizeError = Error("fixed size");
    ViewRect refused{0, 0, 50, 50};
    EXPECT_EQ(v->vtbl->onSize(v.get(), &refused), kResultFalse);
    // An editor that refuses a size leaves the view with the last accepted rect, so getSize never
    // reports the refused 50 by 50.
    EXPECT_EQ(sizeOf(v.get()), (ViewRect{5, 6, 305, 206}));
}

TEST(View, KeysWheelAndFocusReachAnAttachedEditorWithInput) {
    Rig<ecaps::Input> rig;
    View v(rig.create());
    // Elements of a braced list are evaluated left to right, so the calls run as wheel, key down,
    // key up, focus. The search for the key records below depends on that order.
    auto all = [&] {
        return std::vector<tresult>{v->vtbl->onWheel(v.get(), 1.5f), v->vtbl->onKeyDown(v.get(), u'a', 65, 4),
                                    v->vtbl->onKeyUp(v.get(), u'a', 65, 4), v->vtbl->onFocus(v.get(), 1)};
    };
    EXPECT_EQ(all(), (std::vector<tresult>{kResultFalse, kResultFalse, kResultFalse, kResultFalse}));
    // None of the four calls made before the attach reached the editor: its record is empty or
    // still ends with the size query made at creation.
    EXPECT_TRUE(rig.ed->calls.empty() || rig.ed->methods().back() == "InitialSize");
    ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk);
    EXPECT_EQ(all(), (std::vector<tresult>{kResultTrue, kResultTrue, kResultTrue, kResultOk}));
    rig.ed->handles = false;
    // An editor that handles nothing turns the wheel and key answers to false, but focus still
    // answers kResultOk because it does not report whether the input was used.
    EXPECT_EQ(all(), (std::vector<tresult>{kResultFalse, kResultFalse, kResultFalse, kResultOk}));
    const auto& calls = rig.ed->calls;
    // Finds the first key record, which is the key down of the first attached round. The record
    // after it is the matching key up, told apart only by its flag.
    const auto keyDown = std::find_if(calls.begin(), calls.end(), [](auto& c) { return c.method == "OnKey"; });
    ASSERT_NE(keyDown, calls.end());
    EXPECT_EQ(keyDown->key, (bridge::EditorKey{u'a', 65, 4}));
    EXPECT_TRUE(keyDown->flag);
    EXPECT_FALSE(std::next(keyDown)->flag);
    // Two rounds ran while attached, hence two; the round before the attach added nothing.
    EXPECT_EQ(rig.ed->count("OnWheel"), 2);
    EXPECT_EQ(rig.ed->count("OnFocus"), 2);

    Rig<> without;
    View w(without.create());
    ASSERT_EQ(w->vtbl->attached(w.get(), kParent, "NSView"), kResultOk);
    EXPECT_EQ(w->vtbl->onFocus(w.get(), 1), kResultFalse);
    EXPECT_EQ(w->vtbl->onWheel(w.get(), 1), kResultFalse);
}

TEST(View, SizeConstraintsComeFromAResizableEditor) {
    Rig<> fixed;
    View f(fixed.create());
    ViewRect r{0, 0, 300, 300};
    EXPECT_EQ(f->vtbl->canResize(f.get()), kResultFalse);
    EXPECT_EQ(f->vtbl->checkSizeConstraint(f.get(), &r), kResultFalse);

    Rig<ecaps::Resizable> rig;
    // Raises the width to at least 100 and the height to at least 50, but answers height 0 for
    // anything taller than 1000, to stand for an editor that returns an unusable size.
    rig.ed->constrain = [](bridge::EditorSize s) {
        return bridge::EditorSize{std::max(s.Width, 100), s.Height > 1000 ? 0 : std::max(s.Height, 50)};
    };
    View v(rig.create());
    EXPECT_EQ(v->vtbl->canResize(v.get()), kResultTrue);
    struct Case {
        ViewRect in;
        tresult want;
        ViewRect out;
    };
    // The first rect is 20 by 20, is raised to 100 by 50 and keeps its corner: 10 + 100 = 110 and
    // 20 + 50 = 70. In the third the width 50 becomes 100, so right would be kMax + 50. A rect
    // that is not accepted must come back unchanged, which the last column checks.
    const Case cases[] = {
        {{10, 20, 30, 40}, kResultOk, {10, 20, 110, 70}},
        {{0, 0, 500, 2000}, kResultFalse, {0, 0, 500, 2000}},  // constrained to nothing
        {{kMax - 50, 0, kMax, 60}, kResultFalse, {kMax - 50, 0, kMax, 60}},  // would pass the largest coordinate
        {{kMin, 0, kMax, 10}, kInvalidArgument, {kMin, 0, kMax, 10}},
    };
    for (const Case& c : cases) {
        ViewRect x = c.in;
        EXPECT_EQ(v->vtbl->checkSizeConstraint(v.get(), &x), c.want) << c.in.left;
        EXPECT_EQ(x, c.out) << c.in.left;
    }
    EXPECT_EQ(v->vtbl->checkSizeConstraint(v.get(), nullptr), kInvalidArgument);
}

TEST(View, SetFrameKeepsOneReference) {
    Rig<> rig;
    testhost::PlugFrame a, b;
    {
        View v(rig.create());
        EXPECT_EQ(v->vtbl->setFrame(v.get(), a.iface()), kResultOk);
        EXPECT_EQ(v->vtbl->setFrame(v.get(), a.iface()), kResultOk);
        // One reference is the test's own and one is the view's. A view that added a reference on
        // each setFrame without dropping the old one would show 3 here.
        EXPECT_EQ(a.refCount(), 2u);
        EXPECT_EQ(v->vtbl->setFrame(v.get(), b.iface()), kResultOk);
        EXPECT_EQ(a.refCount(), 1u);
        EXPECT_EQ(b.refCount(), 2u);
        EXPECT_EQ(v->vtbl->setFrame(v.get(), nullptr), kResultOk);
        EXPECT_EQ(b.refCount(), 1u);
        EXPECT_EQ(v->vtbl->setFrame(v.get(), b.iface()), kResultOk);
    }
    // The view was released with b still set, so its teardown has to give the frame back without a
    // setFrame(nullptr) from the host.
    EXPECT_EQ(b.refCount(), 1u);
    EXPECT_FALSE(a.overReleased() || b.overReleased());
}

TEST(View, TheViewKeepsItsComponentAndRemovesItsEditorWhenReleased) {
    Rig<> rig;
    View v(rig.create());
    ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk);
    rig.in.releaseLast();
    EXPECT_EQ(rig.rec->alive, 1);  // the view still holds it
    EXPECT_EQ(rig.rec->terminates, 0);
    v.reset();
    EXPECT_EQ(rig.rec->alive, 0);
    EXPECT_EQ(rig.rec->terminates, 1);
    const auto m = rig.ed->methods();
    ASSERT_GE(m.size(), 2u);
    // The host never called removed, so the release has to do it: the editor is first detached
    // from its parent and only then destroyed.
    EXPECT_EQ(std::vector<std::string>(m.end() - 2, m.end()), (std::vector<std::string>{"Remove", "~"}));
}

TEST(View, RequestResizeAsksTheHostsFrame) {
    Rig<> rig;
    View v(rig.create());
    ASSERT_TRUE(rig.context);
    const bridge::EditorContext ctx = *rig.context;
    // With no frame set, the request fails with the same text as a host that answers kResultFalse,
    // whose number is 1.
    EXPECT_EQ(ctx.RequestResize({300, 200}).message(), "host resizeView returned 1");

    ViewRect at{5, 6, 205, 106};
    ASSERT_EQ(v->vtbl->onSize(v.get(), &at), kResultOk);
    testhost::PlugFrame frame;
    v->vtbl->setFrame(v.get(), frame.iface());
    // Acts as a host that calls onSize from inside resizeView, so the view is entered again while
    // its request is still running. The copy is needed because onSize takes a pointer to a rect
    // that is not const.
    frame.setResizeHook([&](IPlugView* view, const ViewRect& r) {
        ViewRect copy = r;
        EXPECT_EQ(testhost::RefCountOf(view), 2u);  // the request holds one
        view->vtbl->onSize(view, &copy);
    });
    ASSERT_TRUE(ctx.RequestResize({300, 200}).ok());
    ASSERT_EQ(frame.resizes().size(), 1u);
    EXPECT_EQ(frame.resizes()[0].view, v.get());
    // The request names only a size; the view adds it to its current corner, so 5 + 300 = 305 and
    // 6 + 200 = 206.
    EXPECT_EQ(frame.resizes()[0].rect, (ViewRect{5, 6, 305, 206}));
    EXPECT_EQ(sizeOf(v.get()), (ViewRect{5, 6, 305, 206}));

    frame.setResizeHook(nullptr);
    frame.setResizeResult(kInvalidArgument);
    EXPECT_EQ(ctx.RequestResize({10, 10}).message(), "host resizeView returned 2");
    // The last size is positive, but the view's left edge is at 5, so its right edge would be 5 +
    // kMax and overflow.
    for (bridge::EditorSize bad : {bridge::EditorSize{0, 10}, bridge::EditorSize{10, -1}, bridge::EditorSize{kMax, 10}})
        EXPECT_TRUE(is(ctx.RequestResize(bad), vst3::ErrInvalidArgument)) << bad.Width;
    // Only the 300 by 200 and the 10 by 10 requests reached the host; the three bad sizes were
    // stopped before the frame was called.
    EXPECT_EQ(frame.resizes().size(), 2u);
    EXPECT_EQ(frame.refCount(), 2u);
    EXPECT_EQ(testhost::RefCountOf(v.get()), 1u);

    // A host that lets go of the view while it resizes.
    frame.setResizeResult(kResultOk);
    // This drops the test's only reference in the middle of the request. The reference held by the
    // request keeps the view alive until the call returns, and the view, its editor and its hold
    // on the frame go after that.
    frame.setResizeHook([&](IPlugView*, const ViewRect&) { v.reset(); });
    EXPECT_TRUE(ctx.RequestResize({20, 20}).ok());
    EXPECT_EQ(rig.ed->alive, 0);
    EXPECT_EQ(frame.refCount(), 1u);
    // The context copy has now outlived its view, and its calls have to answer with an error
    // instead of reaching for the view.
    EXPECT_TRUE(is(ctx.RequestResize({20, 20}), vst3::ErrNotImplemented));
    EXPECT_TRUE(is(ctx.StartTimer(10ms, [] {}).error(), vst3::ErrNotImplemented));
}

TEST(View, MarkDirtyGoesToTheHostsSecondHandler) {
    Rig<> rig;
    View v(rig.create());
    const bridge::EditorContext ctx = *rig.context;
    EXPECT_TRUE(is(ctx.MarkDirty(), vst3::ErrNotImplemented));
    testhost::ComponentHandler handler;
    rig.in.controller->vtbl->setComponentHandler(rig.in.controller, handler.handler());
    EXPECT_TRUE(ctx.MarkDirty().ok());
    ASSERT_EQ(handler.callsOf(testhost::HandlerMethod::SetDirty).size(), 1u);
    EXPECT_TRUE(handler.callsOf(testhost::HandlerMethod::SetDirty)[0].state);
    // The handler was declared after the rig and is destroyed before it, so the controller must
    // let go of it while it still exists.
    rig.in.controller->vtbl->setComponentHandler(rig.in.controller, nullptr);
}

// Timers on the host's run loop.
struct TimerRig : Rig<> {
    // Declared before the view, so that the view is destroyed first and can give back its frame
    // and run loop while both still exist. The argument gives the frame a run loop.
    testhost::PlugFrame frame{true};
    View view;
    int ticks = 0;
    std::vector<bridge::StopTimer> stops;
    // Deliberately not a whole number of milliseconds, to show the rounding. It is read when the
    // editor is attached, so a test can change it after the rig is built.
    std::chrono::nanoseconds interval = 1500us;

    TimerRig() {
        ed->onAttach = [this](const bridge::EditorContext& c) {
            auto stop = c.StartTimer(interval, [this] { ++ticks; });
            EXPECT_TRUE(stop.ok()) << stop.error().message();
            if (stop.ok()) stops.push_back(*stop);
        };
        view = View(create());
        view->vtbl->setFrame(view.get(), frame.iface());
    }
    tresult attach() { return view->vtbl->attached(view.get(), kParent, "NSView"); }
};

TEST(ViewTimer, RunsOnTheHostsRunLoopInWholeMilliseconds) {
    TimerRig rig;
    // The frame and its run loop are already set at this point, so the refusal comes from the view
    // not being attached.
    EXPECT_TRUE(is(rig.context->StartTimer(10ms, [] {}).error(), vst3::ErrNotImplemented));  // not attached
    ASSERT_EQ(rig.attach(), kResultOk);
    testhost::RunLoop& loop = *rig.frame.runLoop();
    ASSERT_EQ(loop.timers().size(), 1u);
    // 1500 microseconds are 1.5 milliseconds, which is rounded up to 2; the run loop counts in
    // whole milliseconds.
    EXPECT_EQ(loop.timers()[0].interval, 2u);
    EXPECT_EQ(loop.fire(), 1);
    EXPECT_EQ(rig.ticks, 1);
    EXPECT_TRUE(is(rig.context->StartTimer(0ns, [] {}).error(), vst3::ErrInvalidArgument));
    EXPECT_TRUE(is(rig.context->StartTimer(1ms, nullptr).error(), vst3::ErrInvalidArgument));

    // The handler answers as a timer handler.
    auto* handler = loop.timers()[0].handler;
    void* out = nullptr;
    EXPECT_EQ(handler->vtbl->queryInterface(handler, testhost::IidArg(kITimerHandlerIID), &out), kResultOk);
    EXPECT_EQ(out, handler);
    handler->vtbl->release(handler);
    EXPECT_EQ(handler->vtbl->queryInterface(handler, testhost::IidArg(kIPlugViewIID), &out), kNoInterface);
    EXPECT_EQ(handler->vtbl->queryInterface(handler, nullptr, &out), kInvalidArgument);

    // Stopped twice, unregistered once; later fires find nothing.
    rig.stops[0]();
    rig.stops[0]();
    EXPECT_EQ(loop.timerCount(), 0u);
    int unregisters = 0;
    for (const auto& c : loop.calls()) unregisters += c.method == RunLoopMethod::UnregisterTimer;
    EXPECT_EQ(unregisters, 1);
    // The handler held a reference on the run loop while registered, and stopping the timer has to
    // return it.
    EXPECT_EQ(loop.refCount(), 1u);
    EXPECT_FALSE(loop.overReleased());
}

TEST(ViewTimer, RemovedStopsEveryTimer) {
    TimerRig rig;
    ASSERT_EQ(rig.attach(), kResultOk);
    testhost::RunLoop& loop = *rig.frame.runLoop();
    const std::vector<testhost::TimerRegistration> registered = loop.timers();
    ASSERT_EQ(rig.view->vtbl->removed(rig.view.get()), kResultOk);
    EXPECT_EQ(loop.timerCount(), 0u);
    // A host that still calls the old handler gets nothing run.
    EXPECT_EQ(rig.ticks, 0);
    // The stop function belongs to the first attachment and its timer has already been
    // unregistered, so calling it must not release the run loop a second time.
    rig.stops[0]();  // after removed: does nothing
    EXPECT_EQ(loop.refCount(), 1u);
    // Attached again: a new timer.
    ASSERT_EQ(rig.attach(), kResultOk);
    EXPECT_EQ(loop.timerCount(), 1u);
    // Releasing the view while attached has to stop the new timer as removed does.
    rig.view.reset();
    EXPECT_EQ(loop.timerCount(), 0u);
    EXPECT_EQ(loop.refCount(), 1u);
    (void)registered;
}

TEST(ViewTimer, AFailedAttachStopsTheTimersItStarted) {
    TimerRig rig;
    rig.ed->attachError = Error("cannot open");
    EXPECT_EQ(rig.attach(), kResultFalse);
    EXPECT_EQ(rig.frame.runLoop()->timerCount(), 0u);
    EXPECT_EQ(rig.frame.runLoop()->refCount(), 1u);
    // Shows that the timer really was started before the attach failed; without this, the zero
    // timer count above would prove nothing.
    ASSERT_EQ(rig.stops.size(), 1u);
}

// An editor whose Attach throws is contained like any failure: no timer is
// left running and the view is not stuck half attached.
TEST(ViewTimer, AnAttachThatThrowsLeavesNoTimerAndCanBeTriedAgain) {
    TimerRig rig;
    auto start = rig.ed->onAttach;
    // Runs the usual callback first, so that a timer is already registered when the exception
    // leaves Attach. The view has to turn the exception into kResultFalse, since the caller is on
    // the far side of a raw function table.
    rig.ed->onAttach = [&](const bridge::EditorContext& c) {
        start(c);
        throw std::runtime_error("attach broke");
    };
    EXPECT_EQ(rig.attach(), kResultFalse);
    EXPECT_EQ(rig.frame.runLoop()->timerCount(), 0u);
    EXPECT_EQ(rig.frame.runLoop()->refCount(), 1u);
    rig.ed->onAttach = start;
    EXPECT_EQ(rig.attach(), kResultOk);
    EXPECT_EQ(rig.frame.runLoop()->timerCount(), 1u);
}

TEST(ViewTimer, TheLongestIntervalSaturates) {
    EXPECT_EQ(bridge::timerIntervalOf(2), 2ms);
    // The largest millisecond count that still fits: times 1000000 it gives 9223372036854000000,
    // below the limit of 9223372036854775807. One more millisecond passes the limit, so the next
    // line expects the maximum.
    EXPECT_EQ(bridge::timerIntervalOf(9223372036854ull), std::chrono::nanoseconds(9223372036854000000ll));
    EXPECT_EQ(bridge::timerIntervalOf(9223372036855ull), std::chrono::nanoseconds::max());
    EXPECT_EQ(bridge::timerIntervalOf(std::numeric_limits<uint64_t>::max()), std::chrono::nanoseconds::max());

    TimerRig rig;
    rig.interval = std::chrono::nanoseconds::max();
    ASSERT_EQ(rig.attach(), kResultOk);
    // The maximum is 9223372036854.775807 milliseconds, rounded up to ...855. Rounding up by first
    // adding to the nanosecond count would overflow here.
    EXPECT_EQ(rig.frame.runLoop()->timers()[0].interval, 9223372036855u);
}

// Descriptors watched through the host's run loop.
struct WatchRig : Rig<> {
    testhost::PlugFrame frame{true};
    View view;
    int ready = 0;
    // Only a number to the test: no descriptor is opened, and the test run loop is told by hand
    // when to report it as set.
    int fd = 7;
    std::vector<bridge::StopWatching> stops;
    Status failed;

    WatchRig() {
        ed->onAttach = [this](const bridge::EditorContext& c) {
            // A refused watch is kept in `failed` rather than reported as a test failure, because
            // some tests expect the refusal.
            auto stop = c.WatchFD(fd, [this] { ++ready; });
            if (stop.ok()) {
                stops.push_back(*stop);
            } else {
                failed = stop.error();
            }
        };
        view = View(create());
        view->vtbl->setFrame(view.get(), frame.iface());
    }
    tresult attach() { return view->vtbl->attached(view.get(), kParent, "X11EmbedWindowID"); }
    testhost::RunLoop& loop() { return *frame.runLoop(); }
    int calls(RunLoopMethod m) {
        int n = 0;
        for (const auto& c : loop().calls()) n += c.method == m;
        return n;
    }
};

TEST(ViewWatch, RunsTheCallbackWhenTheHostSaysTheDescriptorIsSet) {
    WatchRig rig;
    ASSERT_EQ(rig.attach(), kResultOk);
    ASSERT_EQ(rig.loop().eventHandlerCount(), 1u);
    // A copy of the record, since later calls add to the run loop's list while the handler pointer
    // is still needed below.
    const auto registered = rig.loop().calls().back();
    EXPECT_EQ(registered.method, RunLoopMethod::RegisterEventHandler);
    EXPECT_EQ(registered.fd, 7);
    EXPECT_EQ(rig.loop().fireEventHandlers(), 1);
    // A watch is not used up by its first event: the second firing runs the callback again, which
    // gives the count of 2.
    EXPECT_EQ(rig.loop().fireEventHandlers(), 1);
    EXPECT_EQ(rig.ready, 2);
    EXPECT_EQ(rig.loop().refCount(), 2u);  // the handler's own reference

    // It answers as an event handler, and as nothing else.
    auto* handler = static_cast<IEventHandler*>(registered.handler);
    void* out = nullptr;
    for (const UID* iid : {&kIEventHandlerIID, &kFUnknownIID}) {
        ASSERT_EQ(handler->vtbl->queryInterface(handler, testhost::IidArg(*iid), &out), kResultOk);
        EXPECT_EQ(out, handler);
        handler->vtbl->release(handler);
    }
    EXPECT_EQ(handler->vtbl->queryInterface(handler, testhost::IidArg(kITimerHandlerIID), &out), kNoInterface);
    EXPECT_EQ(handler->vtbl->queryInterface(handler, nullptr, &out), kInvalidArgument);

    // A host that still holds the handler after the stop gets nothing run;
    // the stop unregisters once however often it is called.
    handler->vtbl->addRef(handler);
    rig.stops[0]();
    rig.stops[0]();
    handler->vtbl->onFDIsSet(handler, 7);
    // Zero means that this was the last reference, so neither the view nor the run loop kept one
    // after the stop.
    EXPECT_EQ(handler->vtbl->release(handler), 0u);
    EXPECT_EQ(rig.ready, 2);
    EXPECT_EQ(rig.loop().eventHandlerCount(), 0u);
    EXPECT_EQ(rig.calls(RunLoopMethod::UnregisterEventHandler), 1);
    EXPECT_EQ(rig.loop().refCount(), 1u);
    EXPECT_FALSE(rig.loop().overReleased());
}

// Hosts drop the frame before they call removed: the handler still
// unregisters from the run loop it was registered with.
TEST(ViewWatch, RemovedAfterTheFrameIsGoneStillUnregisters) {
    WatchRig rig;
    ASSERT_EQ(rig.attach(), kResultOk);
    ASSERT_EQ(rig.view->vtbl->setFrame(rig.view.get(), nullptr), kResultOk);
    EXPECT_EQ(rig.frame.refCount(), 1u);
    // The view has dropped the frame, but the handler's own reference keeps the run loop, so the
    // later unregister still has something to call.
    EXPECT_EQ(rig.loop().refCount(), 2u);
    ASSERT_EQ(rig.view->vtbl->removed(rig.view.get()), kResultOk);
    EXPECT_EQ(rig.loop().eventHandlerCount(), 0u);
    EXPECT_EQ(rig.calls(RunLoopMethod::UnregisterEventHandler), 1);
    EXPECT_EQ(rig.loop().refCount(), 1u);
    rig.stops[0]();  // after removed: does nothing
    EXPECT_EQ(rig.calls(RunLoopMethod::UnregisterEventHandler), 1);

    // Attached again with a frame, then released while attached.
    rig.view->vtbl->setFrame(rig.view.get(), rig.frame.iface());
    ASSERT_EQ(rig.attach(), kResultOk);
    EXPECT_EQ(rig.loop().eventHandlerCount(), 1u);
    rig.view.reset();
    EXPECT_EQ(rig.loop().eventHandlerCount(), 0u);
    EXPECT_EQ(rig.loop().refCount(), 1u);
    EXPECT_EQ(rig.frame.refCount(), 1u);
}

TEST(ViewWatch, AFailedAttachStopsTheWatchesItStarted) {
    WatchRig rig;
    rig.ed->attachError = Error("no display");
    EXPECT_EQ(rig.attach(), kResultFalse);
    // The stop function was handed out, so the watch had been registered before the attach failed
    // and the zero count below means it was undone.
    EXPECT_EQ(rig.stops.size(), 1u);
    EXPECT_EQ(rig.loop().eventHandlerCount(), 0u);
    EXPECT_EQ(rig.loop().refCount(), 1u);
}

TEST(ViewWatch, FailsWithoutARunLoopThatTakesTheDescriptor) {
    struct Case {
        const char* name;
        bool frame;
        bool withLoop;
        bool refuse;
        int fd;
        const Error* kind;
        const char* text;
    };
    // `text` is matched as a part of the message. `kind` is null where the host itself refuses,
    // and then only the message is checked.
    const Case cases[] = {
        {"no frame", false, false, false, 7, &vst3::ErrNotImplemented, "watch fd 7: the host's frame offers no IRunLoop"},
        {"frame without run loop", true, false, false, 7, &vst3::ErrNotImplemented, "offers no IRunLoop"},
        {"run loop refuses", true, true, true, 7, nullptr, "host registerEventHandler returned 1"},
        {"negative descriptor", true, true, false, -1, &vst3::ErrInvalidArgument, "watch fd -1"},
    };
    for (const Case& c : cases) {
        Rig<> rig;
        testhost::PlugFrame frame(c.withLoop);
        if (c.refuse) frame.runLoop()->setResult(RunLoopMethod::RegisterEventHandler, kResultFalse);
        Status failed;
        rig.ed->onAttach = [&](const bridge::EditorContext& ctx) { failed = ctx.WatchFD(c.fd, [] {}).status(); };
        View v(rig.create());
        if (c.frame) v->vtbl->setFrame(v.get(), frame.iface());
        // A failed watch does not fail the attach: the error goes to the editor's callback, which
        // here only stores it.
        ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "X11EmbedWindowID"), kResultOk) << c.name;
        ASSERT_FALSE(failed.ok()) << c.name;
        if (c.kind != nullptr) {
            EXPECT_TRUE(is(failed, *c.kind)) << c.name << ": " << failed.message();
        }
        EXPECT_NE(failed.message().find(c.text), std::string::npos) << c.name << ": " << failed.message();
        if (c.withLoop) {
            EXPECT_EQ(frame.runLoop()->eventHandlerCount(), 0u) << c.name;
            EXPECT_EQ(frame.runLoop()->refCount(), 1u) << c.name;
        }
        v.reset();
        EXPECT_EQ(frame.refCount(), 1u) << c.name;
    }

    // No callback, or not attached.
    WatchRig rig;
    EXPECT_TRUE(is(rig.context->WatchFD(3, [] {}).error(), vst3::ErrNotImplemented));
    rig.ed->onAttach = [&](const bridge::EditorContext& ctx) { rig.failed = ctx.WatchFD(3, nullptr).status(); };
    ASSERT_EQ(rig.attach(), kResultOk);
    EXPECT_TRUE(is(rig.failed, vst3::ErrInvalidArgument));
    // Neither the call before the attach nor the one with no callback reached the run loop,
    // although the frame offers one.
    EXPECT_EQ(rig.loop().calls().size(), 0u);
}

// Without a run loop from the host, timers run on the UI timer.
class ViewUITimer : public ::testing::Test {
protected:
    // Declared before `use`, which is built from it, so that it is also destroyed after it.
    // TearDown runs once the test body's own views are gone, so problems caused by their release
    // are included.
    testhost::mac::Desktop desktop;
    ui::mac::ScopedServices use{desktop};
    void TearDown() override { EXPECT_EQ(desktop.problems(), std::vector<std::string>{}); }
};

TEST_F(ViewUITimer, FallsBackToTheUITimer) {
    struct Case {
        const char* name;
        bool frame;
        bool withLoop;
        bool refuse;
    };
    for (const Case& c : {Case{"no frame", false, false, false}, Case{"frame without run loop", true, false, false},
                          Case{"run loop refuses", true, true, true}}) {
        Rig<> rig;
        testhost::PlugFrame frame(c.withLoop);
        if (c.refuse) frame.runLoop()->setResult(RunLoopMethod::RegisterTimer, kResultFalse);
        int ticks = 0;
        std::vector<bridge::StopTimer> stops;
        rig.ed->onAttach = [&](const bridge::EditorContext& ctx) { stops.push_back(*ctx.StartTimer(1500us, [&] { ++ticks; })); };
        View v(rig.create());
        if (c.frame) v->vtbl->setFrame(v.get(), frame.iface());
        ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk) << c.name;
        // The interval is rounded up as on the host's run loop, from 1500 microseconds to 2
        // milliseconds, and given in seconds. The list holds a single entry in every round, so the
        // timer of the round before is no longer in it.
        EXPECT_EQ(desktop.timerIntervals(), std::vector<double>{0.002}) << c.name;
        desktop.advance(4ms);
        // Advancing by 4 milliseconds covers two intervals of 2.
        EXPECT_EQ(ticks, 2) << c.name;
        ASSERT_EQ(v->vtbl->removed(v.get()), kResultOk);
        desktop.advance(10ms);
        // After removed, another 10 milliseconds would have added five ticks had the timer still
        // been running.
        EXPECT_EQ(ticks, 2) << c.name;
        EXPECT_EQ(desktop.runningTimers(), 0u);
        stops[0]();
        if (c.withLoop) {
            EXPECT_EQ(frame.runLoop()->timerCount(), 0u);
            EXPECT_EQ(frame.runLoop()->refCount(), 1u) << c.name;
        }
        v.reset();
        EXPECT_EQ(frame.refCount(), 1u);
    }
}

TEST_F(ViewUITimer, TheLongestIntervalSaturates) {
    Rig<> rig;
    rig.ed->onAttach = [&](const bridge::EditorContext& ctx) {
        EXPECT_TRUE(ctx.StartTimer(std::chrono::nanoseconds::max(), [] {}).ok());
    };
    View v(rig.create());
    ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk);
    ASSERT_EQ(desktop.timerIntervals().size(), 1u);
    // The longest interval reaches the UI timer as its exact value in seconds; rounded up to whole
    // milliseconds it would be 9223372036.855.
    EXPECT_DOUBLE_EQ(desktop.timerIntervals()[0], 9223372036.854775807);
}

// On this machine the process's own services have no CoreFoundation.
TEST(ViewTimerWithoutMac, AUITimerThatCannotStartIsNotImplemented) {
    // A plain TEST without the fixture, so no test desktop is in place and the timer request meets
    // the process's own services.
    Rig<> rig;
    Status failed;
    rig.ed->onAttach = [&](const bridge::EditorContext& ctx) { failed = ctx.StartTimer(30ms, [] {}).status(); };
    View v(rig.create());
    ASSERT_EQ(v->vtbl->attached(v.get(), kParent, "NSView"), kResultOk);
#ifndef __APPLE__
    // Checked only off Apple platforms, because CoreFoundation exists there and the timer may well
    // start.
    EXPECT_TRUE(is(failed, vst3::ErrNotImplemented));
    EXPECT_NE(failed.message().find("CoreFoundation"), std::string::npos) << failed.message();
#endif
}

}  // namespace
}  // namespace componenttest
