/*
 * Turns a processor into a registered component object that the host can hold. Ownership passes
 * from the processor's pointer into the implementation, then the wrapper, then the registry; each
 * move leaves the heap objects in place, so the raw pointers taken on the way still point to them.
 */
#include "tessel/bridge/build_component.h"

#include <cstdio>

#include "tessel/bridge/component_impl.h"
#include "tessel/bridge/component_object.h"
#include "tessel/bridge/component_registry.h"
#include "tessel/bridge/host_notifications.h"
#include "tessel/bridge/programs.h"

namespace tessel::bridge {

vst3::FUnknown* buildComponentObject(std::unique_ptr<Processor> processor) {
    if (!processor) return nullptr;
    auto impl = std::make_unique<componentImpl>(std::move(processor));
    Processor& p = *impl->core.processor;

    if (auto* provider = dynamic_cast<FactoryProgramProvider*>(&p)) {
        auto programs = newFactoryPrograms(*provider, p.GetParameters());
        if (!programs.ok()) {
            // A failed program list abandons the whole build: returning here destroys impl and the
            // processor with it, before anything was registered.
            std::fprintf(stderr, "tessel: %s\n", programs.error().message().c_str());
            return nullptr;
        }
        impl->core.programs = std::move(*programs);
    }

    auto wrapper = std::make_unique<componentWrapper>(std::move(impl));
    componentWrapper* w = wrapper.get();
    w->component->wrapper = w;
    // The processor lives inside the wrapper, so the notifier cannot
    // outlive it.
    if (auto* latency = dynamic_cast<LatencyChangeProcessor*>(&p))
        latency->SetLatencyChangeNotifier([w] { notifyLatencyChanged(*w); });

    // Registration comes first because createComponent finds its instance by id; if that fails,
    // the entry is taken out again.
    const uintptr_t id = registerComponent(std::move(wrapper));
    componentObject* object = createComponent(id);
    if (object == nullptr) {
        unregisterComponent(id);
        return nullptr;
    }
    w->handle = reinterpret_cast<vst3::FUnknown*>(object);
    return w->handle;
}

}  // namespace tessel::bridge
