/*
 * Builds the two sides that the editor tests compare: an image rendered straight from a dial frame
 * and readout, and a real editor on an in-memory screen. Both use the same background seed and
 * caption font, so equal state gives equal bytes. The pointer helpers build events and inject them
 * into the screen's latest surface, so they need an attach first.
 */
#include "memory_editor.h"

#include "plugins/tonewarp/editor/background.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/editor_image.h"

namespace tonewarp::testing {

using namespace tessel::ui::native;

std::vector<uint8_t> goldenImage(const pitchVisual& visual) {
    std::vector<uint8_t> pixels(kEditorImageBytes);
    pitchCocoaCaptions captions;
    renderEditorImage(pixels, makeBackground(kGoldenSeed), visual, captions, embeddedCaptionFont());
    return pixels;
}

pitchCocoaSeams memorySeams(std::shared_ptr<FakePitch> pitch, std::shared_ptr<RecordingEdits> edits, TickSource tick) {
    pitchCocoaSeams s;
    s.source = std::move(pitch);
    s.edits = std::move(edits);
    s.platforms = {{kPlatformMemory, tick}};
    s.seed = [] { return kGoldenSeed; };
    s.font = &embeddedCaptionFont();
    return s;
}

MemoryEditor::MemoryEditor(double value) { pitch->value = value; }

namespace {

Event pointerEvent(EventKind kind, double x, double y, Button button, ButtonMask held, Modifiers mods) {
    Event e;
    e.Kind = kind;
    e.X = x;
    e.Y = y;
    e.Button = button;
    e.Buttons = held;
    e.Mods = mods;
    return e;
}

}  // namespace

bool MemoryEditor::press(double x, double y, Button b, Modifiers mods) {
    auto s = surface();
    // Without a surface the result is false, the same as for an event nobody consumed.
    return s && s->inject(pointerEvent(EventPress, x, y, b, 0, mods));
}

bool MemoryEditor::drag(double x, double y, Button held, Modifiers mods) {
    auto s = surface();
    // A motion changes no button, so the held one travels only in the mask.
    return s && s->inject(pointerEvent(EventMotion, x, y, ButtonNone, MaskOf(held), mods));
}

bool MemoryEditor::release(double x, double y, Button b) {
    auto s = surface();
    // The mask still holds the button that is going up.
    return s && s->inject(pointerEvent(EventRelease, x, y, b, MaskOf(b), 0));
}

bool MemoryEditor::inject(EventKind kind) {
    auto s = surface();
    Event e;
    e.Kind = kind;
    return s && s->inject(e);
}

}  // namespace tonewarp::testing
