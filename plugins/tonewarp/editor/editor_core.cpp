/*
 * Keeps the dial's value in step with the parameter and turns drags into edit notifications. A
 * drag refreshes the value, computes a new one and passes it to edit, which opens the gesture if
 * needed and reads the result back from the source. The notifying flag blocks nested edits, and
 * the gesture counter shows whether a host callback ended the gesture meanwhile.
 */
#include "plugins/tonewarp/editor/editor_core.h"

#include <algorithm>

#include "plugins/tonewarp/editor/circular_pitch.h"
#include "plugins/tonewarp/processor.h"

namespace tonewarp {

namespace {

// Vertical drag: points for the whole range, and the fine mode's share.
constexpr double kDragRange = 400;
constexpr double kFineFactor = 0.1;

}  // namespace

pitchEditorCore::pitchEditorCore(const PitchSource& s, ParameterEdits& e) : source(&s), edits(&e) {}

void pitchEditorCore::resetPresentation() {
    value = source->Normalized();
    observed = value;
    revision = source->Revision();
    readoutReady = false;
}

void pitchEditorCore::refreshPitch() {
    const uint64_t r = source->Revision();
    const double v = source->Normalized();
    if (v == observed && r == revision) return;  // NaN never compares equal
    observed = v;
    revision = r;
    value = v;
    readoutReady = true;
}

const pitchVisual& pitchEditorCore::visual() {
    refreshPitch();
    // Written as a negated equality so that a NaN value counts as changed.
    if (!(value == shownValue) || readoutReady != shownReady) {
        shown = visualOf(value, readoutReady);
        shownValue = value;
        shownReady = readoutReady;
    }
    return shown;
}

void pitchEditorCore::startDrag(bool reset, double y) {
    lastY = y;
    refreshPitch();
    if (reset) edit(0.5);
}

void pitchEditorCore::drag(bool circular, bool fine, double x, double y) {
    refreshPitch();
    if (circular) {
        edit(circularPitch(x, y, value));
        return;
    }
    double d = (lastY - y) / kDragRange;
    // Moves on even if edit drops the step, so lost motion is not made up later. A move of 40
    // points up adds 0.1, or 0.01 in fine mode.
    lastY = y;
    if (fine) d *= kFineFactor;
    edit(value + d);
}

void pitchEditorCore::edit(double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (notifying || x == value) return;
    notifying = true;
    // cancelEdit raises the counter, so a difference after a callback means the gesture ended
    // inside it.
    const uint64_t g = gesture;
    bool perform = true;
    if (!editing) {
        if (!edits->BeginEdit(kPitchParameterID).ok()) {
            // No gesture was opened, so no EndEdit is owed and editing stays false for the next
            // step to try again.
            perform = false;
        } else if (gesture != g) {
            // The host ended the gesture from inside BeginEdit.
            pendingEnd = true;
            perform = false;
        } else {
            editing = true;
        }
    }
    // The value shown comes from the source, not from x, so it follows what the parameter actually
    // holds.
    if (perform && edits->PerformEdit(kPitchParameterID, x).ok() && gesture == g) refreshPitch();
    notifying = false;
    if (pendingEnd) {
        pendingEnd = false;
        sendEnd();
    }
}

void pitchEditorCore::cancelEdit() {
    ++gesture;
    if (!editing) return;
    // Cleared before anything is sent, so a second cancelEdit, even from inside EndEdit, cannot
    // send another.
    editing = false;
    if (notifying) {
        pendingEnd = true;  // the running edit sends it
        return;
    }
    sendEnd();
}

void pitchEditorCore::sendEnd() {
    notifying = true;
    edits->EndEdit(kPitchParameterID);
    notifying = false;
}

}  // namespace tonewarp
