// Host call sequences on one instance, through the raw function tables
// only: the fuzzer's bytes pick the class (the test host's recording
// processor with every capability, or the product's pitch shifter with its
// engine library) and then each call and its arguments, in any order a
// host could make them from one thread, up to the final release. Views
// are driven through their tables too: the product's own editor attaches
// to the in-memory desktop's views and gets the user's events there; the
// recording processor's editor records what it is asked and, when asked,
// calls back into its context (timers, resize requests, the dirty mark,
// parameter gestures). Timers fire on the host's run loop or on the
// desktop's clock, and a view may outlive the host's last reference to the
// component.
//
// Checked besides the sanitizers: no entry point lets an exception reach
// its containment, no host object is released more often than it was
// referenced or kept after the call that got it, saved state loads back,
// parameter values stay in 0..1, the product's output of tame input is
// finite, and the desktop sees no misuse (unknown objects, leaks, timers
// left running).

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/tonewarp/product.h"
#include "tessel/bridge/factory.h"
#include "tessel/bridge/factory_classes.h"
#include "tessel/ui/mac/services.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/scripted_stream.h"
#include "tests/support/mac/desktop.h"
#include "tests/support/test_editor.h"
#include "tests/support/test_host.h"

namespace {

using namespace tessel;
using namespace tessel::vst3;
namespace caps = testhost::caps;

// The recording processor with every capability. It takes blocks of at
// most 16384 frames, as the product does: the framework sizes its work
// buffers by what the processor accepts.
class AllCapsProcessor final : public testhost::RecordingProcessor,
                               public virtual caps::Base,
                               public caps::Stateful,
                               public caps::Terminating,
                               public caps::ProcessingState,
                               public caps::LatencyChange,
                               public caps::OutputEvents,
                               public caps::AutomationParameters,
                               public caps::ControllerParameters,
                               public caps::MidiMapper,
                               public caps::Programs,
                               public caps::EditorState,
                               public caps::Observer,
                               public testhost::caps::Editor {
public:
    // The two controller assignments differ in their target: the first points at id 1, which
    // RecordingPlugin declares, the second at 4242, which is not among its parameters. The
    // assignment list therefore holds both a target that exists and one that does not.
    explicit AllCapsProcessor(Config c) : RecordingProcessor(std::move(c)) {
        assignments = {{0, 0, 7, 1, true}, {0, 0, 8, 4242, true}};
        target = 0;
    }
    RecordingProcessor& core() override { return *this; }
    // The length is checked before the base class sees the call, so a refused size leaves the
    // recording part untouched. The limit is inclusive: 16384 goes through and 16385 gives the
    // error. setupProcessing has both numbers in its block table, so either side of the limit gets
    // exercised.
    Status Initialize(double sampleRate, int32_t maxBlockSize) override {
        if (maxBlockSize > 16384) return Error("block too long");
        return RecordingProcessor::Initialize(sampleRate, maxBlockSize);
    }
};

// What the next recording processor's editors are made by.
testhost::EditorFactory nextEditors;

// Registered once for the whole run, while its processors are made once per input. What differs
// between inputs, the editor factory, therefore has to reach CreateProcessor through the global
// nextEditors rather than through a constructor argument.
class RecordingPlugin final : public bridge::Plugin {
public:
    std::unique_ptr<bridge::Processor> CreateProcessor() override {
        testhost::RecordingProcessor::Config c;
        // The ids 0, 1 and 2 are also the first three entries of Session::paramID, so part of the
        // parameter calls hit real parameters. Changing them here without changing that table
        // would leave the calls with unknown ids only.
        c.params = {{0, "Gain", 0.5}, {1, "Mix", 0.0}, {2, "Mode", 1, 0, 3, 3}};
        c.buses = testhost::StereoWithNoteBuses();
        c.maxPieces = 64;
        auto p = std::make_unique<AllCapsProcessor>(std::move(c));
        // Read at the moment of creation, so the entry point must set nextEditors before
        // createInstance and may clear it right afterwards. A processor made while it is null gets
        // no editor factory.
        p->make = nextEditors;
        return p;
    }
    plugin::Info GetInfo() override { return {"org.tessel.fuzz.recording", "Recording", "1.0", "Tessel", "Fx"}; }
};

// Reinterprets the id's own bytes without copying them, so the pointer is good only while the UID
// it came from lives.
const char8* iidArg(const UID& iid) { return reinterpret_cast<const char8*>(iid.data()); }

// Host objects a call may hand the plug-in; each must be left as it was
// given: no reference kept past the call, none released twice.
void checkReturned(uint32_t refs, bool overReleased) { FUZZ_CHECK(refs == 1 && !overReleased); }

// Everything one input works with: the instance, the host objects lent to it and the views it gave
// out. The instance is owned through the reference createInstance returned, held in component;
// audio and controller point to other faces of the same object and own nothing. The fake host
// objects are members here, so the instance and its views must be gone before the Session is.
struct Session {
    fuzz::Input& in;
    bool product;
    IComponent* component = nullptr;
    IAudioProcessor* audio = nullptr;
    IEditController* controller = nullptr;
    // References added by step beyond the one from creation. The entry point pays them back before
    // its final release, which is what lets it predict the count that release returns.
    int extraRefs = 0;
    testhost::ComponentHandler handler;
    testhost::HostApplication host;
    // Shared with the editors made by the factory the entry point builds from it. It outlasts
    // them, so its alive count can still be read after the last view has been released.
    std::shared_ptr<testhost::EditorRecord> editor = std::make_shared<testhost::EditorRecord>();
    std::vector<IPlugView*> views;  // one reference each
    testhost::PlugFrame frameWithLoop{true};
    testhost::PlugFrame frame{false};
    testhost::mac::Desktop& desktop;
    // The host's window, and a view of its own outside any window: what an
    // NSView host attaches editors to.
    testhost::mac::m::Id window;
    // Initialized from window, and members are initialized in the order of their declaration,
    // whatever the constructor's list says. It has to stay below both desktop and window.
    testhost::mac::m::Id parent;
    testhost::mac::m::Id looseParent;
    // Stop functions of the timers editors managed to start. They are kept apart from the views,
    // so a stop may be called long after the view whose timer it belonged to has gone.
    std::vector<bridge::StopTimer> stops;

