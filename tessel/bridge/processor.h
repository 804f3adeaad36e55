#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/base/io.h"

namespace tessel::param {
class Registry;
}
namespace tessel::bus {
struct Configuration;
}
namespace tessel::process {
class Context;
}

namespace tessel::bridge {

// What a product's audio processor must do. Optional capabilities are the
// separate interfaces below; the bridge asks for them with dynamic_cast
// wherever it needs one, and their absence is never an error.
class Processor {
public:
    virtual ~Processor() = default;

    virtual std::shared_ptr<bus::Configuration> GetBuses() = 0;
    virtual int32_t GetLatencySamples() = 0;
    // Shared with the bridge for the host's parameter queries; none is a
    // processor the bridge cannot save or load.
    virtual std::shared_ptr<param::Registry> GetParameters() = 0;
    virtual int32_t GetTailSamples() = 0;
    virtual Status Initialize(double sampleRate, int32_t maxBlockSize) = 0;
    virtual void ProcessAudio(process::Context& ctx) = 0;
    virtual Status SetActive(bool active) = 0;
};

class StatefulProcessor {
public:
    virtual ~StatefulProcessor() = default;
    virtual Status LoadCustomState(Reader& r) = 0;
    virtual Status SaveCustomState(Writer& w) = 0;
};

class TerminatingProcessor {
public:
    virtual ~TerminatingProcessor() = default;
    virtual Status Terminate() = 0;
};

class ProcessingStateProcessor {
public:
    virtual ~ProcessingStateProcessor() = default;
    virtual Status SetProcessing(bool processing) = 0;
};

class LatencyChangeProcessor {
public:
    virtual ~LatencyChangeProcessor() = default;
    virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

class OutputEventCapacityProvider {
public:
    virtual ~OutputEventCapacityProvider() = default;
    virtual int32_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class AutomationParameterProcessor {
public:
    virtual ~AutomationParameterProcessor() = default;
    virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
};

class ControllerParameterProcessor {
public:
    virtual ~ControllerParameterProcessor() = default;
    virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

struct MIDIAssignment {
    uint32_t id = 0;
    bool found = false;
};

class MIDIControllerMapper {
public:
    virtual ~MIDIControllerMapper() = default;
    virtual MIDIAssignment MIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller) = 0;
};

// The product's factory programs; the bridge turns them into a
// program-change parameter and a program list for the host.
struct FactoryProgramList {
    int32_t ID = 0;
    std::string Name;
    uint32_t ParameterID = 0;
    std::vector<std::string> Names;
    int32_t DefaultIndex = 0;
};

class FactoryProgramProvider {
public:
    virtual ~FactoryProgramProvider() = default;
    virtual FactoryProgramList FactoryPrograms() = 0;
    virtual void ApplyFactoryProgram(int32_t index) = 0;
};

class EditorStateProvider {
public:
    virtual ~EditorStateProvider() = default;
    virtual Status LoadEditorState(Reader& r) = 0;
    virtual Status SaveEditorState(Writer& w) = 0;
};

// One host call as the observer sees it; unused positions are 0.
struct HostCall {
    std::string_view Method;
    std::array<int64_t, 3> Int{};
    double Float = 0;
};

class HostCallObserver {
public:
    virtual ~HostCallObserver() = default;
    virtual void ObserveHostCall(const HostCall& call) = 0;
};

}  // namespace tessel::bridge
