#include "golden_cases.h"

#include "fake_seams.h"
#include "plugins/tonewarp/editor/background.h"
#include "plugins/tonewarp/editor/caption_font.h"
#include "plugins/tonewarp/editor/editor_core.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/editor_image.h"

namespace tonewarp::testing {

namespace {

constexpr uint32_t kGoldenSeed = 0x5EED1234;

std::vector<uint8_t> render(const pitchVisual& visual) {
    std::vector<uint8_t> pixels(kEditorImageBytes);
    pitchCocoaCaptions captions;
    renderEditorImage(pixels, makeBackground(kGoldenSeed), visual, captions, embeddedCaptionFont());
    return pixels;
}

}  // namespace

std::vector<GoldenImage> renderGoldenImages() {
    std::vector<GoldenImage> images;
    const struct {
        const char* file;
        double semitones;
    } settings[] = {{"editor_minus_12.png", -12}, {"editor_minus_3_25.png", -3.25}, {"editor_0.png", 0},
                    {"editor_plus_1.png", 1},     {"editor_plus_12.png", 12}};
    for (const auto& s : settings) {
        FakePitch pitch;
        RecordingEdits edits(pitch);
        pitchEditorCore core(pitch, edits);
        core.resetPresentation();
        pitch.hostSets((s.semitones + 12) / 24);
        images.push_back({s.file, render(core.visual())});
    }

    // Pressed at +1 and dragged 56 points up: +4.36 semitones so far.
    FakePitch pitch;
    pitch.value = 13.0 / 24;
    RecordingEdits edits(pitch);
    pitchEditorCore core(pitch, edits);
    core.resetPresentation();
    core.startDrag(false, 80);
    core.drag(false, false, 70, 52);
    core.drag(false, false, 72, 24);
    images.push_back({"editor_drag.png", render(core.visual())});
    return images;
}

}  // namespace tonewarp::testing
