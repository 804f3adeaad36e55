#pragma once

// The component object the host sees: one allocation with six faces, each
// a function table pointer first, all sharing one atomic count. The object
// stores only the instance's registry id; every method looks it up.

#include <atomic>
#include <cstdint>

#include "tessel/vst3/interfaces.h"

namespace tessel::bridge {

struct componentObject;

// A face after the first: its table, then the way back to the object.
template <typename Vtbl>
struct componentFace {
    const Vtbl* vtbl;
    componentObject* object;
};

struct unitInfoFace {
    const vst3::IUnitInfoVtbl* vtbl;
    componentObject* object;
    uintptr_t id;
};

struct componentObject {
    const vst3::IComponentVtbl* componentVtbl;  // the IComponent face is the object
    componentFace<vst3::IAudioProcessorVtbl> audioProcessor;
    componentFace<vst3::IEditControllerVtbl> editController;
    componentFace<vst3::IMidiMappingVtbl> midiMapping;
    unitInfoFace unitInfo;
    componentFace<vst3::IProcessContextRequirementsVtbl> contextRequirements;
    std::atomic<uint32_t> refs;
    uintptr_t id;
};

extern const vst3::IComponentVtbl componentVtbl;
extern const vst3::IAudioProcessorVtbl audioProcessorVtbl;
extern const vst3::IEditControllerVtbl editControllerVtbl;
extern const vst3::IMidiMappingVtbl midiMappingVtbl;
extern const vst3::IUnitInfoVtbl programs_vtable;
extern const vst3::IProcessContextRequirementsVtbl contextRequirementsVtbl;

// A new object for a registered id, with count 1; null when it cannot be
// allocated.
componentObject* createComponent(uintptr_t id);

// The registry id of the object behind an IComponent face.
uintptr_t componentIdOf(const vst3::IComponent* component);

}  // namespace tessel::bridge
