/*
 * Turns a plug-in path into a loaded library with its factory, and undoes it all on destruction.
 * Load resolves the path, opens the library, looks up its exports, calls the entry function and
 * only then asks for the factory. Each result is stored in the PluginModule once its step has
 * succeeded, so when Load throws midway the destructor undoes just the steps that were completed.
 */
#include "tools/render/plugin_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "tessel/vst3/iids.h"
#include "tools/render/failure.h"

#ifndef TRANSPONA_DEFAULT_BUNDLE
#define TRANSPONA_DEFAULT_BUNDLE "pitch_tonewarp.vst3"
#endif

namespace transpona::render {

namespace fs = std::filesystem;
using namespace tessel::vst3;

namespace {

constexpr const char* kBundleName = "pitch_tonewarp.vst3";

#if defined(__APPLE__)
constexpr const char* kEntryName = "bundleEntry";
constexpr const char* kExitName = "bundleExit";
#else
constexpr const char* kEntryName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
#endif

// Reading dlerror also clears it, so the message can be fetched only once per failure; null means
// none is pending.
std::string DlError() {
    const char* e = dlerror();
    return e != nullptr ? e : "unknown error";
}

}  // namespace

std::string ResolveModulePath(const std::string& path) {
    std::error_code ec;
    const fs::path p(path);
    const auto status = fs::status(p, ec);
    if (ec || !fs::exists(status)) {
        throw Failure(fmt::format("cannot load the plug-in {}: no such file or directory", path));
    }
    if (!fs::is_directory(status)) return path;
    fs::path dir = p;
    // A trailing slash leaves the last path element empty; without this step the stem would be
    // empty too.
    if (!dir.has_filename()) dir = dir.parent_path();  // "x.vst3/"
    const std::string stem = dir.stem().string();
#if defined(__APPLE__)
    const fs::path module = dir / "Contents" / "MacOS" / stem;
#else
    const fs::path module = dir / "Contents" / "x86_64-linux" / (stem + ".so");
#endif
    if (!fs::is_regular_file(module, ec)) {
        throw Failure(fmt::format("cannot load the plug-in {}: not a VST3 bundle (no {})", path, module.string()));
    }
    return module.string();
}

std::string DefaultBundlePath() {
    std::error_code ec;
    // Where there is no /proc, as on macOS, the link cannot be read and the build-time path is
    // used.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path() / kBundleName;
        if (fs::exists(beside, ec)) return beside.string();
    }
    return TRANSPONA_DEFAULT_BUNDLE;
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path) {
    const std::string file = ResolveModulePath(path);
    std::unique_ptr<PluginModule> m(new PluginModule());
    m->path_ = path;
    dlerror();
    m->handle_ = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (m->handle_ == nullptr) throw Failure(fmt::format("cannot load the plug-in {}: {}", path, DlError()));

    auto symbol = [&](const char* name) {
        dlerror();
        void* s = dlsym(m->handle_, name);
        if (s == nullptr) {
            throw Failure(fmt::format("cannot load the plug-in {}: it does not export {}", path, name));
        }
        return s;
    };
    auto* entry = reinterpret_cast<bool (*)(void*)>(symbol(kEntryName));
    // Looked up before the entry function runs, so a module without its exit function is refused
    // while still uninitialized.
    auto* exitFn = reinterpret_cast<bool (*)()>(symbol(kExitName));
    auto* getFactory = reinterpret_cast<IPluginFactory* (*)()>(symbol("GetPluginFactory"));

    // Linux hands the module its dlopen handle; on macOS the entry wants a
    // CFBundleRef, which this tool does not create.
#if defined(__APPLE__)
    void* entryArg = nullptr;
#else
    void* entryArg = m->handle_;
#endif
    if (!entry(entryArg)) throw Failure(fmt::format("cannot load the plug-in {}: {} failed", path, kEntryName));
    // Set only after the entry call succeeded: a module that refused it is closed without its exit
    // function being called.
    m->exit_ = exitFn;

    IPluginFactory* f = getFactory();
    if (f == nullptr) throw Failure(fmt::format("cannot load the plug-in {}: GetPluginFactory returned no factory", path));
    void* asked = nullptr;
    // Under COM rules a successful query hands out a reference of its own, so the first one is
    // released and the module keeps exactly one.
    if (QueryInterface(f, kIPluginFactoryIID, &asked) == kResultOk && asked != nullptr) {
        Release(f);
        f = static_cast<IPluginFactory*>(asked);
    }
    m->factory_ = f;
    return m;
}

// The order matters: the factory's code lives in the library, so it is released before the exit
// call and dlclose. Plug-in objects must be gone by then.
PluginModule::~PluginModule() {
    if (factory_ != nullptr) Release(factory_);
    if (exit_ != nullptr) exit_();
    if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace transpona::render
