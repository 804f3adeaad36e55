#pragma once

#include <cstdint>

namespace tessel::process {

// The host's transport for a block; a value means something only when its
// Has... flag is set.
struct TransportInfo {
    bool IsPlaying = false;
    bool IsRecording = false;
    bool IsCycling = false;
    double Tempo = 0;  // beats per minute
    int32_t TimeSigNumerator = 0;
    int32_t TimeSigDenominator = 0;
    // In quarter notes.
    double ProjectTimeMusic = 0;
    double BarPositionMusic = 0;
    double CycleStartMusic = 0;
    double CycleEndMusic = 0;
    int64_t ProjectTimeSamples = 0;
    int64_t ContinuousTimeSamples = 0;
    int32_t SamplesToNextClock = 0;
    bool HasTempo = false;
    bool HasTimeSignature = false;
    bool HasMusicalTime = false;
    bool HasBarPosition = false;
    bool HasCycle = false;
    bool HasContinuousTime = false;

    bool operator==(const TransportInfo&) const = default;
};

}  // namespace tessel::process
