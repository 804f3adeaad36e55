#pragma once

// A component core with its audio bridge around the test host's recording
// processor, driven with the test host's process records.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessel/bridge/audio_bridge.h"
#include "tessel/bridge/component_core.h"
#include "tessel/bridge/programs.h"
#include "tessel/bus/builder.h"
#include "tessel/bus/configuration.h"
#include "tessel/midi/event.h"
#include "tessel/vst3/constants.h"
#include "tests/support/process_block.h"
#include "tests/support/recording_processor.h"

namespace audiotest {

using namespace tessel;
using testhost::CallKind;
using testhost::Piece;
namespace caps = testhost::caps;

inline constexpr uint32_t kGain = 1;
inline constexpr uint32_t kMix = 2;
inline constexpr uint32_t kProgramParam = 100;
// What every piece writes to every output sample.
inline constexpr float kOutputValue = 0.5f;

// Every processor of these tests observes host calls.
using AudioProcessor = testhost::TestProcessor<caps::Observer>;
using ProgramProcessor = testhost::TestProcessor<caps::Observer, caps::AutomationParameters, caps::Programs>;
using OutputCapacityProcessor = testhost::TestProcessor<caps::Observer, caps::OutputEvents>;
using ProcessingStateRecorder = testhost::TestProcessor<caps::Observer, caps::ProcessingState>;

inline std::shared_ptr<bus::Configuration> StereoBuses() {
    return std::make_shared<bus::Configuration>(bus::NewEffectStereo());
}

inline std::shared_ptr<bus::Configuration> StereoWithNoteOutput(bool noteBusActive = true) {
    bus::Builder b;
    b.AddAudioBus("In", bus::Direction::Input, 2);
    b.AddAudioBus("Out", bus::Direction::Output, 2);
    b.AddEventBus("Notes Out", bus::Direction::Output, 16, bus::Type::Main, noteBusActive);
    return std::make_shared<bus::Configuration>(b.MustBuild());
}

inline midi::Event Note(midi::EventType type, int32_t offset, uint8_t channel, uint8_t note, uint8_t velocity) {
    midi::Event e;
    e.Type = type;
    e.Offset = offset;
    e.Channel = channel;
    e.Data1 = note;
    e.Data2 = velocity;
    return e;
}

// What the processor plays in each piece: kOutputValue on every output
// sample (so a test sees its writes land), and `emit` added to the output
// queue in the piece of each index, or in every piece when `everyPiece`.
inline void playOut(testhost::RecordingProcessor& p, std::vector<std::pair<size_t, midi::Event>> emit = {},
                    bool everyPiece = false) {
    p.setProcessHook([emit = std::move(emit), everyPiece](process::Context& ctx, size_t piece) {
        for (auto& ch : ctx.Output) std::fill(ch.begin(), ch.end(), kOutputValue);
        for (const auto& [at, ev] : emit) {
            if (everyPiece || at == piece) ctx.Events().outputQueue.Add(ev);
        }
    });
}

// Gain and Mix (ids kGain, kMix, both at 0, watched in that order), the
// given buses; programs "Init", "Bright", "Dark", "Wide" on kProgramParam.
template <class P = AudioProcessor>
std::unique_ptr<P> makeProcessor(std::shared_ptr<bus::Configuration> buses = StereoBuses()) {
    testhost::RecordingProcessor::Config c;
    c.params = {{kGain, "Gain", 0.0}, {kMix, "Mix", 0.0}};
    c.buses = std::move(buses);
    auto p = std::make_unique<P>(std::move(c));
    if constexpr (std::is_base_of_v<caps::Programs, P>) {
        p->list = {1, "Factory", kProgramParam, {"Init", "Bright", "Dark", "Wide"}, 0};
    }
    playOut(*p);
    return p;
}

// Pieces ("process <samples>"), automation ("automation <id> <value>") and
// applied programs ("program <index>") in the order they happened.
template <class P>
std::vector<std::string> timeline(const P& p) {
    const std::vector<int32_t> lengths = p.blockLengths();
    const auto automation = p.automation();
    std::vector<std::string> out;
    for (size_t piece = 0; piece <= lengths.size(); ++piece) {
        for (const auto& a : automation) {
            if (a.piece == piece) out.push_back("automation " + std::to_string(a.id) + " " + std::to_string(a.value));
        }
        if constexpr (std::is_base_of_v<caps::Programs, P>) {
            for (size_t i = 0; i < p.applied.size(); ++i) {
                if (p.appliedBefore[i] == piece) out.push_back("program " + std::to_string(p.applied[i]));
            }
        }
        if (piece < lengths.size()) out.push_back("process " + std::to_string(lengths[piece]));
    }
    return out;
}

template <class P>
void clearTimeline(P& p) {
    p.clearRecords();
    if constexpr (std::is_base_of_v<caps::Programs, P>) {
        p.applied.clear();
        p.appliedBefore.clear();
    }
}

// Sample rate and block size of the last Initialize; {-1, -1} without one.
inline std::pair<double, int32_t> lastInitialize(const testhost::RecordingProcessor& p) {
    const auto calls = p.callsOf(CallKind::Initialize);
    if (calls.empty()) return {-1, -1};
    return {calls.back().sampleRate, calls.back().maxBlockSize};
}

// The length of each channel view.
inline std::vector<size_t> channelLengths(const std::vector<testhost::ChannelView>& views) {
    std::vector<size_t> out;
    for (const auto& v : views) out.push_back(v.size);
    return out;
}

template <class P = AudioProcessor>
struct Rig {
    explicit Rig(std::shared_ptr<bus::Configuration> buses = StereoBuses())
        : Rig(makeProcessor<P>(std::move(buses))) {}

    explicit Rig(std::unique_ptr<P> p) : proc(p.get()), core(std::move(p)), audio(core) {}

    Status setup(double rate = 48000, int32_t maxBlock = 8192) {
        vst3::ProcessSetup s{vst3::kRealtime, vst3::kSample32, maxBlock, rate};
        return audio.SetupProcessing(&s);
    }

    // Set up and processing, ready for blocks.
    void start(double rate = 48000, int32_t maxBlock = 8192) {
        ASSERT_TRUE(setup(rate, maxBlock).ok());
        ASSERT_TRUE(audio.SetProcessing(true).ok());
    }

    // Factory programs as the component's construction makes them.
    void withPrograms() {
        auto made = bridge::newFactoryPrograms(*proc, proc->registry());
        ASSERT_TRUE(made.ok()) << made.error().message();
        core.programs = std::move(made).value();
    }

    // Output events added in the piece of each index.
    void emit(std::vector<std::pair<size_t, midi::Event>> events) { playOut(*proc, std::move(events)); }

    Status process(testhost::ProcessBlock& block) { return audio.Process(&block.data()); }

    P* proc;
    bridge::ComponentCore core;
    bridge::AudioBridge audio;
};

}  // namespace audiotest
