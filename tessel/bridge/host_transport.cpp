#include "tessel/bridge/host_transport.h"

#include "tessel/vst3/constants.h"

namespace tessel::bridge {

namespace {

using vst3::ProcessContext;
using process::TransportInfo;

// One group of ProcessContext fields the processor gets: the state bit that
// makes it valid (0: always copied), the requirement flag that asks the host
// for it (0: there is none), and the copy. readTransport and the flags the
// host is told both come from this table, so they cannot drift apart.
struct transportField {
    uint32_t validBit;
    uint32_t requirement;
    void (*copy)(const ProcessContext& pc, TransportInfo& t);
};

constexpr transportField kTransportFields[] = {
    {0, vst3::kNeedTransportState,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.IsPlaying = (pc.state & vst3::kPlaying) != 0;
         t.IsRecording = (pc.state & vst3::kRecording) != 0;
         t.IsCycling = (pc.state & vst3::kCycleActive) != 0;
     }},
    {vst3::kTempoValid, vst3::kNeedTempo,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasTempo = true;
         t.Tempo = pc.tempo;
     }},
    {vst3::kTimeSigValid, vst3::kNeedTimeSignature,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasTimeSignature = true;
         t.TimeSigNumerator = pc.timeSigNumerator;
         t.TimeSigDenominator = pc.timeSigDenominator;
     }},
    {vst3::kProjectTimeMusicValid, vst3::kNeedProjectTimeMusic,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasMusicalTime = true;
         t.ProjectTimeMusic = pc.projectTimeMusic;
     }},
    {vst3::kBarPositionValid, vst3::kNeedBarPositionMusic,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasBarPosition = true;
         t.BarPositionMusic = pc.barPositionMusic;
     }},
    {vst3::kCycleValid, vst3::kNeedCycleMusic,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasCycle = true;
         t.CycleStartMusic = pc.cycleStartMusic;
         t.CycleEndMusic = pc.cycleEndMusic;
     }},
    // Always valid; no flag asks for it.
    {0, 0, [](const ProcessContext& pc, TransportInfo& t) { t.ProjectTimeSamples = pc.projectTimeSamples; }},
    {vst3::kContTimeValid, vst3::kNeedContinousTimeSamples,
     [](const ProcessContext& pc, TransportInfo& t) {
         t.HasContinuousTime = true;
         t.ContinuousTimeSamples = pc.continousTimeSamples;
     }},
    {vst3::kClockValid, vst3::kNeedSamplesToNextClock,
     [](const ProcessContext& pc, TransportInfo& t) { t.SamplesToNextClock = pc.samplesToNextClock; }},
};

constexpr uint32_t kRequirements = [] {
    uint32_t flags = 0;
    for (const transportField& f : kTransportFields) flags |= f.requirement;
    return flags;
}();

}  // namespace

void readTransport(const ProcessContext* pc, TransportInfo& t) {
    t = TransportInfo{};
    if (pc == nullptr) return;
    for (const transportField& f : kTransportFields) {
        if (f.validBit == 0 || (pc->state & f.validBit) != 0) f.copy(*pc, t);
    }
}

uint32_t processContextRequirements() { return kRequirements; }

}  // namespace tessel::bridge
