/*
 * Renders the reference images by driving a newly attached in-memory editor for each one, through
 * host changes followed by a tick or through a mouse drag.
 */
#include "golden_cases.h"

#include "memory_editor.h"

namespace tonewarp::testing {

std::vector<GoldenImage> renderGoldenImages() {
    std::vector<GoldenImage> images;
    const struct {
        const char* file;
        double semitones;
    } settings[] = {{"editor_minus_12.png", -12}, {"editor_minus_3_25.png", -3.25}, {"editor_0.png", 0},
                    {"editor_plus_1.png", 1},     {"editor_plus_12.png", 12}};
    for (const auto& s : settings) {
        MemoryEditor m;
        if (!m.attach().ok()) return {};
        m.pitch->hostSets((s.semitones + 12) / 24);
        m.screen.fire();
        images.push_back({s.file, m.shown()});
    }

    // Pressed at +1 and dragged 56 points up: +4.36 semitones so far.
    MemoryEditor m(13.0 / 24);
    if (!m.attach().ok()) return {};
    // Two moves of 28 points each: 56 of the 400 points that span the range are 3.36 semitones,
    // added to +1.
    m.press(65, 80);
    m.drag(70, 52);
    m.drag(72, 24);
    images.push_back({"editor_drag.png", m.shown()});
    return images;
}

}  // namespace tonewarp::testing
