/*
 * Runs the pitch editor inside a host's view: it opens a panel, redraws it when the shown value
 * changes and passes pointer events to the core, which turns them into edits. Attach builds an
 * attachment with its own images and makes it the active one; ticks and pointer events then reach
 * draw and pointer, which ignore an attachment that is no longer active. Calls into the core, the
 * surface or the host may re-enter this class, so active is checked again after them and the state
 * is changed before them.
 */
#include "plugins/tonewarp/editor/pitch_cocoa.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "plugins/tonewarp/editor/bridge_parameter_edits.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/editor_image.h"
#include "tessel/bridge/editor_host_loop.h"
#include "tessel/ui/native/event.h"

namespace tonewarp {

namespace {

using tessel::bridge::EditorContext;
using tessel::bridge::EditorSize;
using namespace tessel::ui::orrinpanel;

// Codes kept in the attachment's button field, where 0 means no drag, so neither may be 0.
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

}  // namespace

pitchCocoaSeams viewSeams(std::shared_ptr<const PitchSource> source, const EditorContext& context) {
    pitchCocoaSeams s;
    s.source = std::move(source);
    s.edits = std::make_shared<bridgeParameterEdits>(context.Parameters);
    s.loop = tessel::bridge::HostLoopOf(context);
    // The context is captured by value, so the function does not depend on the caller's reference
    // staying valid.
    s.keepView = [context] { return context.KeepAlive(); };
    return s;
}

// core is built from the objects that seams holds, so seams must stay declared before core in the
// class.
pitchCocoa::pitchCocoa(pitchCocoaSeams s) : seams(std::move(s)), core(*seams.source, *seams.edits) {}

pitchCocoa::~pitchCocoa() { Remove(); }

const pitchPanelPlatform* pitchCocoa::platformNamed(tessel::bridge::EditorPlatform platform) const {
    auto it = std::find_if(seams.platforms.begin(), seams.platforms.end(),
                           [&](const pitchPanelPlatform& p) { return p.name == platform; });
    return it == seams.platforms.end() ? nullptr : &*it;
}

bool pitchCocoa::SupportsPlatform(tessel::bridge::EditorPlatform platform) { return platformNamed(platform) != nullptr; }

EditorSize pitchCocoa::InitialSize() { return {pitchCocoaSize.Width, pitchCocoaSize.Height}; }

tessel::Status pitchCocoa::Attach(tessel::bridge::EditorPlatform platform, uintptr_t parent) {
    const pitchPanelPlatform* where = platformNamed(platform);
    if (where == nullptr || parent == 0 || active) return ErrInvalidAttachment;

    auto a = std::make_shared<pitchCocoaAttachment>();
    a->background = makeBackground(seams.seed());
    a->pixels.assign(a->background.size(), 0);
    // Until active is set below, a tick or event that arrives early finds its attachment inactive
    // and does nothing.
    auto panel = openPitchPanel(*where, parent, pitchCocoaSize, kPollInterval, tickFor(a), pointerFor(a), seams.loop);
    if (!panel.ok()) return panel.error();
    a->panel = std::move(*panel);
    core.resetPresentation();
    // Must precede draw, which returns at once for an attachment that is not active.
    active = a;

    CocoaWindow& window = *a->panel.window;
    window.SetKeys([](uint16_t, bool, bool) { return false; });
    if (auto* surface = window.Surface(); surface != nullptr && !surface->closed())
        surface->setInput(tessel::ui::native::InputHover | tessel::ui::native::InputKeyboard);
    draw(*a);
    return tessel::OK();
}

void pitchCocoa::Remove() {
    if (!active) return;
    // active is emptied before the panel closes, so a callback during closing, or a nested Remove,
    // finds nothing to work on. The local pointer keeps the attachment alive until the end.
    const std::shared_ptr<pitchCocoaAttachment> a = std::exchange(active, nullptr);
    a->panel.Close();
    core.cancelEdit();
}

tessel::Status pitchCocoa::Resize(EditorSize size) {
    if (size != InitialSize()) return ErrFixedSize;
    if (!active) return tessel::OK();
    return active->panel.window->Resize(size.Width, size.Height);
}

void pitchCocoa::OnFocus(bool focused) {
    if (focused || !active) return;
    // With the button forgotten, later drag events of the same press no longer match and are
    // ignored.
    active->button = 0;
    core.cancelEdit();
}

bool pitchCocoa::OnKey(tessel::bridge::EditorKey, bool) { return false; }

bool pitchCocoa::OnWheel(float) { return false; }

std::function<void()> pitchCocoa::tickFor(const std::shared_ptr<pitchCocoaAttachment>& a) {
    // The callback holds the attachment weakly because the attachment owns the panel that the
    // callback serves; a strong pointer could keep both alive in a cycle.
    return [this, keep = seams.keepView, weak = std::weak_ptr<pitchCocoaAttachment>(a)] {
        const std::shared_ptr<const void> view = keep ? keep() : nullptr;
        if (std::shared_ptr<pitchCocoaAttachment> held = weak.lock()) draw(*held);
    };
}

Pointer pitchCocoa::pointerFor(const std::shared_ptr<pitchCocoaAttachment>& a) {
    return [this, keep = seams.keepView, weak = std::weak_ptr<pitchCocoaAttachment>(a)](const CocoaEvent& ev) {
        // The view is taken first and released last, after held, so when keepView is set this
        // editor outlives the whole call even if the event leads to its removal.
        const std::shared_ptr<const void> view = keep ? keep() : nullptr;
        if (std::shared_ptr<pitchCocoaAttachment> held = weak.lock()) pointer(*held, ev);
    };
}

void pitchCocoa::draw(pitchCocoaAttachment& a) {
    if (!isActive(a)) return;
    const pitchVisual& visual = core.visual();
    // A new attachment has frame -1, which matches no dial frame, so its first draw renders.
    if (visual.frame == a.frame && visual.readout == a.readout) return;  // the screen is current
    renderEditorImage(a.pixels, a.background, visual, a.captions, seams.font ? *seams.font : pitchCaptionFont());
    // A refused frame leaves the cache alone, so the next tick tries again.
    if (!a.panel.window->Draw(a.pixels, pitchCocoaSize.Width, pitchCocoaSize.Height)) return;
    a.frame = visual.frame;
    a.readout = visual.readout;
}

void pitchCocoa::pointer(pitchCocoaAttachment& a, const CocoaEvent& ev) {
    if (!isActive(a)) return;
    if (ev.Kind == CocoaCancel) {
        a.button = 0;
        core.cancelEdit();
        return;
    }
    // Nothing starts while the host is being told of an edit.
    if (core.Notifying()) return;
    const int code = ev.Right ? kRightButton : kLeftButton;
    switch (ev.Kind) {
        case CocoaPress: {
            // While one button drags, a press of the other is ignored, so a gesture has a single
            // owner.
            if (a.button != 0 || !insideDial(ev.X, ev.Y)) return;
            if (auto* surface = a.panel.window->Surface(); surface != nullptr && !surface->closed()) surface->focus();
            // Focusing may have run the host's code.
            if (!isActive(a)) return;
            a.button = code;
            core.startDrag(ev.Control, ev.Y);
            break;
        }
        case CocoaDrag:
            // Motion counts when it comes from the button that began the drag.
            if (a.button == code) core.drag(ev.Right, ev.Fine, ev.X, ev.Y);
            break;
        case CocoaRelease:
            if (a.button == code) {
                a.button = 0;
                core.cancelEdit();
            }
            break;
        default:
            break;
    }
    // Shows the new value without waiting for the next tick. The core calls above may have
    // detached the editor, which draw checks again.
    draw(a);
}

}  // namespace tonewarp
