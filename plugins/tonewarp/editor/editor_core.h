#pragma once

// The pitch editor's editing state, apart from any window: what the dial
// shows, how pointer motion becomes values, and the edit gesture around
// them. Three guarantees hold even when the host calls back into the editor
// from its edit notifications: every BeginEdit is matched by exactly one
// EndEdit, no notification starts while another runs, and an EndEdit never
// goes out from inside another notification.

#include <cstdint>

#include "plugins/tonewarp/editor/parameter_edits.h"
#include "plugins/tonewarp/editor/pitch_source.h"
#include "plugins/tonewarp/editor/pitch_visual.h"

namespace tonewarp {

class pitchEditorCore {
public:
    // Both must outlive the core.
    pitchEditorCore(const PitchSource& source, ParameterEdits& edits);

    // [main] At attach: the dial starts at the parameter's value, so the
    // first drag or reset works from what the user set; the readout keeps
    // its placeholder until a refresh sees the parameter change.
    void resetPresentation();
    // [main] Takes the parameter's value when it or the revision changed
    // since the last look; from then on the readout shows the value.
    void refreshPitch();
    // [main] refreshPitch, then the dial frame and readout to show. The text
    // is made again only when the value or the readout's state changed, so a
    // tick with nothing new costs the two loads and comparisons.
    const pitchVisual& visual();
    // [main] A press on the dial at y; reset (Control held) asks for 0.5,
    // the value of 0 semitones.
    void startDrag(bool reset, double y);
    // [main] One drag step. Vertical: 400 points upward cover the whole
    // range (4000 with fine, Shift held), relative to the value on display.
    // Circular (right button): the value of the pointer's angle.
    void drag(bool circular, bool fine, double x, double y);
    // [main] Sends x, clamped to 0..1, within the gesture, opening the
    // gesture first; does nothing while a notification runs or when x is the
    // value on display. A failed BeginEdit drops this step.
    void edit(double x);
    // [main] Ends the gesture: a new gesture generation, and the EndEdit
    // owed if one was begun, sent now or, from inside a notification, as
    // soon as that returns.
    void cancelEdit();

    uint64_t Gesture() const { return gesture; }
    bool Editing() const { return editing; }
    bool Notifying() const { return notifying; }
    double Value() const { return value; }
    bool ReadoutReady() const { return readoutReady; }

private:
    void sendEnd();

    const PitchSource* source;
    ParameterEdits* edits;

    uint64_t gesture = 0;
    bool editing = false;
    bool notifying = false;
    bool pendingEnd = false;
    double value = 0.5;
    double observed = 0.5;
    double lastY = 0;
    uint64_t revision = 0;
    bool readoutReady = false;

    // What visual() last made, and from what.
    pitchVisual shown;
    double shownValue = -1;
    bool shownReady = false;
};

}  // namespace tonewarp