    Session(fuzz::Input& i, bool p, testhost::mac::Desktop& d)
        : in(i),
          product(p),
          desktop(d),
          window(d.newWindow({400, 300})),
          parent(d.contentView(window)),
          looseParent(d.newView({{0, 0}, {200, 200}})) {}

    // Mixes the recording processor's ids with ones it does not declare. 0xFFFFFFFF is the value
    // VST3 reserves for no parameter at all, so lookups also meet the largest possible id.
    ParamID paramID() {
        static constexpr ParamID kIDs[] = {0, 1, 2, 100, 0xFFFFFFFFu, 12345};
        return kIDs[in.range<size_t>(0, std::size(kIDs) - 1)];
    }
    // One selector value stays within the normalized range, one strays a little outside it,
    // between -2 and 3, and the remaining two take whatever real() gives. Callers pass the result
    // on unclamped; values() later checks that what the plug-in reports is still in 0..1.
    double value() {
        switch (in.range(0, 3)) {
            case 0: return in.unit(0, 1);
            case 1: return in.unit(-2, 3);
            default: return in.real();
        }
    }
    // Serves as index, type, direction or count alike. The small ranges make valid arguments and
    // near misses such as -1 frequent, which full 32-bit numbers alone would hardly ever produce.
    int32_t count() {
        switch (in.range(0, 3)) {
            case 0: return in.range(0, 4);
            case 1: return in.range(-3, 3);
            default: return in.integral<int32_t>();
        }
    }

    void setupProcessing() {
        // The tables pair limits with their neighbours: 8000 with 7999, 192000 with 192001, and
        // 16384 with 16385 frames. Zero and negative entries are there as well, so a setup may be
        // impossible as well as out of range.
        static constexpr double kRates[] = {44100, 48000, 8000, 192000, 7999, 192001, 96000.5, 0, -48000};
        static constexpr int32_t kBlocks[] = {512, 1, 64, 16384, 16385, 0, -1, 4096, 1000};
        ProcessSetup setup{};
        setup.processMode = in.range(0, 3);
        setup.symbolicSampleSize = in.range(0, 7) == 0 ? in.integral<int32_t>() : in.range(0, 1);
        setup.maxSamplesPerBlock = in.boolean() ? kBlocks[in.range<size_t>(0, std::size(kBlocks) - 1)]
                                                : in.integral<int32_t>();
        setup.sampleRate = in.range(0, 3) != 0 ? kRates[in.range<size_t>(0, std::size(kRates) - 1)] : in.real();
        // A refusal is as good as an acceptance here, because the arguments may be nonsense. Only
        // a result code other than these two fails the input, and the session goes on in either
        // state.
        const tresult r = TESTHOST_CALL(audio, setupProcessing, in.range(0, 15) == 0 ? nullptr : &setup);
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
    }

