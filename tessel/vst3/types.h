#pragma once

// Basic types and result codes of the VST3 binary interface (x86-64 Linux
// and macOS, non-COM values).

#include <array>
#include <cstdint>
#include <cstring>

namespace tessel::vst3 {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;

using char8 = char;
using char16 = char16_t;
using TBool = uint8;
using tresult = int32;

using String128 = char16[128];
inline constexpr int kString128Units = 128;

// An interface or class ID as it lies in memory; the host's pointers to
// IDs need not be aligned, so they are compared bytewise.
using TUID = char8[16];
using UID = std::array<uint8_t, 16>;

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using TSamples = int64;
using TQuarterNotes = double;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using KnobMode = int32;
using CtrlNumber = int16;
using FIDString = const char8*;
using CString = const char8*;
using TimerInterval = uint64;
using FileDescriptor = int32;
using ScaleFactor = float;

inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// True when the 16 bytes at p equal id.
inline bool SameUID(const void* p, const UID& id) {
    return p != nullptr && std::memcmp(p, id.data(), id.size()) == 0;
}

// Copies the 16 bytes at p.
inline UID ReadUID(const void* p) {
    UID id{};
    std::memcpy(id.data(), p, id.size());
    return id;
}

}  // namespace tessel::vst3
