/*
 * Connects a VST3 host's audio calls to the processor. SetupProcessing builds a State with its
 * buffers reserved and publishes it; SetProcessing opens the gate that Process checks. Process
 * then maps the host's audio, events, transport and parameter changes into that State's context. A
 * block without changes runs in one ProcessAudio call, while one with changes is cut at their
 * sample offsets and run piece by piece. Notes the processor emits go back to the host after each
 * run, with offsets counted from the start of the block.
 */
#include "tessel/bridge/audio_bridge.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tessel/bridge/host_transport.h"
#include "tessel/bridge/programs.h"
#include "tessel/bus/configuration.h"
#include "tessel/param/registry.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/interfaces.h"

// Reclaiming a replaced context.
//
// setupProcessing publishes a new State with one atomic exchange of
// processCtx while a process call on the audio thread may still be working
// in the old one. Process announces the State it works in through a single
// hazard slot: it loads processCtx, stores the pointer in `hazard`, and loads
// processCtx again; only when both loads agree does it use the State (if a
// setup slipped in between it retries with the newer one). Setup, after its
// exchange, moves the old State to `retired` and frees every retired State
// that is not the one in `hazard`. All of these accesses are sequentially
// consistent, so a State setup frees can no longer be taken by process: a
// process call that announced it after setup looked at the slot sees the new
// pointer on its second load and never touches the old one. A State still
// held survives until a later setup (or the bridge's destruction) finds the
// slot moved on. One slot suffices because the host never overlaps two
// process calls of one component (the State itself belongs to the block
// being processed). Process neither waits nor allocates; setup never waits
// for process.

