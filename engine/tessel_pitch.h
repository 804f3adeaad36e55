/*
 * Declares the C entry points that create, drive and destroy a pitch stream. The pointer from
 * create goes to each of the other stream calls and is released by destroy.
 */
#pragma once

// The engine library's exported interface (interface version 10401).

#include <stdint.h>

#if defined(_WIN32)
#define TESSEL_PITCH_EXPORT __declspec(dllexport)
#else
#define TESSEL_PITCH_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

TESSEL_PITCH_EXPORT int32_t tessel_pitch_version(void);
TESSEL_PITCH_EXPORT int32_t tessel_pitch_realtime_settings(void);
TESSEL_PITCH_EXPORT void* tessel_pitch_create(uint32_t sampleRate, uint32_t channels, uint32_t maxFrames);
TESSEL_PITCH_EXPORT void tessel_pitch_destroy(void* stream);
TESSEL_PITCH_EXPORT int32_t tessel_pitch_pitch(void* stream, float ratio);
// Works in place: returns the number of frames written back to samples, or -1 on failure or when
// frames exceeds the maxFrames given to create.
TESSEL_PITCH_EXPORT int32_t tessel_pitch_process(void* stream, float* samples, uint32_t frames);
TESSEL_PITCH_EXPORT int32_t tessel_pitch_set_setting(void* stream, uint32_t id, uint32_t value);
TESSEL_PITCH_EXPORT int32_t tessel_pitch_get_setting(void* stream, int32_t id);

#ifdef __cplusplus
}
#endif
