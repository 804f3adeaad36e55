/*
 * Lays out the structs that cross the boundary between host and plug-in, byte for byte as VST 3
 * defines them on 64-bit targets. The tables in interfaces.h pass them by pointer: factory and
 * controller records are filled for the caller, while ProcessData carries a block of audio
 * together with its events, parameter changes and timing. Both sides compile their own copy of
 * these layouts, so field order, width and padding are a contract. When a field changes, its
 * assertions in the second half must be worked out again from the standard, not adjusted until
 * they pass.
 */
#pragma once

// Records the host and the plug-in exchange. Plain natural alignment, no
// packing directive: every size and offset is checked below so a layout
// mistake breaks the build instead of a host.

#include <cstddef>

#include "tessel/vst3/types.h"

namespace tessel::vst3 {

// Declared here because ProcessData needs only pointers to them. Including interfaces.h instead
// would be circular, since that header includes this one.
struct IParameterChanges;
struct IEventList;

// Factory records.

struct PFactoryInfo {
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

// 16 bytes of cid, 4 of cardinality, 32 and 64 of text make 116, with no padding.
struct PClassInfo {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

// The first 116 bytes match PClassInfo field for field, and the additions follow from there.
struct PClassInfo2 {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion become char16; category and subCategories stay char8.
// The wider name takes 128 bytes from offset 52, which moves classFlags to 180 from 116 in
// PClassInfo2. Array lengths count units, not bytes, so a copy sized by sizeof differs between the
// two records.
struct PClassInfoW {
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

// Component records.

struct BusInfo {
    int32 mediaType;
    int32 direction;
    int32 channelCount;
    String128 name;
    int32 busType;
    uint32 flags;
};

struct RoutingInfo {
    int32 mediaType;
    int32 busIndex;
    int32 channel;
};

// Processing records.

struct ProcessSetup {
    int32 processMode;
    int32 symbolicSampleSize;
    // An upper limit for numSamples in later process calls, not the size of each block. Buffers
    // should be sized by it.
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One bus: an array of channel pointers and its length. Four bytes of padding follow numChannels.
struct AudioBusBuffers {
    int32 numChannels;
    // One bit per channel, with bit 0 for channel 0. Channels 0 and 1 both silent give the value
    // 3.
    uint64 silenceFlags;
    // Both members are the same pointer at offset 16. symbolicSampleSize decides which one to use;
    // the wrong choice would read float samples as double or the reverse.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate {
    uint32 framesPerSecond;
    uint32 flags;
};

// Timing for one block. Bits in state tell which of the optional fields are filled in, so test the
// bit before using such a field. samplesToNextClock ends at 108, and 4 bytes of tail padding bring
// the size to 112, a multiple of 8.
struct ProcessContext {
    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// Five 4-byte fields take 20 bytes, padding fills up to 24, and seven pointers then end at 80.
struct ProcessData {
    int32 processMode;
    int32 symbolicSampleSize;
    // May be 0 when the host only wants to deliver parameter changes. The audio buffers must not
    // be touched in that case.
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    // An array of numInputs entries, as outputs is one of numOutputs. The bus counts come from
    // here, not from a terminator in the array.
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    // Optional, as are the two event lists and processContext. Each may be null and needs its own
    // test.
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// Events.

struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    // Ties later note-off, pressure and expression events to this note. The value -1 means that no
    // ID was given, and then channel and pitch have to identify the note.
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

// The data itself lies elsewhere, size bytes long. Copying the record copies only the pointer, so
// a receiver that needs the bytes later must copy them too.
struct DataEvent {
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

// textLen ends at 12, so 4 bytes of padding precede the pointer. At 24 bytes this is the largest
// member of Event's union and sets the size of the whole record.
struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const char16* text;
};

// Four 16-bit fields fill exactly 8 bytes, so text needs no padding before it.
struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const char16* text;
};

// One field fewer than ChordEvent: the three 16-bit fields end at 6, and 2 bytes of padding keep
// text at offset 8. Note that textLen is at 4 here and at 6 there.
struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const char16* text;
};

// Made of single bytes, hence the alignment of 1. channel and the two values are signed, unlike
// controlNumber.
struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// A common header followed by one payload. type says which union member is valid and must be
// checked before reading one. The header ends at 20, but the union contains pointers and a double,
// so it starts at 24; with 24 bytes of payload the record is 48 long.
struct Event {
    int32 busIndex;
    // Position inside the current block, counted in samples from its start.
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

// Controller records.

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // 0 stands for a continuous parameter. Otherwise there is one more value than steps: 1 gives
    // an on/off switch, 3 gives four values.
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// parentUnitId links the units into a tree by ID, not by index, and programListId names a list in
// the same way.
struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

// View record.

struct ViewRect {
    int32 left;
    int32 top;
    int32 right;
    int32 bottom;
};

// Checks one offset and names the record and field in the error text. offsetof accepts members of
// the anonymous unions as if they belonged to the record.
#define TESSEL_VST3_FIELD(R, f, off) static_assert(offsetof(R, f) == (off), #R "." #f)
// Size and alignment are checked along with the offsets because tail padding shows in no field
// offset. It matters for arrays such as the bus buffers, where the size is the step to the next
// entry.
#define TESSEL_VST3_RECORD(R, size, align) \
    static_assert(sizeof(R) == (size), #R " size");  \
    static_assert(alignof(R) == (align), #R " alignment")

TESSEL_VST3_RECORD(PFactoryInfo, 452, 4);
TESSEL_VST3_FIELD(PFactoryInfo, vendor, 0);
TESSEL_VST3_FIELD(PFactoryInfo, url, 64);
TESSEL_VST3_FIELD(PFactoryInfo, email, 320);
TESSEL_VST3_FIELD(PFactoryInfo, flags, 448);

TESSEL_VST3_RECORD(PClassInfo, 116, 4);
TESSEL_VST3_FIELD(PClassInfo, cid, 0);
TESSEL_VST3_FIELD(PClassInfo, cardinality, 16);
TESSEL_VST3_FIELD(PClassInfo, category, 20);
TESSEL_VST3_FIELD(PClassInfo, name, 52);

TESSEL_VST3_RECORD(PClassInfo2, 440, 4);
TESSEL_VST3_FIELD(PClassInfo2, cid, 0);
TESSEL_VST3_FIELD(PClassInfo2, cardinality, 16);
TESSEL_VST3_FIELD(PClassInfo2, category, 20);
TESSEL_VST3_FIELD(PClassInfo2, name, 52);
TESSEL_VST3_FIELD(PClassInfo2, classFlags, 116);
TESSEL_VST3_FIELD(PClassInfo2, subCategories, 120);
TESSEL_VST3_FIELD(PClassInfo2, vendor, 248);
TESSEL_VST3_FIELD(PClassInfo2, version, 312);
TESSEL_VST3_FIELD(PClassInfo2, sdkVersion, 376);

// Follow the text fields: 184 plus 128 gives 312 for vendor, then each char16 array of 64 adds
// 128, giving 440, 568 and finally 696.
TESSEL_VST3_RECORD(PClassInfoW, 696, 4);
TESSEL_VST3_FIELD(PClassInfoW, cid, 0);
TESSEL_VST3_FIELD(PClassInfoW, cardinality, 16);
TESSEL_VST3_FIELD(PClassInfoW, category, 20);
TESSEL_VST3_FIELD(PClassInfoW, name, 52);
TESSEL_VST3_FIELD(PClassInfoW, classFlags, 180);
TESSEL_VST3_FIELD(PClassInfoW, subCategories, 184);
TESSEL_VST3_FIELD(PClassInfoW, vendor, 312);
TESSEL_VST3_FIELD(PClassInfoW, version, 440);
TESSEL_VST3_FIELD(PClassInfoW, sdkVersion, 568);

TESSEL_VST3_RECORD(BusInfo, 276, 4);
TESSEL_VST3_FIELD(BusInfo, mediaType, 0);
TESSEL_VST3_FIELD(BusInfo, direction, 4);
TESSEL_VST3_FIELD(BusInfo, channelCount, 8);
TESSEL_VST3_FIELD(BusInfo, name, 12);
TESSEL_VST3_FIELD(BusInfo, busType, 268);
TESSEL_VST3_FIELD(BusInfo, flags, 272);

TESSEL_VST3_RECORD(RoutingInfo, 12, 4);
TESSEL_VST3_FIELD(RoutingInfo, mediaType, 0);
TESSEL_VST3_FIELD(RoutingInfo, busIndex, 4);
TESSEL_VST3_FIELD(RoutingInfo, channel, 8);

TESSEL_VST3_RECORD(ProcessSetup, 24, 8);
TESSEL_VST3_FIELD(ProcessSetup, processMode, 0);
TESSEL_VST3_FIELD(ProcessSetup, symbolicSampleSize, 4);
TESSEL_VST3_FIELD(ProcessSetup, maxSamplesPerBlock, 8);
TESSEL_VST3_FIELD(ProcessSetup, sampleRate, 16);

// The stride between buses: inputs[1] starts 24 bytes after inputs[0]. The two channel pointers
// share offset 16 on purpose.
TESSEL_VST3_RECORD(AudioBusBuffers, 24, 8);
TESSEL_VST3_FIELD(AudioBusBuffers, numChannels, 0);
TESSEL_VST3_FIELD(AudioBusBuffers, silenceFlags, 8);
TESSEL_VST3_FIELD(AudioBusBuffers, channelBuffers32, 16);
TESSEL_VST3_FIELD(AudioBusBuffers, channelBuffers64, 16);

TESSEL_VST3_RECORD(ProcessData, 80, 8);
TESSEL_VST3_FIELD(ProcessData, processMode, 0);
TESSEL_VST3_FIELD(ProcessData, symbolicSampleSize, 4);
TESSEL_VST3_FIELD(ProcessData, numSamples, 8);
TESSEL_VST3_FIELD(ProcessData, numInputs, 12);
TESSEL_VST3_FIELD(ProcessData, numOutputs, 16);
TESSEL_VST3_FIELD(ProcessData, inputs, 24);
TESSEL_VST3_FIELD(ProcessData, outputs, 32);
TESSEL_VST3_FIELD(ProcessData, inputParameterChanges, 40);
TESSEL_VST3_FIELD(ProcessData, outputParameterChanges, 48);
TESSEL_VST3_FIELD(ProcessData, inputEvents, 56);
TESSEL_VST3_FIELD(ProcessData, outputEvents, 64);
TESSEL_VST3_FIELD(ProcessData, processContext, 72);

TESSEL_VST3_RECORD(Chord, 4, 2);
TESSEL_VST3_FIELD(Chord, keyNote, 0);
TESSEL_VST3_FIELD(Chord, rootNote, 1);
TESSEL_VST3_FIELD(Chord, chordMask, 2);

TESSEL_VST3_RECORD(FrameRate, 8, 4);
TESSEL_VST3_FIELD(FrameRate, framesPerSecond, 0);
TESSEL_VST3_FIELD(FrameRate, flags, 4);

// state ends at 4 and sampleRate starts at 8, which is the only inner gap. The 4-byte chord at 88
// puts smpteOffsetSubframes at 92, and the 8-byte frameRate follows at 96.
TESSEL_VST3_RECORD(ProcessContext, 112, 8);
TESSEL_VST3_FIELD(ProcessContext, state, 0);
TESSEL_VST3_FIELD(ProcessContext, sampleRate, 8);
TESSEL_VST3_FIELD(ProcessContext, projectTimeSamples, 16);
TESSEL_VST3_FIELD(ProcessContext, systemTime, 24);
TESSEL_VST3_FIELD(ProcessContext, continousTimeSamples, 32);
TESSEL_VST3_FIELD(ProcessContext, projectTimeMusic, 40);
TESSEL_VST3_FIELD(ProcessContext, barPositionMusic, 48);
TESSEL_VST3_FIELD(ProcessContext, cycleStartMusic, 56);
TESSEL_VST3_FIELD(ProcessContext, cycleEndMusic, 64);
TESSEL_VST3_FIELD(ProcessContext, tempo, 72);
TESSEL_VST3_FIELD(ProcessContext, timeSigNumerator, 80);
TESSEL_VST3_FIELD(ProcessContext, timeSigDenominator, 84);
TESSEL_VST3_FIELD(ProcessContext, chord, 88);
TESSEL_VST3_FIELD(ProcessContext, smpteOffsetSubframes, 92);
TESSEL_VST3_FIELD(ProcessContext, frameRate, 96);
TESSEL_VST3_FIELD(ProcessContext, samplesToNextClock, 104);

TESSEL_VST3_RECORD(NoteOnEvent, 20, 4);
TESSEL_VST3_FIELD(NoteOnEvent, channel, 0);
TESSEL_VST3_FIELD(NoteOnEvent, pitch, 2);
TESSEL_VST3_FIELD(NoteOnEvent, tuning, 4);
TESSEL_VST3_FIELD(NoteOnEvent, velocity, 8);
TESSEL_VST3_FIELD(NoteOnEvent, length, 12);
TESSEL_VST3_FIELD(NoteOnEvent, noteId, 16);

TESSEL_VST3_RECORD(NoteOffEvent, 16, 4);
TESSEL_VST3_FIELD(NoteOffEvent, channel, 0);
TESSEL_VST3_FIELD(NoteOffEvent, pitch, 2);
TESSEL_VST3_FIELD(NoteOffEvent, velocity, 4);
TESSEL_VST3_FIELD(NoteOffEvent, noteId, 8);
TESSEL_VST3_FIELD(NoteOffEvent, tuning, 12);

TESSEL_VST3_RECORD(DataEvent, 16, 8);
TESSEL_VST3_FIELD(DataEvent, size, 0);
TESSEL_VST3_FIELD(DataEvent, type, 4);
TESSEL_VST3_FIELD(DataEvent, bytes, 8);

TESSEL_VST3_RECORD(PolyPressureEvent, 12, 4);
TESSEL_VST3_FIELD(PolyPressureEvent, channel, 0);
TESSEL_VST3_FIELD(PolyPressureEvent, pitch, 2);
TESSEL_VST3_FIELD(PolyPressureEvent, pressure, 4);
TESSEL_VST3_FIELD(PolyPressureEvent, noteId, 8);

TESSEL_VST3_RECORD(NoteExpressionValueEvent, 16, 8);
TESSEL_VST3_FIELD(NoteExpressionValueEvent, typeId, 0);
TESSEL_VST3_FIELD(NoteExpressionValueEvent, noteId, 4);
TESSEL_VST3_FIELD(NoteExpressionValueEvent, value, 8);

TESSEL_VST3_RECORD(NoteExpressionTextEvent, 24, 8);
TESSEL_VST3_FIELD(NoteExpressionTextEvent, typeId, 0);
TESSEL_VST3_FIELD(NoteExpressionTextEvent, noteId, 4);
TESSEL_VST3_FIELD(NoteExpressionTextEvent, textLen, 8);
TESSEL_VST3_FIELD(NoteExpressionTextEvent, text, 16);

TESSEL_VST3_RECORD(ChordEvent, 16, 8);
TESSEL_VST3_FIELD(ChordEvent, root, 0);
TESSEL_VST3_FIELD(ChordEvent, bassNote, 2);
TESSEL_VST3_FIELD(ChordEvent, mask, 4);
TESSEL_VST3_FIELD(ChordEvent, textLen, 6);
TESSEL_VST3_FIELD(ChordEvent, text, 8);

TESSEL_VST3_RECORD(ScaleEvent, 16, 8);
TESSEL_VST3_FIELD(ScaleEvent, root, 0);
TESSEL_VST3_FIELD(ScaleEvent, mask, 2);
TESSEL_VST3_FIELD(ScaleEvent, textLen, 4);
TESSEL_VST3_FIELD(ScaleEvent, text, 8);

TESSEL_VST3_RECORD(LegacyMIDICCOutEvent, 4, 1);
TESSEL_VST3_FIELD(LegacyMIDICCOutEvent, controlNumber, 0);
TESSEL_VST3_FIELD(LegacyMIDICCOutEvent, channel, 1);
TESSEL_VST3_FIELD(LegacyMIDICCOutEvent, value, 2);
TESSEL_VST3_FIELD(LegacyMIDICCOutEvent, value2, 3);

// All payloads must start at 24, whatever their own alignment, since the union places its members
// at one address.
TESSEL_VST3_RECORD(Event, 48, 8);
TESSEL_VST3_FIELD(Event, busIndex, 0);
TESSEL_VST3_FIELD(Event, sampleOffset, 4);
TESSEL_VST3_FIELD(Event, ppqPosition, 8);
TESSEL_VST3_FIELD(Event, flags, 16);
TESSEL_VST3_FIELD(Event, type, 18);
TESSEL_VST3_FIELD(Event, noteOn, 24);
TESSEL_VST3_FIELD(Event, noteOff, 24);
TESSEL_VST3_FIELD(Event, data, 24);
TESSEL_VST3_FIELD(Event, polyPressure, 24);
TESSEL_VST3_FIELD(Event, noteExpressionValue, 24);
TESSEL_VST3_FIELD(Event, noteExpressionText, 24);
TESSEL_VST3_FIELD(Event, chord, 24);
TESSEL_VST3_FIELD(Event, scale, 24);
TESSEL_VST3_FIELD(Event, midiCCOut, 24);
// Absolute note field offsets: the two note records order their fields
// differently.
static_assert(offsetof(Event, noteOn) + offsetof(NoteOnEvent, tuning) == 28);
static_assert(offsetof(Event, noteOn) + offsetof(NoteOnEvent, velocity) == 32);
static_assert(offsetof(Event, noteOn) + offsetof(NoteOnEvent, length) == 36);
static_assert(offsetof(Event, noteOn) + offsetof(NoteOnEvent, noteId) == 40);
// For a note-off, bytes 28 to 31 hold velocity, where a note-on has tuning. Code that reads events
// by raw offset has to branch on type first.
static_assert(offsetof(Event, noteOff) + offsetof(NoteOffEvent, velocity) == 28);
static_assert(offsetof(Event, noteOff) + offsetof(NoteOffEvent, noteId) == 32);
static_assert(offsetof(Event, noteOff) + offsetof(NoteOffEvent, tuning) == 36);

TESSEL_VST3_RECORD(ParameterInfo, 792, 8);
TESSEL_VST3_FIELD(ParameterInfo, id, 0);
TESSEL_VST3_FIELD(ParameterInfo, title, 4);
TESSEL_VST3_FIELD(ParameterInfo, shortTitle, 260);
TESSEL_VST3_FIELD(ParameterInfo, units, 516);
TESSEL_VST3_FIELD(ParameterInfo, stepCount, 772);
TESSEL_VST3_FIELD(ParameterInfo, defaultNormalizedValue, 776);
TESSEL_VST3_FIELD(ParameterInfo, unitId, 784);
TESSEL_VST3_FIELD(ParameterInfo, flags, 788);

// Two IDs of 4 bytes, 256 bytes of name and a last ID add up to 268.
TESSEL_VST3_RECORD(UnitInfo, 268, 4);
TESSEL_VST3_FIELD(UnitInfo, id, 0);
TESSEL_VST3_FIELD(UnitInfo, parentUnitId, 4);
TESSEL_VST3_FIELD(UnitInfo, name, 8);
TESSEL_VST3_FIELD(UnitInfo, programListId, 264);

TESSEL_VST3_RECORD(ProgramListInfo, 264, 4);
TESSEL_VST3_FIELD(ProgramListInfo, id, 0);
TESSEL_VST3_FIELD(ProgramListInfo, name, 4);
TESSEL_VST3_FIELD(ProgramListInfo, programCount, 260);

TESSEL_VST3_RECORD(ViewRect, 16, 4);
TESSEL_VST3_FIELD(ViewRect, left, 0);
TESSEL_VST3_FIELD(ViewRect, top, 4);
TESSEL_VST3_FIELD(ViewRect, right, 8);
TESSEL_VST3_FIELD(ViewRect, bottom, 12);

#undef TESSEL_VST3_FIELD
#undef TESSEL_VST3_RECORD

}  // namespace tessel::vst3
