#pragma once

// The framework side of one instance: the processor's core state, the audio
// face and every component and controller operation the host's tables
// forward to. Each operation reports its host call to the observer itself.

#include <cstdint>
#include <memory>

#include "tessel/base/error.h"
#include "tessel/bridge/audio_bridge.h"
#include "tessel/bridge/component_core.h"
#include "tessel/bridge/processor.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/records.h"

namespace tessel::bridge {

struct componentWrapper;

inline const Error& ErrNoParameterRegistry = Error::Sentinel("processor has no parameter registry");
inline const Error& ErrParameterNotFound = Error::Sentinel("parameter not found");
inline const Error& ErrNilArgument = Error::Sentinel("nil argument");

class componentImpl {
public:
    explicit componentImpl(std::unique_ptr<Processor> processor);
    ~componentImpl();
    componentImpl(const componentImpl&) = delete;
    componentImpl& operator=(const componentImpl&) = delete;

    ComponentCore core;
    AudioBridge audio;
    componentWrapper* wrapper = nullptr;  // set when the wrapper is made

    // IComponent.
    Status Initialize();
    Status Terminate();
    void SetIOMode(int32_t mode);
    int32_t GetBusCount(int32_t type, int32_t dir);
    Status GetBusInfo(int32_t type, int32_t dir, int32_t index, vst3::BusInfo* info);
    Status ActivateBus(int32_t type, int32_t dir, int32_t index, bool state);
    Status SetActive(bool state);
    Status SetState(vst3::IBStream* stream);
    Status GetState(vst3::IBStream* stream);

    // IEditController.
    Status SetComponentState(vst3::IBStream* stream);
    Status SetControllerState(vst3::IBStream* stream);
    Status GetControllerState(vst3::IBStream* stream);
    int32_t GetParameterCount();
    Status GetParameterInfo(int32_t index, vst3::ParameterInfo* info);
    Status GetParamStringByValue(uint32_t id, double value, vst3::char16* string);
    Status GetParamValueByString(uint32_t id, const vst3::char16* string, double* value);
    double NormalizedParamToPlain(uint32_t id, double value);
    double PlainParamToNormalized(uint32_t id, double plain);
    double GetParamNormalized(uint32_t id);
    Status SetParamNormalized(uint32_t id, double value);
    // Reports createView; true when the processor offers EditorProvider.
    bool CreateViewAllowed();

    // IUnitInfo over the factory programs; tresult as the host sees it.
    bool HasPrograms() const;
    vst3::tresult GetUnitInfo(int32_t index, vst3::UnitInfo* info);
    int32_t GetProgramListCount() const;
    vst3::tresult GetProgramListInfo(int32_t index, vst3::ProgramListInfo* info);
    vst3::tresult GetProgramName(int32_t listId, int32_t programIndex, vst3::char16* name);

    // IMidiMapping.
    bool HasMidiMapping() const;
    vst3::tresult GetMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller,
                                              vst3::ParamID* id);

    // Whether id names a registered parameter.
    bool HasParameter(uint32_t id);

    // Reports one host call to the processor's observer, if it has one.
    void observe(std::string_view method, int64_t a = 0, int64_t b = 0, int64_t c = 0, double f = 0);
};

}  // namespace tessel::bridge
