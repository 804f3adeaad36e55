#pragma once

// An editor that opens a real panel, for driving a platform end to end
// through the view bridge: it shows an image of its parameter's value,
// turns a vertical drag into one edit gesture (100 points up for the whole
// range) and redraws on its tick. On the memory platform the same editor
// renders the same state into memory, to compare against the screen.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/bridge/editor.h"
#include "tessel/bridge/editor_host_loop.h"
#include "tessel/ui/orrinpanel/cocoa_window.h"

namespace testhost {

class PanelEditor final : public tessel::bridge::EditorView {
public:
    static constexpr int32_t kWidth = 129;
    static constexpr int32_t kHeight = 128;

    PanelEditor(const tessel::bridge::EditorContext& context, uint32_t param, double value)
        : context(context), param(param), value(value) {}
    ~PanelEditor() override { Remove(); }

    // The image of a value: colour ramps in R and G, the value in B and as
    // a bar from the bottom.
    static std::vector<uint8_t> imageOf(double value) {
        std::vector<uint8_t> px(size_t(kWidth) * kHeight * 4);
        const int bar = int((1 - value) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = px.data() + (size_t(y) * kWidth + size_t(x)) * 4;
                p[0] = uint8_t(x * 2);
                p[1] = y >= bar ? 230 : uint8_t(y);
                p[2] = uint8_t(value * 255);
                p[3] = 255;
            }
        return px;
    }

    tessel::Status Attach(tessel::bridge::EditorPlatform platform, uintptr_t parent) override {
        using namespace tessel::ui;
        if (window) return tessel::Error("attached already");
        auto w = orrinpanel::OpenPanel(
            platform, parent, kWidth, kHeight, std::chrono::milliseconds(30), [this] { draw(); },
            [this](const orrinpanel::CocoaEvent& e) { pointer(e); }, tessel::bridge::HostLoopOf(context));
        if (!w.ok()) return w.error();
        window = std::move(*w);
        shown = -1;
        draw();
        return tessel::OK();
    }
    tessel::bridge::EditorSize InitialSize() override { return {kWidth, kHeight}; }
    void Remove() override {
        if (window) window->Close();
        window.reset();
        endGesture();
    }
    tessel::Status Resize(tessel::bridge::EditorSize) override { return tessel::OK(); }
    bool SupportsPlatform(tessel::bridge::EditorPlatform platform) override {
        return platform == tessel::ui::native::kPlatformX11 || platform == tessel::ui::native::kPlatformMemory;
    }

    double Value() const { return value; }
    int Draws() const { return draws; }

private:
    void draw() {
        if (!window || value == shown) return;
        ++draws;
        const std::vector<uint8_t> px = imageOf(value);
        if (window->Draw(px, kWidth, kHeight)) shown = value;
    }

    void pointer(const tessel::ui::orrinpanel::CocoaEvent& e) {
        using namespace tessel::ui::orrinpanel;
        if (e.Kind == CocoaPress && !e.Right && !editing) {
            editing = context.Parameters.BeginEdit(param).ok();
            lastY = e.Y;
        } else if (e.Kind == CocoaDrag && editing) {
            value = std::min(1.0, std::max(0.0, value + (lastY - e.Y) / 100));
            lastY = e.Y;
            (void)context.Parameters.PerformEdit(param, value);
        } else if (e.Kind == CocoaRelease || e.Kind == CocoaCancel) {
            endGesture();
        }
        draw();
    }

    void endGesture() {
        if (!editing) return;
        editing = false;
        (void)context.Parameters.EndEdit(param);
    }

    tessel::bridge::EditorContext context;
    uint32_t param;
    double value;
    double shown = -1;
    double lastY = 0;
    bool editing = false;
    int draws = 0;
    std::unique_ptr<tessel::ui::orrinpanel::CocoaWindow> window;
};

}  // namespace testhost
