// The plug-in's process against the engine alone, on the same 512-frame
// stereo blocks of the same audio, in one run: each on its own, and both
// timed block by block side by side. The engine runs as the plug-in runs
// it, in its exact mode; BM_EngineAsBefore is the same engine fed as
// before, its stages reordered by the ratio. The plug-in's share on top
// of the engine (bridge, interleaving, delay and dry path) is printed at
// the end; the paired figure is the one to read, since on its own the
// plug-in's rig also pays for the host filling its buffers.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/tonewarp/engine_stream.h"
#include "tessel/vst3/constants.h"
#include "tessel/vst3/iids.h"
#include "tests/support/test_host.h"

namespace {

namespace vst3 = tessel::vst3;

constexpr uint32_t kRate = 48000;
constexpr int32_t kBlock = 512;
constexpr double kSemitones[] = {-7, 5};
const std::string kBundle = BUNDLE_DIR;

// Ten seconds of programme-like material, left and right.
struct Source {
    std::vector<float> left, right;
    Source() : left(10 * kRate), right(10 * kRate) {
        uint32_t noise = 12345;
        for (size_t i = 0; i < left.size(); ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = double(i) / kRate;
            const double n = (double(noise >> 8) / 16777216.0 - 0.5) * 0.02;
            left[i] = float(0.4 * std::sin(2 * M_PI * 220.0 * t) + 0.2 * std::sin(2 * M_PI * 1375.0 * t) + n);
            right[i] = float(0.4 * std::sin(2 * M_PI * 330.0 * t) + 0.1 * std::sin(2 * M_PI * 2750.0 * t) - n);
        }
    }
    size_t blocks() const { return left.size() / kBlock; }
};

const Source& source() {
    static const Source s;
    return s;
}

// The engine library from the bundle, fed interleaved blocks.
struct EngineRig {
    std::unique_ptr<tonewarp::Stream> stream;
    std::vector<float> block = std::vector<float>(2 * kBlock);
    std::string error;

    explicit EngineRig(double semitones, bool exact = true) {
        auto opened = tonewarp::Open(kBundle + "/Contents/Resources/tonewarp/libtessel-pitch141.so", kRate, 2, kBlock);
        if (!opened.ok()) {
            error = opened.error().message();
            return;
        }
        stream = std::move(opened).value();
        // As the plug-in opens its streams: crossing unison before the
        // first frame makes the engine exact.
        if (exact) {
            stream->SetPitch(0.5f);
            stream->SetPitch(2.0f);
        }
        stream->SetPitch(float(std::pow(2.0, semitones / 12.0)));
    }
    ~EngineRig() {
        if (stream) stream->Close();
    }
    void run(size_t at) {
        const Source& src = source();
        for (int32_t i = 0; i < kBlock; ++i) {
            block[2 * size_t(i)] = src.left[at + size_t(i)];
            block[2 * size_t(i) + 1] = src.right[at + size_t(i)];
        }
        benchmark::DoNotOptimize(stream->ProcessPrefix(block));
    }
};

// The plug-in from the bundle, driven through its process face.
struct PluginRig {
    std::unique_ptr<testhost::PluginModule> module;
    testhost::HostApplication host;
    testhost::Ref<vst3::IComponent> component;
    testhost::Ref<vst3::IAudioProcessor> processor;
    testhost::ProcessBlock pb{std::vector<int32_t>{2}, std::vector<int32_t>{2}, kBlock};
    std::string error;
    double pending;