    void process() {
        testhost::ProcessBlock::Config c;
        // From no bus at all to three, each with zero to three channels. The layout is drawn
        // without regard to what the plug-in announced, so a block need not match its buses.
        c.inputs.assign(in.range<size_t>(0, 3), 0);
        for (auto& ch : c.inputs) ch = in.range(0, 3);
        c.outputs.assign(in.range<size_t>(0, 3), 0);
        for (auto& ch : c.outputs) ch = in.range(0, 3);
        const int32_t n = in.range(0, 7) == 0 ? in.range(-2, 0) : in.range(1, 2048);
        // Storage is sized for at least one sample even if the block will report none or a
        // negative number. For n = -2 the buffers hold one sample while setNumSamples passes on
        // -2.
        c.maxSamples = std::max(n, 1);
        c.maxQueues = 8;
        c.maxPointsPerQueue = 32;
        c.maxEvents = 32;
        testhost::ProcessBlock block(c);
        block.setNumSamples(n);

        // Tame input (|x| <= 1) is the product's promise of finite output.
        const bool tame = in.range(0, 3) != 0;
        const float level = in.unit(0, 1);
        const uint8_t seed = in.byte();
        static constexpr float kWild[] = {NAN, INFINITY, -INFINITY, 3e38f, -3e38f, 1e-40f, -0.0f, 1e20f};
        block.fill(testhost::Direction::Input, [&](int32_t b, int32_t ch, int32_t i) -> float {
            // Spreads index, bus, channel and seed over 32 bits, with wrapping unsigned
            // arithmetic, so one input byte fills whole buffers reproducibly. The first sample of
            // bus 0, channel 0 with seed 5 has k = 5: in a tame block that gives level * (0.0005 -
            // 1), about -0.9995 * level; otherwise 5 % 5 is 0 and (5 >> 8) % 8 picks entry 0, NAN.
            const uint32_t k = uint32_t(i) * 2654435761u + uint32_t(b * 7 + ch) * 40503u + seed;
            if (tame || k % 5 != 0) return level * (float(k % 20001) / 10000.0f - 1.0f);
            return kWild[(k >> 8) % std::size(kWild)];
        });
        // The outputs begin with a recognizable finite number. A sample that is not finite after a
        // tame block must then have been written during the call and cannot be left over from the
        // setup.
        block.fill(testhost::Direction::Output, [](int32_t, int32_t, int32_t) { return 12345.0f; });

        // Up to three deformations are stacked on the same block, each with its own direction.
        // They come after both fills, since filling needs the channel pointers that some of them
        // take away.
        for (int opt = in.range(0, 3); opt > 0; --opt) {
            const auto dir = in.boolean() ? testhost::Direction::Input : testhost::Direction::Output;
            const int32_t buses = block.busCount(dir);
            switch (in.range(0, 6)) {
                case 0:
                    if (buses > 0) {
                        const int32_t b = in.range(0, buses - 1);
                        // A bus may have been given zero channels, and then there is no last index
                        // to draw up to: the range would run from 0 to -1.
                        if (block.channelCount(dir, b) > 0)
                            block.setNullChannel(dir, b, in.range(0, block.channelCount(dir, b) - 1));
                    }
                    break;
                case 1:
                    // Fewer channels than the storage holds, or a negative count.
                    if (buses > 0) {
                        const int32_t b = in.range(0, buses - 1);
                        block.setReportedChannels(dir, b, in.range(-2, block.channelCount(dir, b)));
                    }
                    break;
                // The sample size in the data is changed after the block was filled with floats.
                // The check for finite output further down reads the size back from the data and
                // skips anything that is not 32-bit.
                case 2: block.setSampleSize(in.range(0, 3) == 0 ? in.integral<int32_t>() : kSample64); break;
                case 3: block.setNullBuses(dir); break;
                case 4: block.setNullContext(); break;
                case 5: block.setInPlace(); break;
                default: block.data().processMode = in.integral<int32_t>(); break;
            }
        }

        ProcessContext& ctx = block.context();
        if (in.boolean()) {
            ctx.state = in.integral<uint32_t>();
            ctx.tempo = in.boolean() ? in.unit(-10, 400) : in.real();
            ctx.projectTimeMusic = in.real();
            ctx.projectTimeSamples = in.integral<int64_t>();
            ctx.continousTimeSamples = in.integral<int64_t>();
            ctx.timeSigNumerator = in.integral<int32_t>();
            ctx.timeSigDenominator = in.integral<int32_t>();
            ctx.samplesToNextClock = in.integral<int32_t>();
            ctx.barPositionMusic = in.real();
        }

        // Each round touches one queue, and ids may repeat, so several rounds can act on the same
        // parameter.
        for (int q = in.range(0, 4); q > 0; --q) {
            switch (in.range(0, 5)) {
                case 0: block.inputChanges().addNullQueue(); break;
                case 1: block.inputChanges().queueFor(paramID()).failPointAt(in.range(0, 3)); break;
                // A VST3 interface table begins with queryInterface, addRef and release in slots 0
                // to 2. Starting at 3 spares those, so the reference counts checked after the call
                // still mean something; 3 to 6 are the four methods of a parameter queue.
                case 2: block.inputChanges().queueFor(paramID()).clearSlot(in.range<size_t>(3, 6)); break;
                default: {
                    const ParamID id = paramID();
                    for (int p = in.range(1, 8); p > 0; --p) {
                        // Each offset is drawn on its own, with no ascending order, and may lie up
                        // to two samples outside the block. With n at its lowest, -2, the range is
                        // -2 to 0 and so still valid.
                        const int32_t offset = in.range(0, 3) == 0 ? in.integral<int32_t>() : in.range(-2, n + 2);
                        block.inputChanges().add(id, offset, value());
                    }
                }
            }
        }
        // The same idea applied to the list of queues, whose own methods are the three slots 3 to
        // 5.
        if (in.range(0, 15) == 0) block.inputChanges().clearSlot(in.range<size_t>(3, 5));

        for (int e = in.range(0, 4); e > 0; --e) {
            // Reaches one sample beyond either end of the block. For n = -2 both bounds are -1,
            // which is the narrowest this range gets.
            const int32_t offset = in.range(0, 3) == 0 ? in.integral<int32_t>() : in.range(-1, n + 1);
            switch (in.range(0, 4)) {
                case 0: block.inputEvents().noteOn(in.integral<int16_t>(), in.integral<int16_t>(), in.real32(), offset); break;
                case 1: block.inputEvents().noteOff(in.integral<int16_t>(), in.integral<int16_t>(), in.real32(), offset); break;
                case 2: block.inputEvents().failEventAt(in.range(0, 3)); break;
                default: {
                    // The event starts zeroed and only raw.size() bytes are copied over it, so a
                    // short supply of input leaves zeros in the rest rather than indeterminate
                    // bytes. The offset is set after the copy, which would otherwise overwrite it.
                    Event ev{};
                    const auto raw = in.bytes(sizeof ev);
                    std::memcpy(&ev, raw.data(), raw.size());
                    ev.sampleOffset = offset;
                    // Text and scale events carry pointers; the host's own are valid.
                    if (ev.type == kNoteExpressionTextEvent || ev.type == kScaleEvent) ev.type = kNoteOnEvent;
                    block.inputEvents().add(ev);
                }
            }
        }
        // Occasionally the host refuses the events the plug-in sends out, as a full event list
        // would. The call's result is still held to the same two codes.
        if (in.range(0, 15) == 0) block.outputEvents().setAddEventResult(kResultFalse);

        const tresult r = TESTHOST_CALL(audio, process, in.range(0, 31) == 0 ? nullptr : &block.data());
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
        // The one reference expected is the block's own. These checks run whatever the result was,
        // since a refused block must not keep host objects either.
        checkReturned(block.inputChanges().refCount(), block.inputChanges().overReleased());
        checkReturned(block.inputEvents().refCount(), block.inputEvents().overReleased());
        checkReturned(block.outputEvents().refCount(), block.outputEvents().overReleased());

        const vst3::ProcessData& d = block.data();
        // Finite output is demanded only where it was promised: the product, a successful call,
        // tame input and 32-bit samples. The recording processor is not held to it, and a null
        // data pointer passed above is covered by the result code.
        if (product && r == kResultOk && tame && n > 0 && d.symbolicSampleSize == kSample32 && d.outputs != nullptr) {
            for (int32_t b = 0; b < d.numOutputs; ++b) {
                const AudioBusBuffers& bus = d.outputs[b];
                if (bus.numChannels <= 0 || bus.channelBuffers32 == nullptr) continue;
                // The reported channel count may have been altered by setReportedChannels, so the
                // loop is bounded by the block's count as well and does not read past its pointer
                // array. Single null channels are skipped inside.
                for (int32_t ch = 0; ch < std::min(bus.numChannels, block.channelCount(testhost::Direction::Output, b)); ++ch) {
                    const float* s = bus.channelBuffers32[ch];
                    if (s == nullptr) continue;
                    for (int32_t i = 0; i < n; ++i) FUZZ_CHECK(std::isfinite(s[i]));
                }
            }
        }
    }

