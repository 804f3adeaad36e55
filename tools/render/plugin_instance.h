#pragma once

// One instance of the plug-in's audio class, driven through its
// IComponent, IAudioProcessor and IEditController faces in the order hosts
// use them, and the block processor that renders through it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/interfaces.h"
#include "tools/render/alignment.h"
#include "tools/render/host_objects.h"
#include "tools/render/ramp.h"

namespace transpona::render {

struct ClassEntry {
    tessel::vst3::int32 index = 0;
    tessel::vst3::PClassInfo info{};
    bool hasInfo2 = false;
    tessel::vst3::PClassInfo2 info2{};
};

// Every class of the factory, with the PClassInfo2 record where the
// factory offers IPluginFactory2.
std::vector<ClassEntry> ListClasses(tessel::vst3::IPluginFactory* factory);

// The first class of category "Audio Module Class"; throws Failure.
const ClassEntry& FirstAudioClass(const std::vector<ClassEntry>& classes);

std::string CidHex(const tessel::vst3::char8* cid);

class PluginInstance {
public:
    // createInstance with the IComponent IID, then the processor and
    // controller faces, initialize and setComponentHandler. Throws Failure.
    PluginInstance(tessel::vst3::IPluginFactory* factory, const ClassEntry& cls, HostApplication& host,
                   ComponentHandler& handler);
    ~PluginInstance();
    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    // Stereo in and out, set-up for the rate and block size, main buses
    // on, active, processing. Throws Failure.
    void Start(double sampleRate, tessel::vst3::int32 maxBlock);

    tessel::vst3::uint32 Latency() const;
    // The parameter whose title is exactly `title`.
    std::optional<tessel::vst3::ParamID> FindParameter(std::string_view title) const;

    tessel::vst3::IComponent* component() const { return component_; }
    tessel::vst3::IAudioProcessor* processor() const { return processor_; }
    tessel::vst3::IEditController* controller() const { return controller_; }

private:
    void Stop();

    std::string name_;
    tessel::vst3::IComponent* component_ = nullptr;
    tessel::vst3::IAudioProcessor* processor_ = nullptr;
    tessel::vst3::IEditController* controller_ = nullptr;
    bool initialized_ = false;
    bool busesOn_ = false;
    bool active_ = false;
    bool processing_ = false;
};

// Renders blocks through a started instance, sending the ramp's points
// for the parameter in each block's IParameterChanges. Nothing is
// allocated per block.
class PluginBlockProcessor final : public BlockProcessor {
public:
    PluginBlockProcessor(PluginInstance& instance, tessel::vst3::ParamID parameter, const Ramp& ramp,
                         double sampleRate, tessel::vst3::int32 maxBlock);

    void Process(float* const input[2], float* const output[2], tessel::vst3::int32 n, int64_t position) override;

private:
    PluginInstance& instance_;
    tessel::vst3::ParamID parameter_;
    const Ramp& ramp_;
    std::vector<RampPoint> points_;
    ParameterChanges changes_;
    ParameterChanges outputChanges_;
    EmptyEventList inputEvents_;
    EmptyEventList outputEvents_;
    tessel::vst3::Sample32* inputChannels_[2] = {};
    tessel::vst3::Sample32* outputChannels_[2] = {};
    tessel::vst3::AudioBusBuffers inputBus_{};
    tessel::vst3::AudioBusBuffers outputBus_{};
    tessel::vst3::ProcessContext context_{};
    tessel::vst3::ProcessData data_{};
};

}  // namespace transpona::render
