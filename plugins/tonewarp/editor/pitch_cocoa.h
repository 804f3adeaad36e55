#pragma once

// The pitch editor: a fixed 129 × 128 panel with the caption, the dial and
// the readout, which polls the parameter every 30 ms and turns drags on the
// dial into edit gestures. Every call runs on the host's main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugins/tonewarp/editor/background.h"
#include "plugins/tonewarp/editor/caption_painter.h"
#include "plugins/tonewarp/editor/editor_core.h"
#include "plugins/tonewarp/editor/parameter_edits.h"
#include "plugins/tonewarp/editor/pitch_panel.h"
#include "plugins/tonewarp/editor/pitch_source.h"
#include "plugins/tonewarp/editor/truetype_font.h"
#include "tessel/base/error.h"
#include "tessel/bridge/editor.h"
#include "tessel/ui/orrinpanel/cocoa_event.h"

namespace tonewarp {

inline const tessel::Error& ErrInvalidAttachment = tessel::Error::Sentinel("invalid Transpona Cocoa attachment");
inline const tessel::Error& ErrFixedSize = tessel::Error::Sentinel("Transpona editor has a fixed size in points");

// What an editor is tied to: viewSeams for a host's view (the processor
// gives the source), stand-ins in tests.
struct pitchCocoaSeams {
    std::shared_ptr<const PitchSource> source;
    std::shared_ptr<ParameterEdits> edits;
    // The host's run loop through the view (timers, descriptor watches),
    // for a platform whose tick or surface it serves.
    tessel::ui::native::HostLoop loop;
    // Holds the view (and so this editor and its component) for the run of
    // a platform callback; empty outside a view, where the owner must not
    // destroy the editor from inside its own callbacks.
    std::function<std::shared_ptr<const void>()> keepView;
    std::vector<pitchPanelPlatform> platforms = productPanelPlatforms();
    // Each attachment's background seed.
    std::function<uint32_t()> seed = backgroundSeed;
    // The caption font; the process's choice (pitchCaptionFont) when null.
    const TrueTypeFont* font = nullptr;
};

// One attachment's panel and images, owned by the editor while attached.
struct pitchCocoaAttachment {
    pitchPanel panel;
    std::vector<uint8_t> background;
    std::vector<uint8_t> pixels;
    pitchCocoaCaptions captions;
    int frame = -1;        // of the last image the surface took; -1: none yet
    std::string readout;   // of that image
    int button = 0;        // the dragging button: 1 left, 3 right, 0 none
};

// [main] The seams of an editor in a host's view: the pitch read from
// source, and the view's gestures, timers and lifetime, on the product's
// platforms.
pitchCocoaSeams viewSeams(std::shared_ptr<const PitchSource> source, const tessel::bridge::EditorContext& context);

class pitchCocoa final : public tessel::bridge::EditorView, public tessel::bridge::EditorInput {
public:
    // [main] Detached; source and edits must be set.
    explicit pitchCocoa(pitchCocoaSeams seams);
    // [main] Removes it first when attached.
    ~pitchCocoa() override;
    pitchCocoa(const pitchCocoa&) = delete;
    pitchCocoa& operator=(const pitchCocoa&) = delete;

    // [main] Opens the panel in parent: a fresh background, the dial at the
    // parameter's value with the placeholder readout, one image. Fails with
    // ErrInvalidAttachment for another platform, a null parent or while
    // attached (the attachment stays), and with the panel's error unchanged.
    tessel::Status Attach(tessel::bridge::EditorPlatform platform, uintptr_t parent) override;
    // [main] 129 × 128.
    tessel::bridge::EditorSize InitialSize() override;
    // [main] Closes the panel, then ends an open gesture with its EndEdit.
    // Does nothing while detached.
    void Remove() override;
    // [main] ErrFixedSize unless 129 × 128; attached, the container's own
    // answer.
    tessel::Status Resize(tessel::bridge::EditorSize size) override;
    // [main]
    bool SupportsPlatform(tessel::bridge::EditorPlatform platform) override;

    // [main] Losing focus ends a drag and its gesture; gaining it does
    // nothing.
    void OnFocus(bool focused) override;
    // [main] Declined: the editor takes no keys and no wheel.
    bool OnKey(tessel::bridge::EditorKey key, bool down) override;
    bool OnWheel(float distance) override;

    bool Attached() const { return active != nullptr; }

private:
    const pitchPanelPlatform* platformNamed(tessel::bridge::EditorPlatform platform) const;
    // Both hold the view and the attachment for their run, and do nothing
    // once the attachment is no longer the active one.
    std::function<void()> tickFor(const std::shared_ptr<pitchCocoaAttachment>& a);
    tessel::ui::orrinpanel::Pointer pointerFor(const std::shared_ptr<pitchCocoaAttachment>& a);
    void draw(pitchCocoaAttachment& a);
    void pointer(pitchCocoaAttachment& a, const tessel::ui::orrinpanel::CocoaEvent& ev);
    bool isActive(const pitchCocoaAttachment& a) const { return active.get() == &a; }

    pitchCocoaSeams seams;
    pitchEditorCore core;
    std::shared_ptr<pitchCocoaAttachment> active;
};

}  // namespace tonewarp