    void setState() {
        // The input's own bytes serve as saved state, so the fuzzer can evolve a valid layout and
        // then damage it. The same kind of stream goes to the component's and the controller's
        // loaders, which must cope with data that was meant for another one.
        const auto bytes = in.bytes(in.range<size_t>(0, 600));
        fuzz::ScriptedStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()), in);
        IBStream* s = in.range(0, 15) == 0 ? nullptr : stream.iface();
        tresult r = kResultFalse;
        switch (in.range(0, 2)) {
            case 0: r = TESTHOST_CALL(component, setState, s); break;
            case 1: r = TESTHOST_CALL(controller, setComponentState, s); break;
            default: r = TESTHOST_CALL(controller, setState, s); break;
        }
        FUZZ_CHECK(r == kResultOk || r == kResultFalse);
        checkReturned(stream.refCount(), stream.overReleased());
    }

    // What getState writes to an honest stream, setState takes back, and
    // it leaves the parameters where they were.
    void getState() {
        const bool fromController = in.boolean();
        if (in.range(0, 3) == 0) {
            // Saving to a stream that may misbehave can rightly fail, so only the result code and
            // the references are checked. What got written is not loaded back.
            fuzz::ScriptedStream hostile({}, in);
            const tresult r = fromController ? TESTHOST_CALL(controller, getState, hostile.iface())
                                             : TESTHOST_CALL(component, getState, hostile.iface());
            FUZZ_CHECK(r == kResultOk || r == kResultFalse);
            checkReturned(hostile.refCount(), hostile.overReleased());
            return;
        }
        // From here on the stream is an honest one, and both saving and loading must succeed,
        // whichever calls came before in the session.
        testhost::MemoryStream saved;
        const tresult r = fromController ? TESTHOST_CALL(controller, getState, saved.iface())
                                         : TESTHOST_CALL(component, getState, saved.iface());
        FUZZ_CHECK(r == kResultOk);
        checkReturned(saved.refCount(), saved.overReleased());
        // Taken after the save and before the load, so the comparison below isolates what loading
        // does to the parameters. It is exact, not within a tolerance: a value that changes in its
        // last bit on the way through the saved bytes fails.
        const std::vector<double> before = values();
        testhost::MemoryStream back(saved.bytes());
        const tresult l = fromController ? TESTHOST_CALL(controller, setState, back.iface())
                                         : TESTHOST_CALL(component, setState, back.iface());
        FUZZ_CHECK(l == kResultOk);
        FUZZ_CHECK(values() == before);
    }

    // Reads each parameter by index for its id and then by id for its value, so the two lookups
    // must agree on what exists. A NaN fails the range check, as both comparisons with it are
    // false; the vectors returned here can thus be compared with == by getState.
    std::vector<double> values() {
        std::vector<double> out;
        const int32_t count = TESTHOST_CALL(controller, getParameterCount);
        for (int32_t i = 0; i < count; ++i) {
            ParameterInfo info{};
            FUZZ_CHECK(TESTHOST_CALL(controller, getParameterInfo, i, &info) == kResultOk);
            const double v = TESTHOST_CALL(controller, getParamNormalized, info.id);
            FUZZ_CHECK(v >= 0 && v <= 1);
            out.push_back(v);
        }
        return out;
    }

    void controllerCall() {
        const ParamID id = paramID();
        switch (in.range(0, 7)) {
            case 0: {
                ParameterInfo info{};
                TESTHOST_CALL(controller, getParameterInfo, count(), in.range(0, 15) == 0 ? nullptr : &info);
                break;
            }
            case 1: {
                std::array<char16, kString128Units> text{};
                TESTHOST_CALL(controller, getParamStringByValue, id, value(), in.range(0, 15) == 0 ? nullptr : text.data());
                break;
            }
            case 2: {
                std::array<char16, kString128Units> text{};
                // Characters from '+' to '9' cover the signs, comma, point, slash and digits, so
                // many texts look nearly like numbers. A zero unit appears only when the input
                // draws one, so the text may fill the whole array.
                for (auto& u : text) u = in.range(0, 3) == 0 ? in.integral<char16>() : char16(in.range('+', '9'));
                // Starts outside the permitted range on purpose. A call that reports success
                // without storing a value leaves -1 here and fails the check.
                double v = -1;
                if (TESTHOST_CALL(controller, getParamValueByString, id, text.data(), &v) == kResultOk)
                    FUZZ_CHECK(v >= 0 && v <= 1);
                break;
            }
            case 3: TESTHOST_CALL(controller, normalizedParamToPlain, id, value()); break;
            case 4: TESTHOST_CALL(controller, plainParamToNormalized, id, value()); break;
            case 5: {
                // The id may be unknown to the controller, and the answer must be within 0..1 even
                // then.
                const double v = TESTHOST_CALL(controller, getParamNormalized, id);
                FUZZ_CHECK(v >= 0 && v <= 1);
                break;
            }
            default: TESTHOST_CALL(controller, setParamNormalized, id, value()); break;
        }
    }

    void busCall() {
        const int32_t type = count(), dir = count(), index = count();
        switch (in.range(0, 8)) {
            case 0: TESTHOST_CALL(component, getBusCount, type, dir); break;
            case 1: {
                BusInfo info{};
                TESTHOST_CALL(component, getBusInfo, type, dir, index, in.range(0, 15) == 0 ? nullptr : &info);
                break;
            }
            case 2: TESTHOST_CALL(component, activateBus, type, dir, index, TBool(in.byte())); break;
            case 3: {
                // Four entries are the most that ni and no can announce, so a non-null array is
                // never shorter than its count. The count and the pointer are chosen separately,
                // though: a null array may come with a positive count, and a valid one with -1.
                std::array<SpeakerArrangement, 4> ins{}, outs{};
                for (auto& a : ins) a = in.boolean() ? kStereo : in.integral<SpeakerArrangement>();
                for (auto& a : outs) a = in.boolean() ? kStereo : in.integral<SpeakerArrangement>();
                const int32_t ni = in.range(-1, 4), no = in.range(-1, 4);
                TESTHOST_CALL(audio, setBusArrangements, in.boolean() ? ins.data() : nullptr, ni,
                              in.boolean() ? outs.data() : nullptr, no);
                break;
            }
            case 4: {
                SpeakerArrangement a = 0;
                TESTHOST_CALL(audio, getBusArrangement, dir, index, in.range(0, 15) == 0 ? nullptr : &a);
                break;
            }
            case 5: TESTHOST_CALL(audio, canProcessSampleSize, count()); break;
            case 6: TESTHOST_CALL(audio, getLatencySamples); break;
            case 7: TESTHOST_CALL(audio, getTailSamples); break;
            default: TESTHOST_CALL(component, setIoMode, count()); break;
        }
    }

    void otherFaces() {
        static const UID* kIIDs[] = {&kIUnitInfoIID, &kIMidiMappingIID, &kIProcessContextRequirementsIID,
                                     &kIPlugViewIID, &kIConnectionPointIID, &kIEditController2IID};
        UID iid = *kIIDs[in.range<size_t>(0, std::size(kIIDs) - 1)];
        // Overwrites the chosen id, wholly or as far as the input's bytes reach. The comparisons
        // below use the id as it is after this step, so each cast matches the interface that was
        // really asked for.
        if (in.range(0, 7) == 0) {
            const auto raw = in.bytes(iid.size());
            std::copy(raw.begin(), raw.end(), iid.begin());
        }
        void* face = nullptr;
        const tresult r = TESTHOST_CALL(audio, queryInterface, iidArg(iid), &face);
        if (r != kResultOk) {
            // A failed query must also clear the pointer, as COM rules require. Since face begins
            // as null, this catches a plug-in that stores a pointer and then reports failure.
            FUZZ_CHECK(face == nullptr);
            return;
        }
        FUZZ_CHECK(face != nullptr);
        if (iid == kIUnitInfoIID) {
            auto* u = static_cast<IUnitInfo*>(face);
            UnitInfo unit{};
            ProgramListInfo list{};
            std::array<char16, kString128Units> name{};
            TESTHOST_CALL(u, getUnitCount);
            TESTHOST_CALL(u, getUnitInfo, count(), in.boolean() ? &unit : nullptr);
            TESTHOST_CALL(u, getProgramListCount);
            TESTHOST_CALL(u, getProgramListInfo, count(), in.boolean() ? &list : nullptr);
            TESTHOST_CALL(u, getProgramName, count(), count(), in.boolean() ? name.data() : nullptr);
            TESTHOST_CALL(u, selectUnit, count());
        } else if (iid == kIMidiMappingIID) {
            auto* m = static_cast<IMidiMapping*>(face);
            ParamID id = 0;
            TESTHOST_CALL(m, getMidiControllerAssignment, count(), in.integral<int16_t>(), in.integral<int16_t>(),
                          in.boolean() ? &id : nullptr);
        } else if (iid == kIProcessContextRequirementsIID) {
            TESTHOST_CALL(static_cast<IProcessContextRequirements*>(face), getProcessContextRequirements);
        }
        // Gives back the reference a successful queryInterface added. It runs for interfaces no
        // branch above handles too; without it the count returned by the final release would be
        // too high.
        vst3::Release(face);
    }

    void setHandler() {
        handler.setOfferHandler2(in.boolean());
        // Sets the answer of one handler method at a time. The handler lives as long as the
        // session, so different calls can build up a mixture of accepting and refusing methods.
        handler.setResult(testhost::HandlerMethod(in.range<size_t>(0, testhost::kHandlerMethodCount - 1)),
                          in.boolean() ? kResultOk : kResultFalse);
        const bool handlerSet = in.range(0, 3) != 0;
        FUZZ_CHECK(TESTHOST_CALL(controller, setComponentHandler, handlerSet ? handler.handler() : nullptr) == kResultOk);
        // One reference is the session's and one the controller's. Setting the same handler again
        // must still give 2, so the controller has to drop the old reference when it takes the new
        // one, and a null handler must bring the count back to 1.
        FUZZ_CHECK(handler.refCount() == (handlerSet ? 2u : 1u) && !handler.overReleased());
    }

    // The editor's answers, and what it does inside Attach and Remove.
    void configureEditor() {
        testhost::EditorRecord& e = *editor;
        static constexpr int32_t kSizes[] = {200, 1, 0, -1, 4096, std::numeric_limits<int32_t>::max(),
                                             std::numeric_limits<int32_t>::min()};
        // Widths come from the whole table, down to the extremes of int32_t, while heights use
        // only the first three entries: 200, 1 and 0.
        e.initial = {kSizes[in.range<size_t>(0, std::size(kSizes) - 1)], kSizes[in.range<size_t>(0, 2)]};
        if (in.range(0, 3) == 0) e.platforms = {};
        if (in.range(0, 3) == 0) e.attachError = Error("cannot open");
        if (in.range(0, 3) == 0) e.resizeError = Error("cannot resize");
        if (in.range(0, 3) == 0) e.scaleError = Error("cannot scale");
        e.handles = in.boolean();
        const int constrain = in.range(0, 2);
        // The mode is captured by value, so an editor's rule stays the same for the whole input.
        // Mode 1 turns 500 x 20 into 400 x 50; mode 2 turns 300 x 100 into -300 x 50, an answer no
        // real window could take; mode 0 accepts any size.
        e.constrain = [constrain](bridge::EditorSize s) {
            if (constrain == 1) return bridge::EditorSize{std::clamp(s.Width, 100, 400), std::clamp(s.Height, 50, 200)};
            if (constrain == 2) return bridge::EditorSize{-s.Width, s.Height / 2};
            return s;
        };
        // Both hooks draw from the session's input when they run, so bytes are also consumed in
        // the middle of a view's attached or removed call. They hold a bare pointer to the
        // Session, which must therefore outlive the views.
        e.onAttach = [this](const bridge::EditorContext& c) { editorCalls(c, true); };
        e.onRemove = [this](const bridge::EditorContext& c) { editorCalls(c, false); };
    }

    void editorCalls(const bridge::EditorContext& c, bool attaching) {
        for (int k = in.range(0, 2); k > 0; --k) {
            switch (in.range(0, 5)) {
                case 0: {
                    // From zero through 1 microsecond, 1.5 and 30 milliseconds to the largest
                    // representable interval. The last one is there for code that adds an interval
                    // to the current time or converts its unit.
                    static constexpr int64_t kIntervals[] = {0, 1000, 1500000, 30000000, std::numeric_limits<int64_t>::max()};
                    auto stop = c.StartTimer(std::chrono::nanoseconds(kIntervals[in.range<size_t>(0, 4)]), [] {});
                    // Timers start only while the view attaches.
                    if (!attaching) FUZZ_CHECK(!stop.ok());
                    if (stop.ok()) stops.push_back(*stop);
                    break;
                }
                // Can lead straight back into the view: the frame may have a resize hook, set in
                // viewCall, that calls onSize before this request returns.
                case 1: (void)c.RequestResize({in.range(-1, 500), in.range(-1, 500)}); break;
                case 2: (void)c.MarkDirty(); break;
                // Begin, perform and end are independent choices, so gestures arrive unpaired, out
                // of order and for unknown parameters. Their results are ignored because a refusal
                // is a fair answer to any of them.
                case 3: (void)bridge::EditorParameters(c.Parameters).BeginEdit(paramID()); break;
                case 4: (void)bridge::EditorParameters(c.Parameters).PerformEdit(paramID(), value()); break;
                default: (void)bridge::EditorParameters(c.Parameters).EndEdit(paramID()); break;
            }
        }
    }

    // The user at an attached editor: AppKit's events on whatever views the
    // editor put into the host's views.
    void userInput() {
        namespace mac = testhost::mac;
        // Gathers the subviews of both host views and one level below them. The list is rebuilt on
        // each call, because attaching and removing change it between events.
        std::vector<mac::m::Id> targets;
        for (mac::m::Id root : {parent, looseParent}) {
            for (mac::m::Id v : desktop.subviews(root)) {
                targets.push_back(v);
                for (mac::m::Id inner : desktop.subviews(v)) targets.push_back(inner);
            }
        }
        if (targets.empty()) return;
        mac::m::Id target = targets[in.range<size_t>(0, targets.size() - 1)];
        // The window is 400 by 300, so the points also fall up to 20 units outside it on each
        // side, as they do when a drag leaves the window.
        const mac::m::Point at{in.unit(-20, 420), in.unit(-20, 320)};
        const unsigned long flags = in.boolean() ? in.integral<uint32_t>() : 0;
        switch (in.range(0, 7)) {
            case 0: desktop.send(target, "mouseDown:", desktop.mouse(mac::LeftMouseDown, at, 0, in.range(1, 2), flags)); break;
            case 1: desktop.send(target, "mouseDragged:", desktop.mouse(mac::LeftMouseDragged, at, 0, 1, flags)); break;
            case 2: desktop.send(target, "mouseUp:", desktop.mouse(mac::LeftMouseUp, at, 0, 1, flags)); break;
            case 3: desktop.send(target, "rightMouseDown:", desktop.mouse(mac::RightMouseDown, at, 1, 1, flags)); break;
            case 4: desktop.send(target, "scrollWheel:", desktop.scroll(at, in.unit(-50, 50), in.unit(-50, 50), flags)); break;
            case 5:
                // The message and the kind of event are drawn separately, so keyDown: may carry a
                // key-up event. The characters may be missing altogether, which differs from an
                // empty text.
                desktop.send(target, in.boolean() ? "keyDown:" : "keyUp:",
                             desktop.key(in.boolean() ? mac::KeyDown : mac::KeyUp, in.integral<uint16_t>(),
                                         in.boolean() ? std::optional<std::string>(in.text(4)) : std::nullopt, flags));
                break;
            case 6: desktop.setBackingScale(window, in.boolean() ? 2.0 : 1.0); break;
            default: desktop.drawRect(target); break;
        }
    }

    IPlugView* someView() { return views.empty() ? nullptr : views[in.range<size_t>(0, views.size() - 1)]; }

    void createView() {
        static const char* kNames[] = {kEditorViewType, "Editor", "", nullptr};
        IPlugView* view = TESTHOST_CALL(controller, createView, kNames[in.range<size_t>(0, std::size(kNames) - 1)]);
        if (view == nullptr) return;
        // Three views are kept at most, which bounds what the later calls have to choose from. Any
        // further one is released unattached, so creating and dropping a view at once is exercised
        // too.
        if (views.size() < 3) {
            views.push_back(view);
        } else {
            vst3::Release(view);
        }
    }

    // One call on a view; false when there is none.
    bool viewCall() {
        IPlugView* v = someView();
        if (v == nullptr) return false;
        static const char* kTypes[] = {"NSView", "X11EmbedWindowID", "HWND", "", nullptr};
        const char* type = kTypes[in.range<size_t>(0, std::size(kTypes) - 1)];
        ViewRect rect{in.integral<int32_t>(), in.integral<int32_t>(), in.integral<int32_t>(), in.integral<int32_t>()};
        if (in.boolean()) rect = {0, 0, in.range(-10, 600), in.range(-10, 600)};
        switch (in.range(0, 14)) {
            case 0: TESTHOST_CALL(v, isPlatformTypeSupported, type); break;
            case 1:
            case 2: {
                // One attach in eight gets no parent; of the others a quarter go to the view
                // outside any window and the rest to the window's content view. The platform type
                // is drawn independently, so a valid parent may come with a type that does not fit
                // it.
                void* where = in.range(0, 7) == 0 ? nullptr : in.range(0, 3) == 0 ? looseParent : parent;
                TESTHOST_CALL(v, attached, where, type);
                break;
            }
            case 3: TESTHOST_CALL(v, removed); break;
            case 4: TESTHOST_CALL(v, onWheel, in.real32()); break;
            case 5:
                if (in.boolean()) {
                    TESTHOST_CALL(v, onKeyDown, in.integral<char16>(), in.integral<int16_t>(), in.integral<int16_t>());
                } else {
                    TESTHOST_CALL(v, onKeyUp, in.integral<char16>(), in.integral<int16_t>(), in.integral<int16_t>());
                }
                break;
            case 6: TESTHOST_CALL(v, getSize, in.range(0, 7) == 0 ? nullptr : &rect); break;
            case 7: TESTHOST_CALL(v, onSize, in.range(0, 7) == 0 ? nullptr : &rect); break;
            case 8: TESTHOST_CALL(v, onFocus, TBool(in.byte())); break;
            case 9: {
                testhost::PlugFrame& f = in.boolean() ? frameWithLoop : frame;
                // The frames belong to the session and keep their result and hook after this call.
                // Setting up a frame that another view already uses therefore changes how that
                // view's requests are answered too.
                f.setResizeResult(in.boolean() ? kResultOk : kResultFalse);
                // A host answers resizeView by calling onSize, sometimes.
                if (in.boolean()) {
                    f.setResizeHook([](IPlugView* view, const ViewRect& r) {
                        // The hook receives a const rectangle, whereas onSize takes a pointer to a
                        // changeable one, so it is given a copy.
                        ViewRect copy = r;
                        TESTHOST_CALL(view, onSize, &copy);
                    });
                } else {
                    f.setResizeHook(nullptr);
                }
                TESTHOST_CALL(v, setFrame, in.range(0, 3) == 0 ? nullptr : f.iface());
                break;
            }
            case 10:
                if (in.boolean()) {
                    TESTHOST_CALL(v, canResize);
                } else {
                    TESTHOST_CALL(v, checkSizeConstraint, in.range(0, 7) == 0 ? nullptr : &rect);
                }
                break;
            case 11: {
                // Scaling is an optional interface, and an editor without it simply ends the case
                // here. A successful query added a reference, which is given back after the call.
                auto* scale = testhost::query<IPlugViewContentScaleSupport>(v, kIPlugViewContentScaleSupportIID);
                if (scale == nullptr) break;
                const float factors[] = {1.0f, 2.0f, 0.0f, -1.0f, NAN, INFINITY, in.real32()};
                TESTHOST_CALL(scale, setContentScaleFactor, factors[in.range<size_t>(0, std::size(factors) - 1)]);
                vst3::Release(scale);
                break;
            }
            case 12:
                // Time passes: the host's run loop and the desktop's clock.
                if (testhost::RunLoop* loop = frameWithLoop.runLoop()) loop->fire();
                // Up to 100 milliseconds pass at once, enough for the 30 millisecond timers of
                // editorCalls to come due, while the longest interval stays out of reach.
                desktop.advance(std::chrono::milliseconds(in.range(0, 100)));
                break;
            case 13: userInput(); break;
            default: {
                // The host lets go of a view, attached or not.
                const size_t i = in.range<size_t>(0, views.size() - 1);
                // The index is drawn anew, so this can be the very view v points to. Nothing after
                // the switch may use v for that reason. The erase keeps views free of released
                // pointers and in step with the references still held.
                vst3::Release(views[i]);
                views.erase(views.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        if (in.range(0, 7) == 0 && !stops.empty()) {
            // Stops the most recently started timer, perhaps of a view that was detached or
            // released earlier. Removing it from the list keeps the entry point from calling the
            // same stop again at the end.
            stops.back()();
            stops.pop_back();
        }
        return true;
    }

    // One host call; false when it was the final release.
    bool step() {
        // Each choice is made without regard to the state the instance is in: processing before
        // setup, terminating twice or activating during a view's life are all possible. Repeated
        // case labels give process and viewCall a larger share of the calls.
        switch (in.range(0, 19)) {
            case 0: TESTHOST_CALL(component, initialize, in.boolean() ? host.unknown() : nullptr); break;
            case 1: TESTHOST_CALL(component, terminate); break;
            case 2: setupProcessing(); break;
            case 3: TESTHOST_CALL(component, setActive, TBool(in.range(0, 3) == 0 ? in.byte() : in.range(0, 1))); break;
            case 4: TESTHOST_CALL(audio, setProcessing, TBool(in.range(0, 1))); break;
            case 5:
            case 6:
            case 7: process(); break;
            case 8: setState(); break;
            case 9: getState(); break;
            case 10: setHandler(); break;
            case 11: createView(); break;
            case 12: controllerCall(); break;
            case 13: busCall(); break;
            case 14: otherFaces(); break;
            case 15: TESTHOST_CALL(controller, initialize, in.boolean() ? host.unknown() : nullptr); break;
            case 16:
                if (in.boolean()) {
                    TESTHOST_CALL(controller, addRef);
                    ++extraRefs;
                } else if (extraRefs > 0) {
                    // The reference was taken through the controller's face and is returned
                    // through the audio face, so both must share one count. Releasing only while
                    // extraRefs is positive protects the creation reference, which the entry point
                    // still needs.
                    TESTHOST_CALL(audio, release);
                    --extraRefs;
                }
                break;
            case 17:
            case 18: viewCall(); break;
            default: return false;  // the final release, whatever was left open
        }
        return true;
    }
};

const bridge::factoryClass* classFor(bool product) {
    // Comparing the outcome of the name test with product lets one loop serve both choices: true
    // finds the class of that name, false the first class with another one.
    for (const auto& c : *bridge::currentFactoryClasses()) {
        if ((c.name == "Transpona") == product) return &c;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::TrapContainedPanics();
    // The last argument keeps a value already in the environment, so another engine build can be
    // chosen from outside. Either way the variable is set by the time it is read back below.
    setenv("TESSEL_PITCH_LIBRARY", FUZZ_ENGINE_LIBRARY, 0);
    // No X server: an editor asked for X11EmbedWindowID is refused as in a
    // host without a display, instead of each input talking to a server.
    unsetenv("DISPLAY");
    // Held for the whole run: the product opens and closes the library with
    // every stream, and unloading it would drop its coverage counters.
    if (dlopen(std::getenv("TESSEL_PITCH_LIBRARY"), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        std::fprintf(stderr, "host_calls: cannot load the engine: %s\n", dlerror());
        std::abort();
    }
    // Registration happens once per process, and the inputs all share these two plug-in objects.
    // Per-input state belongs in the Session or, for editors, in nextEditors.
    Must(bridge::RegisterClasses({std::make_shared<RecordingPlugin>(), std::make_shared<tonewarp::pitchShifterPlugin>()}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const bool product = in.boolean();
    // The order of these three declarations matters at the end: the session is destroyed first,
    // then the services that refer to the desktop, and the desktop last.
    testhost::mac::Desktop desktop;
    ui::mac::ScopedServices services(desktop);
    Session s(in, product, desktop);
    // Must come before the instance exists, so that the first editor already finds its answers and
    // hooks in the record. The input bytes it uses therefore precede those of the calls.
    s.configureEditor();
    switch (in.range(0, 2)) {
        case 0: nextEditors = testhost::editorOf<>(s.editor); break;
        case 1: nextEditors = testhost::editorOf<testhost::ecaps::Input, testhost::ecaps::Resizable, testhost::ecaps::Scalable>(s.editor); break;
        default: nextEditors = nullptr; break;
    }

    IPluginFactory* factory = bridge::acquireFactory();
    const bridge::factoryClass* cls = classFor(product);
    FUZZ_CHECK(factory != nullptr && cls != nullptr);
    void* obj = nullptr;
    FUZZ_CHECK(TESTHOST_CALL(factory, createInstance, iidArg(cls->cid), iidArg(kIComponentIID), &obj) == kResultOk);
    // The factory is let go before the first call, so the instance has to work without the host
    // holding on to it.
    TESTHOST_CALL(factory, release);
    nextEditors = nullptr;
    s.component = static_cast<IComponent*>(obj);
    s.audio = testhost::query<IAudioProcessor>(obj, kIAudioProcessorIID);
    s.controller = testhost::query<IEditController>(obj, kIEditControllerIID);
    FUZZ_CHECK(s.audio != nullptr && s.controller != nullptr);
    // Borrowed faces: the creation reference keeps them.
    vst3::Release(s.audio);
    // The two queries each added a reference, and returning them at once leaves only the one from
    // creation. From then on audio and controller are valid just as long as that reference is
    // held.
    vst3::Release(s.controller);

    // The counter carries over into the loop for orphaned views below, which stops at 96. If the
    // final release comes after 10 calls, up to 86 view calls may follow; after the full 64, up to
    // 32.
    int calls = 0;
    for (; calls < 64 && !in.empty(); ++calls) {
        if (!s.step()) break;
    }
    // One last check of the parameters, whatever state the calls left the instance in, and made
    // here because the component may not be touched after the release below.
    s.values();
    while (s.extraRefs-- > 0) TESTHOST_CALL(s.controller, release);
    const uint32_t left = TESTHOST_CALL(s.component, release);
    FUZZ_CHECK(left == s.views.size());  // each view holds one reference

    // The host may go on with its views after letting go of the component.
    for (; calls < 96 && !in.empty() && s.viewCall(); ++calls) {
    }
    // With the component's reference already gone, the last of these releases destroys the
    // instance. The checks that follow depend on that having happened.
    for (IPlugView* v : s.views) vst3::Release(v);
    s.views.clear();

    // Everything the instance was given is given back.
    FUZZ_CHECK(s.editor->alive == 0);
    // A handler that was still set at the end is released only when the instance goes, so a count
    // above 1 here means something kept it beyond the instance's life.
    FUZZ_CHECK(s.handler.refCount() == 1 && !s.handler.overReleased());
    for (testhost::PlugFrame* f : {&s.frame, &s.frameWithLoop}) FUZZ_CHECK(f->refCount() == 1 && !f->overReleased());
    // Checked before the stored stops are called, so the timers must have been ended by the views
    // themselves as they went away, not by the cleanup below.
    if (testhost::RunLoop* loop = s.frameWithLoop.runLoop()) FUZZ_CHECK(loop->timerCount() == 0);
    // A timer's stop outlives its view harmlessly.
    for (auto& stop : s.stops) stop();
    FUZZ_CHECK(desktop.runningTimers() == 0);
    const std::vector<std::string> problems = desktop.problems();
    // The problems are printed before the check that fails on them, so the log says what the
    // desktop saw and not just that the list was not empty.
    for (const std::string& p : problems) std::fprintf(stderr, "desktop: %s\n", p.c_str());
    FUZZ_CHECK(problems.empty());
    return 0;
}
