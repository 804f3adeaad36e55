#pragma once

// The pitch editor's fixed layout, in points; one point is one pixel of
// the editor's own image.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tonewarp {

struct pitchSize {
    int32_t Width;
    int32_t Height;
};
inline constexpr pitchSize pitchCocoaSize{129, 128};

// The image: R, G, B, A bytes per pixel, rows without padding.
inline constexpr size_t kEditorStride = size_t(pitchCocoaSize.Width) * 4;
inline constexpr size_t kEditorImageBytes = kEditorStride * size_t(pitchCocoaSize.Height);

// The dial: a 56 × 56 frame of the atlas, drawn with its top-left corner here.
inline constexpr int kDialLeft = 37;
inline constexpr int kDialTop = 37;
inline constexpr int kDialSize = 56;
inline constexpr int kDialFrames = 65;
inline constexpr double kDialCentreX = 65;
inline constexpr double kDialCentreY = 65;

// Caption boxes: columns 8..122, 24 rows from their top.
inline constexpr int kCaptionLeft = 8;
inline constexpr int kCaptionWidth = 115;
inline constexpr int kCaptionHeight = 24;
inline constexpr int kLabelTop = 8;
inline constexpr int kReadoutTop = 100;
inline constexpr uint8_t kCaptionColour[3] = {236, 235, 230};

inline constexpr std::chrono::milliseconds kPollInterval{30};

// A press starts a drag only inside the dial's box.
constexpr bool insideDial(double x, double y) {
    return x >= kDialLeft && y >= kDialTop && x < kDialLeft + kDialSize && y < kDialTop + kDialSize;
}

}  // namespace tonewarp
