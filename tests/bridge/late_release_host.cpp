// A host built as hosts are: it links nothing of the plug-in and reaches the
// built bundle through dlopen and the module's exports only. It holds an
// initialised, running instance and lets go of it late, as real hosts do:
//
//   RELEASE_AT_EXIT: main calls exit(0) while holding the instance and the
//   factory; a static object of the host releases them from its destructor,
//   which runs after the module's static destructors (the host's static was
//   constructed before the module was loaded).
//
//   otherwise: the host releases the factory, calls ModuleExit, only then
//   uses and releases the instance, and closes the library.
//
// Before the final release it makes the calls that reach module-wide state
// (optional faces, parameter text, refused calls whose errors are
// module-wide sentinels, the class list, a second instance) and checks each
// answer; a wrong one ends the process with status 1. A clean run ends
// with status 0, and the sanitizer builds report anything used after it
// was freed.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tessel/vst3/interfaces.h"
#include "tessel/vst3/records.h"

namespace {

using namespace tessel::vst3;

const char8* iidArg(const UID& iid) { return reinterpret_cast<const char8*>(iid.data()); }

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "late release host: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void expect(bool ok, const std::string& what) {
    if (!ok) fail(what);
}

std::string ascii(const char16* text) {
    std::string out;
    for (size_t i = 0; i < 128 && text[i] != 0; ++i) out += text[i] < 0x80 ? char(text[i]) : '?';
    return out;
}

// One stereo block, its buffers owned here.
struct Block {
    static constexpr int32 kFrames = 256;
    std::vector<float> in[2], out[2];
    float* inPointers[2] = {};
    float* outPointers[2] = {};
    AudioBusBuffers inputs{}, outputs{};
    ProcessData data{};

    Block() {
        for (int ch = 0; ch < 2; ++ch) {
            in[ch].assign(kFrames, 0.25f);
            out[ch].assign(kFrames, 7.0f);
            inPointers[ch] = in[ch].data();
            outPointers[ch] = out[ch].data();
        }
        inputs = {2, 0, {inPointers}};
        outputs = {2, 0, {outPointers}};
        data = {kRealtime, kSample32, kFrames, 1, 1, &inputs, &outputs, nullptr, nullptr, nullptr, nullptr, nullptr};
    }
};

// What the host holds.
struct Host {
    void* library = nullptr;
    IPluginFactory* factory = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    Block block;

    void open(const char* path) {
        library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) fail(std::string("dlopen: ") + dlerror());
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(library, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(library, "GetPluginFactory"));
        expect(entry != nullptr && getFactory != nullptr, "missing exports");
        expect(entry(library), "ModuleEntry");
        factory = getFactory();
        expect(factory != nullptr, "GetPluginFactory");

        PClassInfo info{};
        expect(factory->vtbl->getClassInfo(factory, 0, &info) == kResultOk, "getClassInfo");
        void* obj = nullptr;
        expect(factory->vtbl->createInstance(factory, info.cid, iidArg(kIComponentIID), &obj) == kResultOk,
               "createInstance");
        component = static_cast<IComponent*>(obj);
        expect(component->vtbl->queryInterface(component, iidArg(kIAudioProcessorIID), &obj) == kResultOk,
               "IAudioProcessor");
        audio = static_cast<IAudioProcessor*>(obj);
        expect(component->vtbl->queryInterface(component, iidArg(kIEditControllerIID), &obj) == kResultOk,
               "IEditController");
        controller = static_cast<IEditController*>(obj);
    }

    void start() {
        expect(component->vtbl->initialize(component, nullptr) == kResultOk, "initialize");
        ProcessSetup setup{kRealtime, kSample32, Block::kFrames, 48000};
        expect(audio->vtbl->setupProcessing(audio, &setup) == kResultOk, "setupProcessing");
        expect(component->vtbl->setActive(component, 1) == kResultOk, "setActive");
        expect(audio->vtbl->setProcessing(audio, 1) == kResultOk, "setProcessing");
        expect(audio->vtbl->process(audio, &block.data) == kResultOk, "process");
    }

    // The instance's calls that reach module-wide state.
    void useInstance() {
        void* obj = nullptr;
        expect(component->vtbl->queryInterface(component, iidArg(kIUnitInfoIID), &obj) == kResultOk, "IUnitInfo");
        static_cast<FUnknown*>(obj)->vtbl->release(obj);
        expect(component->vtbl->queryInterface(component, iidArg(kIMidiMappingIID), &obj) == kNoInterface,
               "IMidiMapping");
        expect(controller->vtbl->getParameterCount(controller) == 2, "getParameterCount");
        String128 text{};
        expect(controller->vtbl->getParamStringByValue(controller, 0, 13.0 / 24.0, text) == kResultOk &&
                   ascii(text) == "1",
               "getParamStringByValue: \"" + ascii(text) + "\"");
        expect(component->vtbl->setState(component, nullptr) == kResultFalse, "setState without a stream");
        expect(audio->vtbl->process(audio, nullptr) == kResultFalse, "process without data");
        expect(audio->vtbl->process(audio, &block.data) == kResultOk, "late process");
    }

    // The factory's calls: class list, vendor, another instance.
    void useFactory() {
        expect(factory->vtbl->countClasses(factory) == 1, "countClasses");
        PFactoryInfo fi{};
        expect(factory->vtbl->getFactoryInfo(factory, &fi) == kResultOk && std::string(fi.vendor) == "Morrowvale",
               "getFactoryInfo");
        PClassInfo info{};
        expect(factory->vtbl->getClassInfo(factory, 0, &info) == kResultOk && std::string(info.name) == "Transpona",
               "getClassInfo");
        void* obj = nullptr;
        expect(factory->vtbl->createInstance(factory, info.cid, iidArg(kIComponentIID), &obj) == kResultOk,
               "late createInstance");
        expect(static_cast<FUnknown*>(obj)->vtbl->release(obj) == 0, "release of the late instance");
    }

    void releaseInstance() {
        controller->vtbl->release(controller);
        audio->vtbl->release(audio);
        expect(component->vtbl->release(component) == 0, "final release");
        component = nullptr;
    }

    void releaseFactory() {
        factory->vtbl->release(factory);
        factory = nullptr;
    }
};

#ifdef RELEASE_AT_EXIT

// Constructed before main loads the module, so destroyed after the module's
// own static objects.
struct HeldAtExit {
    Host host;
    ~HeldAtExit() {
        if (host.component == nullptr) return;
        host.useInstance();
        host.useFactory();
        host.releaseInstance();
        host.releaseFactory();
    }
} held;

int run(const char* path) {
    held.host.open(path);
    held.host.start();
    std::exit(0);
}

#else

int run(const char* path) {
    Host host;
    host.open(path);
    host.start();
    auto exitFn = reinterpret_cast<bool (*)()>(dlsym(host.library, "ModuleExit"));
    expect(exitFn != nullptr, "missing ModuleExit");
    host.releaseFactory();
    expect(exitFn(), "ModuleExit");
    host.useInstance();
    host.releaseInstance();
    expect(dlclose(host.library) == 0, "dlclose");
    return 0;
}

#endif

}  // namespace

// The module comes from the build; a path argument tries another.
int main(int argc, char** argv) { return run(argc > 1 ? argv[1] : MODULE_PATH); }
