#pragma once

#include <string>

namespace tonewarp {

// What the editor shows for a value: the dial frame and the readout line.
struct pitchVisual {
    int frame = 0;
    std::string readout;

    bool operator==(const pitchVisual&) const = default;
};

// The caption above the dial, which the readout shows until it is ready.
inline constexpr const char* kCaptionLabel = "Semitones";
inline constexpr const char* kReadoutPlaceholder = kCaptionLabel;

// [any] The dial frame of a normalised value: truncate(65·v), at most 64.
int dialFrame(double value);

// [any] The readout of a normalised value, "%d : %d": whole semitones and
// cents of 24·v − 12 taken in single precision, each rounded half to even
// (3.5 reads "4 : -50", −2.4 reads "-2 : -40").
std::string readoutText(double value);

// [any] The frame and, once the readout is ready, its text; the
// placeholder "Semitones" before. Values outside 0..1 count as the nearer end.
pitchVisual visualOf(double value, bool readoutReady);

}  // namespace tonewarp
