#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tessel/base/error.h"

namespace tonewarp {

// The engine library's file inside the bundle's resources.
#if defined(__APPLE__)
inline constexpr std::string_view kEngineFile = "tonewarp/libtessel-pitch141.dylib";
#else
inline constexpr std::string_view kEngineFile = "tonewarp/libtessel-pitch141.so";
#endif
inline constexpr std::string_view kEngineVariable = "TESSEL_PITCH_LIBRARY";
inline constexpr int32_t kEngineVersion = 10401;

// Frames written back by one engine call, and whether the call succeeded.
struct ProcessResult {
    uint32_t frames = 0;
    bool ok = false;
};

// What the processor needs of an engine stream. Blocks are interleaved
// stereo, processed in place; the engine writes back only the frames it has
// ready, from the start of the block.
class StereoStream {
public:
    virtual ~StereoStream() = default;
    virtual void Close() = 0;
    virtual ProcessResult ProcessPrefix(std::span<float> block) = 0;
    virtual bool Process(std::span<float> block) { return ProcessPrefix(block).ok; }
    virtual bool SetPitch(float ratio) = 0;
};

using StreamOpener = std::function<tessel::Result<std::unique_ptr<StereoStream>>(uint32_t sampleRate, int32_t maxBlock)>;

// The record the shims work on: from calloc, returned with free.
struct nativeStream {
    void* module;
    void* stream;
    void (*destroy)(void*);
    int32_t (*pitch)(void*, float);
    int32_t (*process)(void*, float*, uint32_t);
    int32_t (*set_setting)(void*, uint32_t, uint32_t);
    int32_t (*get_setting)(void*, int32_t);
    int32_t realtime_settings;
};

// Thin calls through the record. st_open returns 0 on success, 1 when the
// library does not load, 2 for a wrong version or a missing symbol, 3 when
// the engine refuses to create the stream; on failure nothing stays loaded.
int st_open(nativeStream* s, const char* path, uint32_t sampleRate, uint32_t channels, uint32_t maxBlock);
void st_close(nativeStream* s);
int32_t st_pitch(nativeStream* s, float ratio);
int32_t st_process(nativeStream* s, float* samples, uint32_t frames);
int32_t st_set_setting(nativeStream* s, uint32_t id, uint32_t value);
int32_t st_get_setting(nativeStream* s, int32_t id);

// One engine stream in a loaded engine library. The library stays loaded
// while any stream holds it.
class Stream final : public StereoStream {
public:
    Stream(nativeStream* native, uint32_t channels, uint32_t maxBlock)
        : native(native), channels(channels), maxBlock(maxBlock) {}
    ~Stream() override { Close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void Close() override;
    ProcessResult ProcessPrefix(std::span<float> block) override;
    bool SetPitch(float ratio) override;

    bool IsOpen() const { return native != nullptr; }
    uint32_t Channels() const { return channels; }
    uint32_t MaxBlock() const { return maxBlock; }
    // 1 when the library reports real-time settings support.
    int32_t RealtimeSettings() const { return native != nullptr ? native->realtime_settings : 0; }

private:
    nativeStream* native;
    uint32_t channels;
    uint32_t maxBlock;
};

// Loads the library at an absolute path and creates one stream in it.
tessel::Result<std::unique_ptr<Stream>> Open(std::string_view path, uint32_t sampleRate, uint32_t channels,
                                             uint32_t maxBlock);

// The product's opener: the library from TESSEL_PITCH_LIBRARY or the
// bundle, a stereo stream.
tessel::Result<std::unique_ptr<StereoStream>> openStream(uint32_t sampleRate, int32_t maxBlock);

}  // namespace tonewarp