    explicit PluginRig(double semitones) : pending((semitones + 12) / 24) {
        module = testhost::PluginModule::open(kBundle + "/Contents/x86_64-linux/pitch_tonewarp.so", error);
        if (!module) return;
        const auto info = module->classInfo(0);
        component = testhost::Ref<vst3::IComponent>(module->createComponent(vst3::ReadUID(info->cid)));
        processor = testhost::queryRef<vst3::IAudioProcessor>(component.get(), vst3::kIAudioProcessorIID);
        if (!processor) {
            error = "no processor";
            return;
        }
        TESTHOST_CALL(component.get(), initialize, host.unknown());
        vst3::ProcessSetup setup{vst3::kRealtime, vst3::kSample32, kBlock, double(kRate)};
        TESTHOST_CALL(processor.get(), setupProcessing, &setup);
        TESTHOST_CALL(component.get(), setActive, 1);
        TESTHOST_CALL(processor.get(), setProcessing, 1);
    }
    ~PluginRig() {
        if (!processor) return;
        TESTHOST_CALL(processor.get(), setProcessing, 0);
        TESTHOST_CALL(component.get(), setActive, 0);
        TESTHOST_CALL(component.get(), terminate);
        processor.reset();
        component.reset();
    }
    // The host's side of a block: its buffers and parameter changes.
    void prepare(size_t at) {
        const Source& src = source();
        pb.nextBlock();
        pb.setNumSamples(kBlock);
        if (pending >= 0) pb.inputChanges().add(0, 0, pending);
        pending = -1;
        auto l = pb.samples(testhost::Direction::Input, 0, 0);
        auto r = pb.samples(testhost::Direction::Input, 0, 1);
        std::copy(src.left.begin() + std::ptrdiff_t(at), src.left.begin() + std::ptrdiff_t(at + kBlock), l.begin());
        std::copy(src.right.begin() + std::ptrdiff_t(at), src.right.begin() + std::ptrdiff_t(at + kBlock), r.begin());
    }
    void process() { benchmark::DoNotOptimize(TESTHOST_CALL(processor.get(), process, &pb.data())); }
    void run(size_t at) {
        prepare(at);
        process();
    }
};

struct EngineAsBeforeRig : EngineRig {
    explicit EngineAsBeforeRig(double semitones) : EngineRig(semitones, false) {}
};

template <class Rig>
void BM_Alone(benchmark::State& state) {
    Rig rig(kSemitones[state.range(0)]);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    const size_t blocks = source().blocks();
    for (size_t warm = 0; warm < 200; ++warm) rig.run((warm % blocks) * kBlock);
    size_t b = 0;
    for (auto _ : state) rig.run((b++ % blocks) * kBlock);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

// Both on every block, one right after the other, each timed: load on the
// machine hits both alike. The engine's time includes interleaving its
// block, the plug-in's only the host's process call (the host filling its
// buffers is not the plug-in's cost). Reports the plug-in's extra cost in
// percent.
void BM_PluginOverEngine(benchmark::State& state) {
    const double semitones = kSemitones[state.range(0)];
    EngineRig engine(semitones);
    PluginRig plugin(semitones);
    if (!engine.error.empty() || !plugin.error.empty()) {
        state.SkipWithError("rig failed");
        return;
    }
    const size_t blocks = source().blocks();
    for (size_t warm = 0; warm < 200; ++warm) {
        engine.run((warm % blocks) * kBlock);
        plugin.run((warm % blocks) * kBlock);
    }
    using clock = std::chrono::steady_clock;
    clock::duration engineTime{}, pluginTime{};
    size_t b = 0;
    for (auto _ : state) {
        const size_t at = (b++ % blocks) * kBlock;
        const auto t0 = clock::now();
        engine.run(at);
        const auto t1 = clock::now();
        plugin.prepare(at);
        const auto t2 = clock::now();
        plugin.process();
        const auto t3 = clock::now();
        engineTime += t1 - t0;
        pluginTime += t3 - t2;
    }
    const double e = std::chrono::duration<double, std::micro>(engineTime).count() / double(state.iterations());
    const double p = std::chrono::duration<double, std::micro>(pluginTime).count() / double(state.iterations());
    state.counters["engine_us"] = e;
    state.counters["plugin_us"] = p;
    state.counters["overhead_pct"] = 100.0 * (p / e - 1.0);
}

// Whole passes over the source, the same for both, so each meets the same
// blocks; several repetitions, compared by their medians.
constexpr int64_t kIterations = 4 * 937;
BENCHMARK(BM_Alone<EngineRig>)->Name("BM_EngineAlone")->Arg(0)->Arg(1)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Alone<EngineAsBeforeRig>)->Name("BM_EngineAsBefore")->Arg(0)->Arg(1)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Alone<PluginRig>)->Name("BM_PluginProcess")->Arg(0)->Arg(1)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginOverEngine)->Arg(0)->Arg(1)->Iterations(kIterations)->Repetitions(5)->Unit(benchmark::kMicrosecond);

// Keeps each median's CPU time and prints the plug-in's share at the end.
class OverheadReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median") continue;
            medians[run.run_name.str()] = run.GetAdjustedCPUTime();
            const auto it = run.counters.find("overhead_pct");
            if (it != run.counters.end()) paired[run.run_name.str()] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, cpu] : medians) {
            if (name.rfind("BM_PluginProcess", 0) != 0) continue;
            const std::string engine = "BM_EngineAlone" + name.substr(std::string("BM_PluginProcess").size());
            const auto it = medians.find(engine);
            if (it == medians.end()) continue;
            std::printf("%s: host block and plug-in %.2f us, engine alone %.2f us per block, %+.2f%%\n", name.c_str(),
                        cpu, it->second, 100.0 * (cpu / it->second - 1.0));
        }
        for (const auto& [name, pct] : paired) std::printf("%s: plug-in adds %+.2f%% (paired, median)\n", name.c_str(), pct);
    }

private:
    std::map<std::string, double> medians;
    std::map<std::string, double> paired;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    OverheadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