namespace tessel::bridge {
namespace {

using process::Channel;
using process::ParameterChange;

constexpr size_t kBlockEventCapacity = 512;
constexpr size_t kOutputEventCapacity = 128;
// Bounds for the parameter change capacity that SetupProcessing derives from the block size.
constexpr int32_t kMinChangeCapacity = 128;
constexpr int32_t kMaxChangeCapacity = 16384;

// Host queue access; every step tolerates a null object, table or slot.
int32_t changeQueueCount(vst3::IParameterChanges* c) {
    if (c == nullptr || c->vtbl == nullptr || c->vtbl->getParameterCount == nullptr) return 0;
    return c->vtbl->getParameterCount(c);
}
vst3::IParamValueQueue* changeQueue(vst3::IParameterChanges* c, int32_t index) {
    if (c == nullptr || c->vtbl == nullptr || c->vtbl->getParameterData == nullptr) return nullptr;
    return c->vtbl->getParameterData(c, index);
}
vst3::ParamID queueParamID(vst3::IParamValueQueue* q) {
    // A queue without a table also reports zero points, so the ID 0 returned for it never reaches
    // a recorded change.
    if (q->vtbl == nullptr || q->vtbl->getParameterId == nullptr) return 0;
    return q->vtbl->getParameterId(q);
}
int32_t queuePointCount(vst3::IParamValueQueue* q) {
    if (q->vtbl == nullptr || q->vtbl->getPointCount == nullptr) return 0;
    return q->vtbl->getPointCount(q);
}
vst3::tresult queuePoint(vst3::IParamValueQueue* q, int32_t index, int32_t* offset, double* value) {
    if (q->vtbl == nullptr || q->vtbl->getPoint == nullptr) return vst3::kResultFalse;
    return q->vtbl->getPoint(q, index, offset, value);
}
int32_t eventCount(vst3::IEventList* l) {
    if (l->vtbl == nullptr || l->vtbl->getEventCount == nullptr) return 0;
    return l->vtbl->getEventCount(l);
}
vst3::tresult readEvent(vst3::IEventList* l, int32_t index, vst3::Event* e) {
    if (l->vtbl == nullptr || l->vtbl->getEvent == nullptr) return vst3::kResultFalse;
    return l->vtbl->getEvent(l, index, e);
}
void addEvent(vst3::IEventList* l, vst3::Event* e) {
    if (l->vtbl == nullptr || l->vtbl->addEvent == nullptr) return;
    l->vtbl->addEvent(l, e);
}

// A host's sample position moved on to a later piece of its block. A
// position the host gives near the end of the range stays at its end
// instead of overflowing.
int64_t advanced(int64_t position, int32_t by) {
    int64_t out = 0;
    // The builtin reports overflow instead of wrapping. For example, INT64_MAX - 10 advanced by
    // 128 gives INT64_MAX.
    if (__builtin_add_overflow(position, int64_t(by), &out)) return by > 0 ? INT64_MAX : INT64_MIN;
    return out;
}

void clearBusRecords(std::vector<process::BusBuffers>& records) {
    // Clearing a vector keeps its capacity, so the channel lists can be refilled on the audio
    // thread without a new allocation.
    for (auto& r : records) r.Channels.clear();
}

// Records of one piece: for each full record, its channels longer than
// start narrowed to [start, min(length, end)); the same views go to flat.
void sliceBusBuffers(const std::vector<process::BusBuffers>& full, std::vector<process::BusBuffers>& piece,
                     std::vector<Channel>& flat, int32_t start, int32_t end) {
    // With start 128 and end 300, a 512-sample channel yields 172 samples from sample 128, a
    // 200-sample one yields 72, and a 100-sample one is left out. The flat list is only appended
    // to, so the caller must clear it beforehand.
    for (size_t i = 0; i < full.size() && i < piece.size(); ++i) {
        auto& out = piece[i].Channels;
        out.clear();
        for (const Channel& ch : full[i].Channels) {
            const auto len = int32_t(ch.size());
            if (len <= start) continue;
            const Channel view = ch.subspan(size_t(start), size_t(std::min(len, end) - start));
            out.push_back(view);
            flat.push_back(view);
        }
    }
}

// The same narrowing for a context without buses, where only the flat lists exist. It appends too,
// so the caller clears flat first.
void sliceChannels(const std::vector<Channel>& full, std::vector<Channel>& flat, int32_t start, int32_t end) {
    for (const Channel& ch : full) {
        const auto len = int32_t(ch.size());
        if (len <= start) continue;
        flat.push_back(ch.subspan(size_t(start), size_t(std::min(len, end) - start)));
    }
}

// Per-piece copies of the full records: same bus descriptions, room for
// every channel, so slicing never copies a name or grows a list.
std::vector<process::BusBuffers> pieceRecords(const std::vector<process::BusBuffers>& full) {
    std::vector<process::BusBuffers> out;
    out.reserve(full.size());
    for (const auto& r : full) {
        process::BusBuffers p;
        p.BusInfo = r.BusInfo;
        // The max turns a negative channel count into 0, which would otherwise become a huge
        // size_t in reserve.
        p.Channels.reserve(size_t(std::max(r.BusInfo.ChannelCount, 0)));
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace

// The fixed masks carry as many set bits as there are channels, for example 0x637 has seven. Other
// counts take the lowest n bits: 3 gives 0x7 and 0 gives an empty mask. From 64 up the result is
// all ones, because shifting a 64-bit value by 64 or more is undefined. A negative count throws.
vst3::SpeakerArrangement SpeakerArrangementFor(int32_t n) {
    if (n < 0) throw std::invalid_argument("negative channel count");
    switch (n) {
        case 1: return vst3::kSpeakerM;
        case 2: return vst3::kStereo;
        case 4: return 0x33;
        case 5: return 0x37;
        case 6: return 0x3F;
        case 7: return 0x637;
        case 8: return 0x63F;
        default: break;
    }
    if (n >= 64) return ~vst3::SpeakerArrangement(0);
    return (vst3::SpeakerArrangement(1) << n) - 1;
}

// Scales 0..1 to 0..127 with halves rounded away from zero: 0.5 becomes 63.5 and then 64. Values
// outside the range, infinities included, are clamped before the cast, since converting an
// out-of-range double to uint8_t is undefined.
uint8_t MidiVelocity(float velocity) {
    const double v = std::round(double(velocity) * 127.0);
    if (!(v > 0)) return 0;  // also NaN
    if (v > 127) return 127;
    return uint8_t(v);
}

AudioBridge::State::State(int32_t maxBlockSize, int32_t changeCapacity, std::shared_ptr<param::Registry> params)
    : ctx(maxBlockSize, changeCapacity, std::move(params)) {
    blockEvents.reserve(kBlockEventCapacity);
}

// Publishes a first State at the default block size, so a context exists before the host calls
// setupProcessing. The component's processor must already be set, because its parameters are read
// here.
AudioBridge::AudioBridge(ComponentCore& c) : core(c) {
    processCtx.store(new State(process::Context::kDefaultBlockSize, process::Context::kDefaultBlockSize,
                               core.processor->GetParameters()));
}

// Frees only the published State; the replaced ones still in retired are owned by unique_ptr and
// go with the member. No process call may be running by then.
AudioBridge::~AudioBridge() { delete processCtx.load(); }

// The rate is kept as the bit pattern of a double in an atomic integer, so the audio thread reads
// it without taking core.mu.
double AudioBridge::SampleRate() const { return std::bit_cast<double>(sampleRateBits.load()); }

// The State is not announced in the hazard slot here, so the returned pointer is only good until a
// setup replaces and frees it.
process::Context* AudioBridge::CurrentContext() const {
    State* s = processCtx.load();
    return s != nullptr ? &s->ctx : nullptr;
}

// The loop goes round again only if a setup published between the two loads. Each acquire needs a
// matching release, or the State stays pinned in the slot; Process ties the two together with
// Hold.
AudioBridge::State* AudioBridge::acquire() {
    State* s = processCtx.load();
    for (;;) {
        hazard.store(s);
        State* again = processCtx.load();
        if (again == s) return s;
        s = again;
    }
}

// Release order makes the finished block's accesses visible to a setup that reads the empty slot
// and then frees the State. If setup sees the clear late, freeing is merely put off.
void AudioBridge::release() { hazard.store(nullptr, std::memory_order_release); }

// Call this only after old has been swapped out of processCtx; otherwise process could still pick
// it up after the slot was checked. SetupProcessing calls it under core.mu, which keeps two setups
// from changing retired at once.
void AudioBridge::retireAndReclaim(State* old) {
    if (old != nullptr) retired.emplace_back(old);
    State* held = hazard.load();
    std::erase_if(retired, [held](const std::unique_ptr<State>& s) { return s.get() != held; });
}

// Bus arrangements, sample size, latency, tail.

Status AudioBridge::SetBusArrangements(const vst3::SpeakerArrangement* inputs, int32_t numIns,
                                       const vst3::SpeakerArrangement* outputs, int32_t numOuts) {
    // Both arrays are checked before they are read: a null array is accepted only with a count of
    // 0.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) {
        return Errorf("set bus arrangements: invalid arguments ({} inputs, {} outputs)", numIns, numOuts);
    }
    core.observe("IAudioProcessor.setBusArrangements", numIns, numOuts);
    const auto config = core.buses();
    const struct {
        const vst3::SpeakerArrangement* arr;
        int32_t count;
        bus::Direction dir;
    } sides[] = {{inputs, numIns, bus::Direction::Input}, {outputs, numOuts, bus::Direction::Output}};
    for (const auto& side : sides) {
        // The proposal is compared with the processor's own buses and never changes them. Without
        // a configuration the own count is 0, so only a proposal with no buses matches.
        const int32_t own = config ? config->GetBusCount(int32_t(bus::MediaType::Audio), int32_t(side.dir)) : 0;
        if (side.count != own) return ErrBusArrangementMismatch;
        for (int32_t i = 0; i < own; ++i) {
            const auto info = config->GetBusInfo(bus::MediaType::Audio, side.dir, i);
            if (!info || side.arr[i] != SpeakerArrangementFor(info->ChannelCount)) return ErrBusArrangementMismatch;
        }
    }
    return OK();
}

Status AudioBridge::GetBusArrangement(int32_t dir, int32_t index, vst3::SpeakerArrangement* arr) {
    core.observe("IAudioProcessor.getBusArrangement", dir, index);
    const auto config = core.buses();
    const auto info = config ? config->GetBusInfo(int32_t(bus::MediaType::Audio), dir, index) : std::nullopt;
    // The bus lookup comes before the null check on arr, so an unknown bus is reported as such
    // even when arr is null too.
    if (!info) return Errorf("get bus arrangement: {} (direction {}, index {})", bus::ErrBusNotFound, dir, index);
    if (arr == nullptr) return Errorf("get bus arrangement: nil arrangement");
    *arr = SpeakerArrangementFor(info->ChannelCount);
    return OK();
}

// Only 32-bit samples are accepted, matching the check in Process that refuses other sizes.
vst3::tresult AudioBridge::CanProcessSampleSize(int32_t size) {
    core.observe("IAudioProcessor.canProcessSampleSize", size);
    return size == vst3::kSample32 ? vst3::kResultTrue : vst3::kResultFalse;
}

uint32_t AudioBridge::GetLatencySamples() {
    core.observe("IAudioProcessor.getLatencySamples");
    return uint32_t(core.processor->GetLatencySamples());
}

uint32_t AudioBridge::GetTailSamples() {
    core.observe("IAudioProcessor.getTailSamples");
    return uint32_t(core.processor->GetTailSamples());
}

// Setup.

Status AudioBridge::SetupProcessing(const vst3::ProcessSetup* setup) {
    if (setup == nullptr) return ErrNilProcessSetup;
    std::lock_guard lock(core.mu);
    core.observe("IAudioProcessor.setupProcessing", setup->maxSamplesPerBlock, setup->processMode,
                 setup->symbolicSampleSize, setup->sampleRate);
    // A block size of zero or less keeps the one already in force.
    const int32_t maxBlock = setup->maxSamplesPerBlock > 0 ? setup->maxSamplesPerBlock : core.maxBlockSize;

    // A refused setup changes nothing: the previous rate and block size stay
    // in force for process and for the next initialize.
    if (Status st = core.processor->Initialize(setup->sampleRate, maxBlock); !st.ok()) {
        return Errorf("setup processing: initialize processor: {}", st.error());
    }
    sampleRateBits.store(std::bit_cast<uint64_t>(setup->sampleRate));
    core.maxBlockSize = maxBlock;
    // The bus configuration is fetched once and then kept, so later setups attach the same one to
    // their new State.
    if (!core.busConfig) core.busConfig = core.processor->GetBuses();

    // The change capacity follows the block size within its bounds: a block of 64 gets 128, 512
    // gets 512, and 65536 gets 16384. The State is filled completely before it is published, so
    // process never sees it half built.
    auto next = std::make_unique<State>(std::max(maxBlock, 0),
                                        std::clamp(maxBlock, kMinChangeCapacity, kMaxChangeCapacity),
                                        core.processor->GetParameters());
    if (const auto& config = core.busConfig) {
        process::Context& ctx = next->ctx;
        ctx.AttachBuses(config);
        // processChunk swaps these lists with the context's own, so both sides need the same room.
        next->chunkInput.reserve(ctx.Input.capacity());
        next->chunkOutput.reserve(ctx.Output.capacity());
        next->chunkInputBuses = pieceRecords(ctx.Buses->InputBuses);
        next->chunkOutputBuses = pieceRecords(ctx.Buses->OutputBuses);
        // Only the first event output bus is looked up; sendOutputNotes sends nothing when it is
        // absent or inactive.
        next->noteOutputBus = config->GetBusInfo(bus::MediaType::Event, bus::Direction::Output, 0);
        if (next->noteOutputBus) {
            size_t capacity = kOutputEventCapacity;
            if (auto* provider = dynamic_cast<OutputEventCapacityProvider*>(core.processor.get())) {
                // A provider can raise the capacity but not lower it: 1000 gives 1000, while 50 or
                // a negative answer leaves 128.
                capacity = std::max(capacity, size_t(std::max(provider->OutputEventCapacity(maxBlock), 0)));
                ctx.Events().ReserveOutputEvents(capacity);
            }
            next->outputEvents.reserve(capacity);
        }
    }

    // The exchange must come before the look at the hazard slot, so that the old State can no
    // longer be acquired once it is judged free.
    retireAndReclaim(processCtx.exchange(next.release()));
    return OK();
}

Status AudioBridge::SetProcessing(bool state) {
    core.observe("IAudioProcessor.setProcessing", state ? 1 : 0);
    if (auto* p = dynamic_cast<ProcessingStateProcessor*>(core.processor.get())) {
        // If the processor refuses, neither the program state nor the processing flag has changed.
        if (Status st = p->SetProcessing(state); !st.ok()) return st;
    }
    // The programs are switched on before the flag opens Process and switched off after it closes.
    // The release store pairs with the acquire load in Process, so a block that sees true also
    // sees the preparation done here.
    if (state && core.programs) core.programs->setProcessing(true);
    processing.store(state, std::memory_order_release);
    if (!state && core.programs) core.programs->setProcessing(false);
    return OK();
}

// Drops parameter changes and events left from the last block. The State is used without being
// announced in the hazard slot, so no process call or setup may run at the same time.
void AudioBridge::ResetForDeactivate() {
    State* s = processCtx.load();
    if (s == nullptr) return;
    s->ctx.ResetParameterChanges();
    s->ctx.Events().ClearAll();
}

// Process.

void SilenceOutputs(const vst3::ProcessData& data) {
    if (data.numOutputs <= 0 || data.outputs == nullptr || data.numSamples <= 0) return;
    const auto n = size_t(data.numSamples);
    const bool wide = data.symbolicSampleSize == vst3::kSample64;
    for (int32_t b = 0; b < data.numOutputs; ++b) {
        vst3::AudioBusBuffers& bus = data.outputs[b];
        if (bus.numChannels <= 0) continue;
        // One bit per channel: 2 channels give 3. From 64 channels up the mask is written out,
        // because a shift by 64 is undefined. The flags are set before the buffer check, so a bus
        // without buffers is still marked silent.
        bus.silenceFlags = bus.numChannels >= 64 ? ~uint64_t(0) : (uint64_t(1) << bus.numChannels) - 1;
        if (bus.channelBuffers32 == nullptr) continue;
        for (int32_t ch = 0; ch < bus.numChannels; ++ch) {
            if (wide) {
                if (double* p = bus.channelBuffers64[ch]) std::fill_n(p, n, 0.0);
            } else if (float* p = bus.channelBuffers32[ch]) {
                std::fill_n(p, n, 0.0f);
            }
        }
    }
}

Status AudioBridge::Process(vst3::ProcessData* data) {
    if (data == nullptr) return ErrNilProcessData;
    if (!processing.load(std::memory_order_acquire)) {
        // An idle block is a silent block, never whatever the buffers held.
        SilenceOutputs(*data);
        return OK();
    }

    struct Hold {
        AudioBridge& bridge;
        ~Hold() { bridge.release(); }
    };
    State* s = acquire();
    // Hold empties the hazard slot on each way out from here, early returns and exceptions
    // included.
    Hold hold{*this};
    if (s == nullptr) return ErrProcessingNotSetUp;

    core.observe("IAudioProcessor.process", data->numSamples, data->numInputs, data->numOutputs);
    if (data->symbolicSampleSize != vst3::kSample32) return ErrUnsupportedSampleSize;
    // The processor writes the outputs now: flags an idle block left there
    // (if the host reuses its records) must not call them silent.
    if (data->outputs != nullptr) {
        for (int32_t b = 0; b < data->numOutputs; ++b) data->outputs[b].silenceFlags = 0;
    }

    process::Context& ctx = s->ctx;
    ctx.SampleRate = SampleRate();
    // The State is reused from block to block, so whatever the last one left must go before the
    // host's data is read in. Bus descriptions stay; only their channel lists are emptied.
    ctx.ResetParameterChanges();
    ctx.Events().ClearAll();
    ctx.Input.clear();
    ctx.Output.clear();
    if (ctx.Buses) {
        clearBusRecords(ctx.Buses->InputBuses);
        clearBusRecords(ctx.Buses->OutputBuses);
    }
    const int32_t n = std::max(data->numSamples, 0);
    ctx.SetNumSamples(n);

    readTransport(data->processContext, ctx.Transport);
    mapAudio(*s, *data, n);
    readInputEvents(*s, data->inputEvents);
    readParameterChanges(*s, data->inputParameterChanges);

    // This runs after the host's changes are read, because it is handed the changes of this block.
    if (core.programs) core.programs->applyPending(ctx.ParameterChanges());

    if (ctx.ChangeCount() > 0) {
        // The host delivers changes queue by queue, one parameter after another.
        // processSampleAccurate needs them in offset order, since it groups neighbours with equal
        // offsets and only moves forward.
        ctx.SortParameterChanges();
        processSampleAccurate(*s, data->outputEvents, n);
    } else {
        publishInputEvents(*s, 0, n);
        core.processor->ProcessAudio(ctx);
        sendOutputNotes(*s, data->outputEvents, 0);
    }
    return OK();
}

// Maps a bus completely or not at all. An inactive bus, or one whose host channel count differs
// from the configured one, is skipped, so its record stays empty and the processor never sees part
// of a bus.
void AudioBridge::mapAudio(State& s, const vst3::ProcessData& data, int32_t n) {
    process::Context& ctx = s.ctx;
    if (!ctx.Buses) return;
    const struct {
        int32_t count;
        const vst3::AudioBusBuffers* host;
        std::vector<process::BusBuffers>& records;
        std::vector<Channel>& flat;
    } sides[] = {{data.numInputs, data.inputs, ctx.Buses->InputBuses, ctx.Input},
                 {data.numOutputs, data.outputs, ctx.Buses->OutputBuses, ctx.Output}};
    for (const auto& side : sides) {
        if (side.count <= 0 || side.host == nullptr) continue;
        const size_t buses = std::min(size_t(side.count), side.records.size());
        for (size_t i = 0; i < buses; ++i) {
            const vst3::AudioBusBuffers& hb = side.host[i];
            process::BusBuffers& record = side.records[i];
            const int32_t want = record.BusInfo.ChannelCount;
            if (!record.BusInfo.Active() || hb.numChannels != want) continue;
            const size_t before = side.flat.size();
            if (hb.channelBuffers32 != nullptr && hb.numChannels > 0) {
                for (int32_t ch = 0; ch < hb.numChannels; ++ch) {
                    float* p = hb.channelBuffers32[ch];
                    if (p != nullptr) side.flat.emplace_back(p, size_t(n));
                }
            }
            // For a stereo bus whose second pointer is null, flat grew by 1 instead of 2. The
            // resize takes that channel out again, and the record keeps no channels.
            if (side.flat.size() - before == size_t(want)) {
                record.Channels.assign(side.flat.begin() + std::ptrdiff_t(before), side.flat.end());
            } else {
                side.flat.resize(before);
            }
        }
    }
}

void AudioBridge::readInputEvents(State& s, vst3::IEventList* events) {
    s.blockEvents.clear();
    if (events == nullptr) return;
    const int32_t count = eventCount(events);
    for (int32_t i = 0; i < count; ++i) {
        vst3::Event& e = s.scratchEvent;
        // Zeroed for each event, so fields the host leaves unset do not carry over from the
        // previous one.
        e = vst3::Event{};
        if (readEvent(events, i, &e) != vst3::kResultOk) continue;
        midi::Event ev;
        // The offset is taken unchecked here; publishInputEvents drops events that fall outside
        // the block.
        ev.Offset = e.sampleOffset;
        if (e.type == vst3::kNoteOnEvent) {
            ev.Type = midi::EventType::NoteOn;
            ev.Channel = uint8_t(e.noteOn.channel & 0xFF);
            ev.Data1 = uint8_t(e.noteOn.pitch & 0xFF);
            ev.Data2 = MidiVelocity(e.noteOn.velocity);
        } else if (e.type == vst3::kNoteOffEvent) {
            ev.Type = midi::EventType::NoteOff;
            ev.Channel = uint8_t(e.noteOff.channel & 0xFF);
            ev.Data1 = uint8_t(e.noteOff.pitch & 0xFF);
            ev.Data2 = MidiVelocity(e.noteOff.velocity);
        } else {
            continue;
        }
        s.blockEvents.push_back(std::move(ev));
    }
}

void AudioBridge::readParameterChanges(State& s, vst3::IParameterChanges* changes) {
    if (changes == nullptr) return;
    const int32_t queues = changeQueueCount(changes);
    for (int32_t qi = 0; qi < queues; ++qi) {
        vst3::IParamValueQueue* q = changeQueue(changes, qi);
        if (q == nullptr) continue;
        const vst3::ParamID id = queueParamID(q);
        const int32_t points = queuePointCount(q);
        for (int32_t pi = 0; pi < points; ++pi) {
            // Reset for each point, so a host that sets only one of the two does not pass on the
            // other from the last point.
            s.scratchOffset = 0;
            s.scratchValue = 0;
            if (queuePoint(q, pi, &s.scratchOffset, &s.scratchValue) != vst3::kResultOk) continue;
            s.ctx.AddParameterChange(ParameterChange{id, s.scratchValue, s.scratchOffset});
        }
    }
}

// Refills the queue with the events in [start, end), shifted to the piece. For 128 to 300, an
// event at 130 arrives at 2, while one at 300 waits for the next piece. blockEvents keeps the
// block's offsets and is not consumed, so it can be read again for each piece.
void AudioBridge::publishInputEvents(State& s, int32_t start, int32_t end) {
    midi::EventQueue& q = s.ctx.Events().inputQueue;
    q.Clear();
    for (const midi::Event& ev : s.blockEvents) {
        if (ev.Offset < start || ev.Offset >= end) continue;
        midi::Event piece = ev;
        piece.Offset -= start;
        q.Add(std::move(piece));
    }
}

// Runs the audio before each group of changes, then applies the group. With n = 512 and changes at
// 0, 128, 128 and 600, the first applies at once, samples 0 to 128 run, both changes at 128 apply,
// samples 128 to 512 run, and the last applies after them. With n = 0 the changes still apply but
// no audio runs.
void AudioBridge::processSampleAccurate(State& s, vst3::IEventList* out, int32_t n) {
    const auto changes = s.ctx.ParameterChanges();
    const ParameterChange* all = changes.data();
    int32_t start = 0;
    size_t i = 0;
    while (i < changes.size()) {
        const int32_t offset = all[i].SampleOffset;
        size_t j = i;
        while (j < changes.size() && all[j].SampleOffset == offset) ++j;
        // An offset past the block is cut to n, and a negative one gives no piece, so its change
        // applies before any audio.
        const int32_t stop = std::min(offset, n);
        if (start < stop) {
            processChunk(s, out, start, stop, n);
            start = stop;
        }
        for (size_t k = i; k < j; ++k) {
            core.observe("IAudioProcessor.process.parameter", all[k].ParamID, all[k].SampleOffset, 0, all[k].Value);
        }
        applyGroup(s, all + i, all + j);
        i = j;
    }
    if (start < n) processChunk(s, out, start, n, n);
}

// Program changes are applied in a first pass, so a change to another parameter at the same offset
// lands after the program, whatever their order in the group. The second pass skips the program
// parameter, which has been dealt with by then.
void AudioBridge::applyGroup(State& s, const ParameterChange* first, const ParameterChange* last) {
    const bool havePrograms = core.programs != nullptr;
    const uint32_t programID = havePrograms ? core.programs->list.ParameterID : 0;
    if (havePrograms) {
        for (const ParameterChange* c = first; c != last; ++c) {
            if (c->ParamID != programID || !std::isfinite(c->Value)) continue;
            if (auto index = core.programs->programIndex(c->Value)) core.programs->applyIndex(*index);
        }
    }
    auto* automation = dynamic_cast<AutomationParameterProcessor*>(core.processor.get());
    for (const ParameterChange* c = first; c != last; ++c) {
        if (havePrograms && c->ParamID == programID) continue;
        const bool registered = s.ctx.ApplyParameterChange(c->ParamID, c->SampleOffset, c->Value);
        // The processor hears only of registered parameters with finite values, clamped to 0..1,
        // so 1.2 arrives as 1.0.
        if (automation == nullptr || !std::isfinite(c->Value) || !registered) continue;
        automation->AutomationParameterChanged(c->ParamID, std::clamp(c->Value, 0.0, 1.0));
    }
}

// Makes the context look like a block of its own for one piece, runs the processor, then puts the
// full-block view back. The next piece is sliced from those full lists, so each swap made before
// the run has its counterpart after it.
void AudioBridge::processChunk(State& s, vst3::IEventList* out, int32_t start, int32_t end, int32_t n) {
    process::Context& ctx = s.ctx;
    ctx.SetNumSamples(end - start);

    s.chunkInput.clear();
    s.chunkOutput.clear();
    if (ctx.Buses) {
        // Slicing reads the full lists, so it has to finish before they are swapped out.
        sliceBusBuffers(ctx.Buses->InputBuses, s.chunkInputBuses, s.chunkInput, start, end);
        sliceBusBuffers(ctx.Buses->OutputBuses, s.chunkOutputBuses, s.chunkOutput, start, end);
        std::swap(ctx.Buses->InputBuses, s.chunkInputBuses);
        std::swap(ctx.Buses->OutputBuses, s.chunkOutputBuses);
    } else {
        sliceChannels(ctx.Input, s.chunkInput, start, end);
        sliceChannels(ctx.Output, s.chunkOutput, start, end);
    }
    // Swapping keeps both lists' storage: the full lists wait in the chunk
    // vectors while the piece runs.
    std::swap(ctx.Input, s.chunkInput);
    std::swap(ctx.Output, s.chunkOutput);

    publishInputEvents(s, start, end);

    // Kept so that each piece advances from the block's own position; otherwise the shifts would
    // add up from piece to piece.
    const process::TransportInfo block = ctx.Transport;
    process::TransportInfo& t = ctx.Transport;
    if (start > 0 && t.IsPlaying) {
        t.ProjectTimeSamples = advanced(t.ProjectTimeSamples, start);
        if (t.HasContinuousTime) t.ContinuousTimeSamples = advanced(t.ContinuousTimeSamples, start);
        // At 120 BPM and 48000 Hz a beat is 24000 samples, so a piece starting at 6000 moves the
        // musical time on by 0.25. Without a positive tempo the musical time stays put.
        const double samplesPerBeat = t.HasTempo && t.Tempo > 0 ? 60.0 / t.Tempo * ctx.SampleRate : 0.0;
        if (t.HasMusicalTime && samplesPerBeat > 0) t.ProjectTimeMusic += double(start) / samplesPerBeat;
    }

    core.processor->ProcessAudio(ctx);
    // The notes must go out before the sample count returns to n, because sendOutputNotes checks
    // offsets against the length of the piece.
    sendOutputNotes(s, out, start);

    ctx.Transport = block;
    std::swap(ctx.Input, s.chunkInput);
    std::swap(ctx.Output, s.chunkOutput);
    if (ctx.Buses) {
        std::swap(ctx.Buses->InputBuses, s.chunkInputBuses);
        std::swap(ctx.Buses->OutputBuses, s.chunkOutputBuses);
    }
    ctx.SetNumSamples(n);
}

void AudioBridge::sendOutputNotes(State& s, vst3::IEventList* out, int32_t start) {
    if (out == nullptr || !s.noteOutputBus || !s.noteOutputBus->Active()) return;
    midi::EventQueue& queue = s.ctx.Events().outputQueue;
    queue.AppendAllEvents(s.outputEvents);
    const int32_t length = s.ctx.NumSamples();
    for (const midi::Event& ev : s.outputEvents) {
        // Offsets here count from the start of the piece. Events outside it, with out-of-range
        // note data, or of a type other than note on and off are dropped.
        if (ev.Offset < 0 || ev.Offset >= length) continue;
        if (ev.Note() > 127 || ev.Velocity() > 127 || ev.Channel > 15) continue;
        if (ev.Type != midi::EventType::NoteOn && ev.Type != midi::EventType::NoteOff) continue;
        vst3::Event e{};
        e.busIndex = 0;
        // Converts back to the host's block: offset 5 in a piece starting at 128 is sent as 133.
        e.sampleOffset = start + ev.Offset;
        e.ppqPosition = 0;
        e.flags = 0;
        // The reverse of MidiVelocity: 127 becomes 1.0 and 64 about 0.504.
        const float velocity = float(ev.Data2) / 127.0f;
        if (ev.Type == midi::EventType::NoteOn) {
            e.type = vst3::kNoteOnEvent;
            e.noteOn.channel = ev.Channel;
            e.noteOn.pitch = ev.Data1;
            e.noteOn.tuning = 0;
            e.noteOn.velocity = velocity;
            e.noteOn.length = 0;
            // In VST3 a noteId of -1 means the note carries no ID.
            e.noteOn.noteId = -1;
        } else {
            e.type = vst3::kNoteOffEvent;
            e.noteOff.channel = ev.Channel;
            e.noteOff.pitch = ev.Data1;
            e.noteOff.velocity = velocity;
            e.noteOff.noteId = -1;
            e.noteOff.tuning = 0;
        }
        addEvent(out, &e);
    }
    // Both lists are emptied so that the next piece does not send these notes again.
    s.outputEvents.clear();
    queue.Clear();
}

}  // namespace tessel::bridge
