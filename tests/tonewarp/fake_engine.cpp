// Stand-ins for the engine library, one build per defect (see
// CMakeLists.txt): a wrong interface version, a missing symbol, no
// real-time report, or a creation that fails. They also record what the
// loader asked of them.

#include <stdint.h>

#ifndef FAKE_VERSION
#define FAKE_VERSION 10401
#endif

#ifndef FAKE_PROCESS_EXTRA
#define FAKE_PROCESS_EXTRA 0
#endif

// With FAKE_FAIL_AFTER, each stream refuses every call after that many
// blocks, as a failed engine stream does.

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t creates = 0;
uint32_t lastRate = 0;
uint32_t lastChannels = 0;
uint32_t lastFrames = 0;
int32_t destroys = 0;
int32_t pitches = 0;
int32_t processes = 0;
int32_t failures = 0;
[[maybe_unused]] int32_t stream = 0;
}  // namespace

FAKE_EXPORT int32_t tessel_pitch_version(void) { return FAKE_VERSION; }

#ifndef FAKE_NO_REALTIME
FAKE_EXPORT int32_t tessel_pitch_realtime_settings(void) { return 1; }
#endif

FAKE_EXPORT void* tessel_pitch_create(uint32_t rate, uint32_t channels, uint32_t frames) {
    ++creates;
    lastRate = rate;
    lastChannels = channels;
    lastFrames = frames;
#if defined(FAKE_CREATE_FAILS)
    return nullptr;
#elif defined(FAKE_FAIL_AFTER)
    return new int32_t(0);  // blocks this stream has taken
#else
    return &stream;
#endif
}

FAKE_EXPORT void tessel_pitch_destroy(void* s) {
    ++destroys;
#ifdef FAKE_FAIL_AFTER
    delete static_cast<int32_t*>(s);
#else
    (void)s;
#endif
}

FAKE_EXPORT int32_t tessel_pitch_pitch(void* s, float) {
    ++pitches;
#ifdef FAKE_FAIL_AFTER
    if (*static_cast<int32_t*>(s) >= FAKE_FAIL_AFTER) return 0;
#else
    (void)s;
#endif
    return 1;
}

// Writes nothing back and claims the whole block, or one frame more in the
// over-counting build.
FAKE_EXPORT int32_t tessel_pitch_process(void* s, float*, uint32_t frames) {
    ++processes;
#ifdef FAKE_FAIL_AFTER
    if ((*static_cast<int32_t*>(s))++ >= FAKE_FAIL_AFTER) {
        ++failures;
        return -1;
    }
#else
    (void)s;
#endif
    return int32_t(frames) + FAKE_PROCESS_EXTRA;
}

FAKE_EXPORT int32_t tessel_pitch_set_setting(void*, uint32_t, uint32_t) { return 1; }

#ifndef FAKE_NO_GET_SETTING
FAKE_EXPORT int32_t tessel_pitch_get_setting(void*, int32_t) { return 0; }
#endif

FAKE_EXPORT int32_t fake_creates(void) { return creates; }
FAKE_EXPORT int32_t fake_last_rate(void) { return int32_t(lastRate); }
FAKE_EXPORT int32_t fake_last_channels(void) { return int32_t(lastChannels); }
FAKE_EXPORT int32_t fake_last_frames(void) { return int32_t(lastFrames); }
FAKE_EXPORT int32_t fake_destroys(void) { return destroys; }
FAKE_EXPORT int32_t fake_pitches(void) { return pitches; }
FAKE_EXPORT int32_t fake_processes(void) { return processes; }
FAKE_EXPORT int32_t fake_failures(void) { return failures; }
