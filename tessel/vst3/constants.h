/*
 * Defines the numbers and strings that cross the VST3 binary interface. The interface fixes their
 * values, so changing one would still compile but break agreement with the other side. Some groups
 * are flags, separate bits to combine with OR; others are plain codes to compare whole. The same
 * number recurs in several groups, so a constant has meaning only in the field it belongs to.
 */
#pragma once

// Constant values of the VST3 binary interface used by the bridge.

#include "tessel/vst3/types.h"

namespace tessel::vst3 {

// Media types, bus directions, bus types, bus flags.
inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
// A count, not a media type: valid types run from 0 to kNumMediaTypes - 1.
inline constexpr int32 kNumMediaTypes = 2;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr uint32 kDefaultActive = 1;
inline constexpr uint32 kIsControlVoltage = 2;

// I/O modes, process modes, sample sizes, tails.
inline constexpr IoMode kSimple = 0;
inline constexpr IoMode kAdvanced = 1;
inline constexpr IoMode kOfflineProcessing = 2;
inline constexpr int32 kRealtime = 0;
inline constexpr int32 kPrefetch = 1;
inline constexpr int32 kOffline = 2;
inline constexpr int32 kSample32 = 0;
inline constexpr int32 kSample64 = 1;
inline constexpr uint32 kNoTail = 0;
// A marker rather than a length, so test for it before doing arithmetic: adding 1 in 32 bits wraps
// to 0, which is kNoTail.
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

// Class flags of PClassInfo2.
inline constexpr uint32 kDistributable = 1;
inline constexpr uint32 kSimpleModeSupported = 2;

// Speakers and arrangements.
inline constexpr Speaker kSpeakerL = 0x1;
inline constexpr Speaker kSpeakerR = 0x2;
inline constexpr Speaker kSpeakerC = 0x4;
inline constexpr Speaker kSpeakerLfe = 0x8;
inline constexpr Speaker kSpeakerLs = 0x10;
inline constexpr Speaker kSpeakerRs = 0x20;
inline constexpr Speaker kSpeakerLc = 0x40;
inline constexpr Speaker kSpeakerRc = 0x80;
inline constexpr Speaker kSpeakerS = 0x100;
// The same bit under a second name, so a mask cannot hold both as separate channels.
inline constexpr Speaker kSpeakerCs = kSpeakerS;
inline constexpr Speaker kSpeakerSl = 0x200;
inline constexpr Speaker kSpeakerSr = 0x400;
// Mono has a bit of its own, so kMono shares none with kStereo and is not a subset of it.
inline constexpr Speaker kSpeakerM = 0x80000;

inline constexpr SpeakerArrangement kEmpty = 0x0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = 0x3;
inline constexpr SpeakerArrangement k30Cine = 0x7;
// L, R, Ls and Rs: 0x3 + 0x30. Adding C (0x4) gives k50, and Lfe (0x8) on top gives k51.
inline constexpr SpeakerArrangement k40Music = 0x33;
inline constexpr SpeakerArrangement k50 = 0x37;
inline constexpr SpeakerArrangement k51 = 0x3F;
// k50 plus Sl and Sr (0x600); k71Music adds Lfe.
inline constexpr SpeakerArrangement k70Music = 0x637;
inline constexpr SpeakerArrangement k71Music = 0x63F;
// k50 plus Lc and Rc (0xC0). It has seven channels like k70Music but a different mask, so a
// channel count alone does not identify an arrangement.
inline constexpr SpeakerArrangement k70Cine = 0xF7;
inline constexpr SpeakerArrangement k71Cine = 0xFF;

// Restart flags.
inline constexpr int32 kReloadComponent = 1;
inline constexpr int32 kIoChanged = 2;
inline constexpr int32 kParamValuesChanged = 4;
inline constexpr int32 kLatencyChanged = 8;
inline constexpr int32 kParamTitlesChanged = 16;
inline constexpr int32 kMidiCCAssignmentChanged = 32;
inline constexpr int32 kNoteExpressionChanged = 64;
inline constexpr int32 kIoTitlesChanged = 128;
inline constexpr int32 kPrefetchableSupportChanged = 256;
inline constexpr int32 kRoutingInfoChanged = 512;
inline constexpr int32 kKeyswitchChanged = 1024;
inline constexpr int32 kParamIDMappingChanged = 2048;

// Parameter flags and IDs.
inline constexpr int32 kNoFlags = 0;
inline constexpr int32 kCanAutomate = 1;
inline constexpr int32 kIsReadOnly = 2;
inline constexpr int32 kIsWrapAround = 4;
inline constexpr int32 kIsList = 8;
inline constexpr int32 kIsHidden = 16;
inline constexpr int32 kIsProgramChange = 0x8000;
inline constexpr int32 kIsBypass = 0x10000;
// Lies above kMaxParamId, so it cannot collide with an ID in the range from kMinParamId to
// kMaxParamId.
inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr ParamID kMinParamId = 0;
inline constexpr ParamID kMaxParamId = 0x7FFFFFFF;

// Process context state bits.
inline constexpr uint32 kPlaying = 2;
inline constexpr uint32 kCycleActive = 4;
inline constexpr uint32 kRecording = 8;
inline constexpr uint32 kSystemTimeValid = 256;
inline constexpr uint32 kProjectTimeMusicValid = 512;
inline constexpr uint32 kTempoValid = 1024;
inline constexpr uint32 kBarPositionValid = 2048;
inline constexpr uint32 kCycleValid = 4096;
inline constexpr uint32 kTimeSigValid = 8192;
inline constexpr uint32 kSmpteValid = 16384;
inline constexpr uint32 kClockValid = 32768;
inline constexpr uint32 kContTimeValid = 131072;
inline constexpr uint32 kChordValid = 262144;
// These two qualify the frame rate and are not state bits: kDropRate has the same value as
// kPlaying.
inline constexpr uint32 kPullDownRate = 1;
inline constexpr uint32 kDropRate = 2;

// Process context requirements bits.
inline constexpr uint32 kNeedSystemTime = 1;
inline constexpr uint32 kNeedContinousTimeSamples = 2;
inline constexpr uint32 kNeedProjectTimeMusic = 4;
inline constexpr uint32 kNeedBarPositionMusic = 8;
inline constexpr uint32 kNeedCycleMusic = 16;
inline constexpr uint32 kNeedSamplesToNextClock = 32;
inline constexpr uint32 kNeedTempo = 64;
inline constexpr uint32 kNeedTimeSignature = 128;
inline constexpr uint32 kNeedChord = 256;
inline constexpr uint32 kNeedFrameRate = 512;
inline constexpr uint32 kNeedTransportState = 1024;

// Event types and flags.
inline constexpr uint16 kNoteOnEvent = 0;
inline constexpr uint16 kNoteOffEvent = 1;
inline constexpr uint16 kDataEvent = 2;
inline constexpr uint16 kPolyPressureEvent = 3;
inline constexpr uint16 kNoteExpressionValueEvent = 4;
inline constexpr uint16 kNoteExpressionTextEvent = 5;
inline constexpr uint16 kChordEvent = 6;
inline constexpr uint16 kScaleEvent = 7;
inline constexpr uint16 kLegacyMIDICCOutEvent = 0xFFFF;
// Event flags, kept apart from the event type: kIsLive has the same value as kNoteOffEvent.
inline constexpr uint16 kIsLive = 1;
inline constexpr uint16 kUserReserved1 = 0x4000;
inline constexpr uint16 kUserReserved2 = 0x8000;
// The kind of payload in a kDataEvent, not an event type.
inline constexpr uint32 kMidiSysEx = 0;

// Units and program lists.
inline constexpr UnitID kRootUnitId = 0;
// Absence is -1 because 0 is a real unit, the root; a test for zero would confuse the two.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr int32 kAllProgramInvalid = -1;

// Factory.
inline constexpr int32 kClassesDiscardable = 1;
inline constexpr int32 kLicenseCheck = 2;
inline constexpr int32 kComponentNonDiscardable = 8;
inline constexpr int32 kUnicode = 16;
// The largest int32, so adding to it would overflow.
inline constexpr int32 kManyInstances = 0x7FFFFFFF;

// IBStream seek modes.
inline constexpr int32 kIBSeekSet = 0;
inline constexpr int32 kIBSeekCur = 1;
inline constexpr int32 kIBSeekEnd = 2;

// MIDI controller numbers.
inline constexpr CtrlNumber kAfterTouch = 128;
inline constexpr CtrlNumber kPitchBend = 129;
// Covers controllers 0 to 129. It equals kCtrlProgramChange, so a table of this size has no slot
// for the three codes below.
inline constexpr CtrlNumber kCountCtrlNumber = 130;
inline constexpr CtrlNumber kCtrlProgramChange = 130;
inline constexpr CtrlNumber kCtrlPolyPressure = 131;
inline constexpr CtrlNumber kCtrlQuarterFrame = 132;

// Knob modes.
inline constexpr KnobMode kCircularMode = 0;
inline constexpr KnobMode kRelativCircularMode = 1;
inline constexpr KnobMode kLinearMode = 2;

// Strings.
inline constexpr const char* kVstAudioEffectClass = "Audio Module Class";
inline constexpr const char* kVstComponentControllerClass = "Component Controller Class";
inline constexpr const char* kEditorViewType = "editor";
inline constexpr const char* kPlatformTypeNSView = "NSView";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";
inline constexpr const char* kPlatformTypeHWND = "HWND";
inline constexpr const char* kFx = "Fx";
// The bar separates a category from its subcategory within one string.
inline constexpr const char* kFxPitchShift = "Fx|Pitch Shift";
inline constexpr const char* kSdkVersionString = "VST 3.7.14";

}  // namespace tessel::vst3
