#pragma once

// A VST3 module opened the way a host opens it: dlopen of the library in
// the bundle, the platform's entry function, GetPluginFactory; closed in
// the reverse order.

#include <memory>
#include <string>

#include "tessel/vst3/interfaces.h"

namespace transpona::render {

// The library to open for path: a bundle folder gives
// Contents/x86_64-linux/<stem>.so (Contents/MacOS/<stem> on macOS); any
// other existing file is taken as the module itself. Throws Failure.
std::string ResolveModulePath(const std::string& path);

// The bundle used without --plugin: pitch_tonewarp.vst3 next to the
// executable if it exists, else the one the build tree produces.
std::string DefaultBundlePath();

class PluginModule {
public:
    // Throws Failure with the loader's message when the module cannot be
    // opened, lacks an export, refuses its entry call or has no factory.
    static std::unique_ptr<PluginModule> Load(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    const std::string& path() const { return path_; }
    tessel::vst3::IPluginFactory* factory() const { return factory_; }

private:
    PluginModule() = default;

    std::string path_;
    void* handle_ = nullptr;
    bool (*exit_)() = nullptr;
    tessel::vst3::IPluginFactory* factory_ = nullptr;
};

}  // namespace transpona::render
