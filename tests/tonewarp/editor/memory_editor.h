#pragma once

// The real pitch editor attached on the memory platform, tied to the fake
// pitch and gestures, with a fixed background seed and the embedded caption
// font: what its surface shows is what goldenImage() renders.

#include <cstdint>
#include <memory>
#include <vector>

#include "fake_seams.h"
#include "plugins/tonewarp/editor/pitch_cocoa.h"
#include "plugins/tonewarp/editor/pitch_visual.h"
#include "tessel/ui/native/event.h"
#include "tessel/ui/native/memory_screen.h"

namespace tonewarp::testing {

inline constexpr uint32_t kGoldenSeed = 0x5EED1234;

// The editor image for a visual, on the golden seed's background.
std::vector<uint8_t> goldenImage(const pitchVisual& visual);

// The seams of an editor on the memory platform with the golden seed and
// font; tick says where its tick comes from.
pitchCocoaSeams memorySeams(std::shared_ptr<FakePitch> pitch, std::shared_ptr<RecordingEdits> edits,
                            TickSource tick = TickSource::Panel);

struct MemoryEditor {
    // Made detached, with the pitch at value (normalised).
    explicit MemoryEditor(double value = 0.5);

    tessel::Status attach() { return editor.Attach(tessel::ui::native::kPlatformMemory, screen.handle()); }
    // The surface of the attachment, or null.
    std::shared_ptr<tessel::ui::native::MemorySurface> surface() { return screen.last(); }
    std::vector<uint8_t> shown() {
        auto s = surface();
        return s ? std::vector<uint8_t>(s->pixels().begin(), s->pixels().end()) : std::vector<uint8_t>{};
    }
    int presents() { return surface() ? surface()->presents() : 0; }

    // Input on the surface, as the platform delivers it; false when not
    // consumed.
    bool press(double x, double y, tessel::ui::native::Button b = tessel::ui::native::ButtonLeft,
               tessel::ui::native::Modifiers mods = 0);
    bool drag(double x, double y, tessel::ui::native::Button held = tessel::ui::native::ButtonLeft,
              tessel::ui::native::Modifiers mods = 0);
    bool release(double x, double y, tessel::ui::native::Button b = tessel::ui::native::ButtonLeft);
    bool inject(tessel::ui::native::EventKind kind);

    tessel::ui::native::MemoryScreen screen;
    std::shared_ptr<FakePitch> pitch = std::make_shared<FakePitch>();
    std::shared_ptr<RecordingEdits> edits = std::make_shared<RecordingEdits>(*pitch);
    pitchCocoa editor{memorySeams(pitch, edits)};
};

}  // namespace tonewarp::testing
