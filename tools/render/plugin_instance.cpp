/*
 * Drives a VST3 plug-in from class lookup to audio blocks. ListClasses and FirstAudioClass pick a
 * class from the factory; PluginInstance creates the object and holds its component, processor and
 * controller faces; Start agrees on stereo, sets up processing and switches it on, and Stop shuts
 * it down and releases the faces. PluginBlockProcessor sends one block at a time together with
 * that block's automation points. Start has to succeed before Process is called, and the instance
 * must outlive the block processor that uses it.
 */
#include "tools/render/plugin_instance.h"

#include <cstddef>
#include <cstring>

#include <fmt/format.h>

#include "tessel/vst3/iids.h"
#include "tessel/vst3/text.h"
#include "tools/render/failure.h"

namespace transpona::render {

using namespace tessel::vst3;

namespace {

std::string Field(const char8* text, size_t n) { return std::string(text, strnlen(text, n)); }

}  // namespace

// Gives 32 digits in the order the bytes are stored. The cast keeps a byte such as 0xFF from being
// formatted as a negative number where char8 is signed.
std::string CidHex(const char8* cid) {
    std::string s;
    for (int i = 0; i < 16; ++i) s += fmt::format("{:02X}", static_cast<uint8>(cid[i]));
    return s;
}

// IPluginFactory2 is optional, so its absence is no error. A class whose getClassInfo fails is
// skipped, while index keeps the factory's own numbering. The extra factory face is released
// before returning.
std::vector<ClassEntry> ListClasses(IPluginFactory* factory) {
    IPluginFactory2* factory2 = nullptr;
    void* asked = nullptr;
    if (QueryInterface(factory, kIPluginFactory2IID, &asked) == kResultOk && asked != nullptr) {
        factory2 = static_cast<IPluginFactory2*>(asked);
    }
    std::vector<ClassEntry> classes;
    const int32 count = factory->vtbl->countClasses(factory);
    for (int32 i = 0; i < count; ++i) {
        ClassEntry e;
        e.index = i;
        if (factory->vtbl->getClassInfo(factory, i, &e.info) != kResultOk) continue;
        if (factory2 != nullptr && factory2->vtbl->getClassInfo2(factory2, i, &e.info2) == kResultOk) {
            e.hasInfo2 = true;
        }
        classes.push_back(e);
    }
    if (factory2 != nullptr) Release(factory2);
    return classes;
}

// Returns a reference into classes, so the vector must outlive it. Throws when nothing matches, an
// empty list included.
const ClassEntry& FirstAudioClass(const std::vector<ClassEntry>& classes) {
    for (const auto& c : classes) {
        if (Field(c.info.category, sizeof c.info.category) == kVstAudioEffectClass) return c;
    }
    throw Failure(fmt::format("the plug-in's factory offers no \"{}\" class ({} class(es) in all)",
                              kVstAudioEffectClass, classes.size()));
}

PluginInstance::PluginInstance(IPluginFactory* factory, const ClassEntry& cls, HostApplication& host,
                               ComponentHandler& handler)
    : name_(Field(cls.info.name, sizeof cls.info.name)) {
    void* obj = nullptr;
    const tresult r = factory->vtbl->createInstance(factory, cls.info.cid,
                                                    reinterpret_cast<const char8*>(kIComponentIID.data()), &obj);
    if (r != kResultOk || obj == nullptr) {
        throw Failure(fmt::format("createInstance failed for the class \"{}\" (result {})", name_, r));
    }
    component_ = static_cast<IComponent*>(obj);
    // A destructor does not run for an object whose constructor threw, so the catch block calls
    // Stop to release what was obtained by then.
    try {
        void* face = nullptr;
        if (QueryInterface(component_, kIAudioProcessorIID, &face) != kResultOk || face == nullptr) {
            throw Failure(fmt::format("the class \"{}\" has no IAudioProcessor face", name_));
        }
        processor_ = static_cast<IAudioProcessor*>(face);
        const tresult init = component_->vtbl->initialize(component_, host.unknown());
        if (init != kResultOk) throw Failure(fmt::format("initialize failed for \"{}\" (result {})", name_, init));
        initialized_ = true;
        // Cleared so that the processor's pointer from the first query cannot pass for a
        // controller. The controller is asked of the component itself, so a plug-in that keeps it
        // in a separate class is refused.
        face = nullptr;
        if (QueryInterface(component_, kIEditControllerIID, &face) != kResultOk || face == nullptr) {
            throw Failure(fmt::format("the class \"{}\" has no IEditController face", name_));
        }
        controller_ = static_cast<IEditController*>(face);
        controller_->vtbl->setComponentHandler(controller_, handler.handler());
    } catch (...) {
        Stop();
        throw;
    }
}

PluginInstance::~PluginInstance() { Stop(); }

// Works in the reverse order of setting up: processing, activation, buses, handler, terminate,
// then the references. Flags and null checks guard the steps, and resetting them makes a second
// call do nothing, as when the destructor follows an explicit Stop.
void PluginInstance::Stop() {
    if (processing_) processor_->vtbl->setProcessing(processor_, 0);
    processing_ = false;
    if (active_) component_->vtbl->setActive(component_, 0);
    active_ = false;
    if (busesOn_) {
        component_->vtbl->activateBus(component_, kAudio, kInput, 0, 0);
        component_->vtbl->activateBus(component_, kAudio, kOutput, 0, 0);
    }
    busesOn_ = false;
    // The handler is withdrawn before terminate and Release, so that the controller does not keep
    // a pointer to an object it does not own.
    if (controller_ != nullptr) controller_->vtbl->setComponentHandler(controller_, nullptr);
    if (initialized_) component_->vtbl->terminate(component_);
    initialized_ = false;
    if (controller_ != nullptr) Release(controller_);
    if (processor_ != nullptr) Release(processor_);
    if (component_ != nullptr) Release(component_);
    controller_ = nullptr;
    processor_ = nullptr;
    component_ = nullptr;
}

// Follows the order VST3 prescribes: arrangements and setup while the component is inactive, then
// buses, activation and processing. maxBlock becomes the upper limit for the frames of each later
// process call.
void PluginInstance::Start(double sampleRate, int32 maxBlock) {
    IComponent* c = component_;
    IAudioProcessor* p = processor_;
    const int32 ins = c->vtbl->getBusCount(c, kAudio, kInput);
    const int32 outs = c->vtbl->getBusCount(c, kAudio, kOutput);
    if (ins < 1 || outs < 1) {
        throw Failure(fmt::format("\"{}\" has {} audio input and {} audio output buses; it needs one of each",
                                  name_, ins, outs));
    }
    // Stereo on the main buses; every other bus keeps its arrangement.
    auto arrangements = [&](BusDirection dir, int32 n) {
        std::vector<SpeakerArrangement> a(static_cast<size_t>(n), kStereo);
        for (int32 i = 1; i < n; ++i) {
            // Stereo stands in if the plug-in does not report an arrangement. With three buses,
            // entry 0 stays stereo and entries 1 and 2 are asked for.
            SpeakerArrangement cur = kStereo;
            if (p->vtbl->getBusArrangement(p, dir, i, &cur) == kResultOk) a[static_cast<size_t>(i)] = cur;
        }
        return a;
    };
    auto inArr = arrangements(kInput, ins);
    auto outArr = arrangements(kOutput, outs);
    if (p->vtbl->setBusArrangements(p, inArr.data(), ins, outArr.data(), outs) != kResultOk) {
        throw Failure(fmt::format("\"{}\" does not accept a stereo input and output", name_));
    }
    // Checked even after the arrangement was accepted, because PluginBlockProcessor passes two
    // channel pointers per bus.
    for (BusDirection dir : {kInput, kOutput}) {
        BusInfo bus{};
        if (c->vtbl->getBusInfo(c, kAudio, dir, 0, &bus) != kResultOk || bus.channelCount != 2) {
            throw Failure(fmt::format("the main audio {} bus of \"{}\" is not stereo", dir == kInput ? "input" : "output",
                                      name_));
        }
    }
    if (p->vtbl->canProcessSampleSize(p, kSample32) != kResultOk) {
        throw Failure(fmt::format("\"{}\" cannot process 32-bit samples", name_));
    }
    ProcessSetup setup{};
    setup.processMode = kOffline;
    setup.symbolicSampleSize = kSample32;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = sampleRate;
    if (const tresult r = p->vtbl->setupProcessing(p, &setup); r != kResultOk) {
        throw Failure(fmt::format("setupProcessing failed for \"{}\" at {} Hz with {}-frame blocks (result {})", name_,
                                  sampleRate, maxBlock, r));
    }
    if (c->vtbl->activateBus(c, kAudio, kInput, 0, 1) != kResultOk ||
        c->vtbl->activateBus(c, kAudio, kOutput, 0, 1) != kResultOk) {
        throw Failure(fmt::format("\"{}\" refused to activate its main audio buses", name_));
    }
    busesOn_ = true;
    if (const tresult r = c->vtbl->setActive(c, 1); r != kResultOk) {
        throw Failure(fmt::format("setActive failed for \"{}\" (result {})", name_, r));
    }
    active_ = true;
    // Hosts ignore this result; so does the renderer.
    p->vtbl->setProcessing(p, 1);
    processing_ = true;
}

uint32 PluginInstance::Latency() const { return processor_->vtbl->getLatencySamples(processor_); }

// Compares the whole title exactly, case included, and returns the first match; parameters whose
// info cannot be read are passed over.
std::optional<ParamID> PluginInstance::FindParameter(std::string_view title) const {
    const int32 n = controller_->vtbl->getParameterCount(controller_);
    for (int32 i = 0; i < n; ++i) {
        ParameterInfo info{};
        if (controller_->vtbl->getParameterInfo(controller_, i, &info) != kResultOk) continue;
        if (FromString128(info.title) == title) return info.id;
    }
    return std::nullopt;
}

// Wires up what stays the same between blocks. data_ points at members of this object, so the
// object must not move. points_ has to be initialised before changes_, which takes its size for a
// single queue, the one for the shift. The output side takes 8 parameters of 64 points and refuses
// more. Just the main bus each way is passed, even if the plug-in has others.
PluginBlockProcessor::PluginBlockProcessor(PluginInstance& instance, ParamID parameter, const Ramp& ramp,
                                           double sampleRate, int32 maxBlock)
    : instance_(instance),
      parameter_(parameter),
      ramp_(ramp),
      points_(ramp.MaxPointsPerBlock(maxBlock)),
      changes_(1, points_.size()),
      outputChanges_(8, 64) {
    inputBus_.numChannels = 2;
    inputBus_.channelBuffers32 = inputChannels_;
    outputBus_.numChannels = 2;
    outputBus_.channelBuffers32 = outputChannels_;
    context_.sampleRate = sampleRate;
    context_.state = kPlaying | kContTimeValid;
    data_.processMode = kOffline;
    data_.symbolicSampleSize = kSample32;
    data_.numInputs = 1;
    data_.numOutputs = 1;
    data_.inputs = &inputBus_;
    data_.outputs = &outputBus_;
    data_.inputEvents = inputEvents_.list();
    data_.outputEvents = outputEvents_.list();
    data_.outputParameterChanges = outputChanges_.changes();
    data_.processContext = &context_;
}

// n must not exceed the maxBlock given to Start and to the constructor; position is the frame
// index of the block's first sample, from which the automation points are worked out.
void PluginBlockProcessor::Process(float* const input[2], float* const output[2], int32 n, int64_t position) {
    IAudioProcessor* p = instance_.processor();
    IEditController* ctl = instance_.controller();
    // Without this, QueueFor would find the last block's queue and append behind its old points.
    changes_.Clear();
    outputChanges_.Clear();
    const size_t count = ramp_.PointsFor(position, n, points_.data(), points_.size());
    if (count > 0) {
        ValueQueue* q = changes_.QueueFor(parameter_);
        for (size_t i = 0; i < count; ++i) {
            // The ramp gives semitones while a VST3 queue carries values from 0 to 1, so the
            // controller converts each point. The queue has as much room as points_, whose size
            // was passed to PointsFor as the limit.
            q->Add(points_[i].offset, ctl->vtbl->plainParamToNormalized(ctl, parameter_, points_[i].semitones));
        }
    }
    // The bus structs already point at these two arrays, so replacing the entries is enough to
    // redirect them.
    inputChannels_[0] = input[0];
    inputChannels_[1] = input[1];
    outputChannels_[0] = output[0];
    outputChannels_[1] = output[1];
    // Silence flags belong to one block and the plug-in may set the output's, so both start again
    // at 0, which marks no channel as silent.
    inputBus_.silenceFlags = 0;
    outputBus_.silenceFlags = 0;
    context_.projectTimeSamples = position;
    context_.continousTimeSamples = position;
    data_.numSamples = n;
    // A block without points sends no change list at all rather than an empty one.
    data_.inputParameterChanges = count > 0 ? changes_.changes() : nullptr;
    if (const tresult r = p->vtbl->process(p, &data_); r != kResultOk) {
        throw Failure(fmt::format("the plug-in failed to process the block at frame {} (result {})", position, r));
    }
}

}  // namespace transpona::render
