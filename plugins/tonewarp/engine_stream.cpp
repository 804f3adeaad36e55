/*
 * Loads the pitch engine from a shared library at run time and runs audio streams through the C
 * functions it exports. openStream finds the library's path and passes it to Open, which checks
 * the arguments and has st_open load the library, resolve its functions into a zeroed record and
 * create the stream. A Stream then owns that record, and its methods call through it until Close
 * destroys the engine stream, unloads the library and frees the record.
 */
#include "plugins/tonewarp/engine_stream.h"

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plugins/tonewarp/bundle_data.h"

namespace tonewarp {

namespace {

// A missing name gives a null pointer, which the caller must test. Nothing checks Fn against the
// library's real signature.
template <typename Fn>
Fn symbol(void* module, const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
}

constexpr const char* kAbsolutePath = "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path";

}  // namespace

int st_open(nativeStream* s, const char* path, uint32_t sampleRate, uint32_t channels, uint32_t maxBlock) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, perhaps in the
    // middle of audio.
    void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return 1;

    auto version = symbol<int32_t (*)()>(module, "tessel_pitch_version");
    auto create = symbol<void* (*)(uint32_t, uint32_t, uint32_t)>(module, "tessel_pitch_create");
    s->destroy = symbol<void (*)(void*)>(module, "tessel_pitch_destroy");
    s->pitch = symbol<int32_t (*)(void*, float)>(module, "tessel_pitch_pitch");
    s->process = symbol<int32_t (*)(void*, float*, uint32_t)>(module, "tessel_pitch_process");
    s->set_setting = symbol<int32_t (*)(void*, uint32_t, uint32_t)>(module, "tessel_pitch_set_setting");
    s->get_setting = symbol<int32_t (*)(void*, int32_t)>(module, "tessel_pitch_get_setting");
    // The null test comes first because version is called within this same condition.
    if (version == nullptr || version() != kEngineVersion || create == nullptr || s->destroy == nullptr ||
        s->pitch == nullptr || s->process == nullptr || s->set_setting == nullptr || s->get_setting == nullptr) {
        dlclose(module);
        return 2;
    }

    s->stream = create(sampleRate, channels, maxBlock);
    if (s->stream == nullptr) {
        dlclose(module);
        return 3;
    }

    // This symbol is optional: without it the stream still opens, with the setting at 0.
    auto realtime = symbol<int32_t (*)()>(module, "tessel_pitch_realtime_settings");
    s->realtime_settings = (realtime != nullptr && realtime() == 1) ? 1 : 0;
    s->module = module;
    return 0;
}

void st_close(nativeStream* s) {
    // The engine's destroy code lives in the module, so it must run before dlclose.
    s->destroy(s->stream);
    s->stream = nullptr;
    dlclose(s->module);
    s->module = nullptr;
}

int32_t st_pitch(nativeStream* s, float ratio) { return s->pitch(s->stream, ratio); }

int32_t st_process(nativeStream* s, float* samples, uint32_t frames) { return s->process(s->stream, samples, frames); }

int32_t st_set_setting(nativeStream* s, uint32_t id, uint32_t value) { return s->set_setting(s->stream, id, value); }

int32_t st_get_setting(nativeStream* s, int32_t id) { return s->get_setting(s->stream, id); }

void Stream::Close() {
    if (native == nullptr) return;
    st_close(native);
    std::free(native);
    native = nullptr;
}

bool Stream::SetPitch(float ratio) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (native == nullptr || !(ratio >= 0.5f && ratio <= 2.0f)) return false;
    return st_pitch(native, ratio) != 0;
}

ProcessResult Stream::ProcessPrefix(std::span<float> block) {
    if (native == nullptr) return {0, false};
    // Samples are counted across channels: 1024 floats in stereo are 512 frames, the unit of
    // maxBlock and of the engine's result.
    const size_t frames = block.size() / channels;
    if (frames > maxBlock || block.size() % channels != 0) return {0, false};
    if (frames == 0) return {0, true};
    const int32_t r = st_process(native, block.data(), static_cast<uint32_t>(frames));
    // A count above the frames given would send the caller past the end of its block, so it counts
    // as failure, like a negative one.
    if (r < 0 || static_cast<size_t>(r) > frames) return {0, false};
    return {static_cast<uint32_t>(r), true};
}

tessel::Result<std::unique_ptr<Stream>> Open(std::string_view path, uint32_t sampleRate, uint32_t channels,
                                             uint32_t maxBlock) {
    if (path.empty() || path.front() != '/') return tessel::Error(kAbsolutePath);
    if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 2 || maxBlock < 1 || maxBlock > 16384)
        return tessel::Error("Pitch engine 1.4.1: unsupported rate, channel count, or block size");

    auto* native = static_cast<nativeStream*>(std::calloc(1, sizeof(nativeStream)));
    if (native == nullptr) return tessel::Error("Pitch engine 1.4.1: cannot allocate stream handle");

    // A string_view need not end in a null character, which dlopen requires.
    const std::string cpath(path);
    const int rc = st_open(native, cpath.c_str(), sampleRate, channels, maxBlock);
    if (rc == 0) return std::make_unique<Stream>(native, channels, maxBlock);

    // st_open has already unloaded the library on failure, but the record still belongs to this
    // function.
    std::free(native);
    switch (rc) {
        case 1:
            return tessel::Errorf("Pitch engine 1.4.1: cannot load {}", cpath);
        case 2:
            return tessel::Errorf("Pitch engine 1.4.1: incompatible streaming ABI in {}", cpath);
        default:
            return tessel::Error("Pitch engine 1.4.1: initialization failed");
    }
}

tessel::Result<std::unique_ptr<StereoStream>> openStream(uint32_t sampleRate, int32_t maxBlock) {
    auto path = File(kEngineVariable, kEngineFile);
    if (!path.ok()) return tessel::Errorf("{}: {}", kAbsolutePath, path.error());
    // A negative size becomes 0, which Open rejects as unsupported.
    auto stream = Open(path.value(), sampleRate, 2, maxBlock < 0 ? 0u : static_cast<uint32_t>(maxBlock));
    if (!stream.ok()) return stream.error();
    return std::unique_ptr<StereoStream>(std::move(stream).value());
}

}  // namespace tonewarp
