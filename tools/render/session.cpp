/*
 * Takes the program from its arguments to an exit status. Run parses the options and hands over to
 * Describe, which loads and reports on the plug-in, or to Render, which opens the source, builds
 * the ramp, starts the plug-in and streams the audio into a writer. Errors travel up as exceptions
 * and become a message and a status in Run. Both paths declare host objects, module and instance
 * in that order, because destruction runs backwards and the instance must go before the library
 * that holds its code.
 */
#include "tools/render/session.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "tools/render/alignment.h"
#include "tools/render/automation_file.h"
#include "tools/render/demo_phrase.h"
#include "tools/render/failure.h"
#include "tools/render/host_objects.h"
#include "tools/render/options.h"
#include "tools/render/plugin_info.h"
#include "tools/render/plugin_instance.h"
#include "tools/render/plugin_module.h"
#include "tools/render/progress.h"
#include "tools/render/ramp.h"
#include "tools/render/sound_file.h"

namespace transpona::render {

namespace fs = std::filesystem;
using namespace tessel::vst3;

namespace {

constexpr const char* kPitchParameter = "Semi Tones";
constexpr int32_t kRampInterval = 128;
constexpr double kInfoSampleRate = 48000.0;

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the files themselves, so a link or another spelling of the path is recognized. An
    // output that does not exist yet cannot be the input.
    return fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

int Describe(const Options& o, std::FILE* out) {
    double rate = kInfoSampleRate;
    // Starts the plug-in at the rate a render of this input would use. No audio is read, so a
    // buffer of one frame is enough.
    if (o.input) rate = SoundReader(*o.input, 1).info().sampleRate;
    HostApplication host;
    ComponentHandler handler;
    auto module = PluginModule::Load(o.plugin ? *o.plugin : DefaultBundlePath());
    const auto classes = ListClasses(module->factory());
    const ClassEntry& chosen = FirstAudioClass(classes);
    PluginInstance instance(module->factory(), chosen, host, handler);
    // A plug-in that cannot be started is still described, without latency.
    std::string startError;
    try {
        instance.Start(rate, o.block);
    } catch (const Failure& e) {
        startError = e.what();
    }
    PrintInfo(out, *module, classes, chosen, instance, rate, o.block, startError);
    return 0;
}

int Render(const Options& o, std::FILE* out, std::FILE* err) {
    std::unique_ptr<StereoSource> source;
    std::optional<int> inputFormat;
    int channels = 2;
    int rate = DemoPhrase::kSampleRate;
    int64_t frames = 0;
    if (o.input) {
        auto reader = std::make_unique<SoundReader>(*o.input, static_cast<size_t>(o.block));
        inputFormat = reader->info().format;
        channels = reader->info().channels;
        rate = reader->info().sampleRate;
        frames = reader->info().frames;
        source = std::move(reader);
        // Commit renames the finished file over the output path, which would replace the input.
        if (SameFile(*o.input, o.output)) {
            throw Failure(fmt::format("{} is both the input and the output; choose another output path", o.output));
        }
    } else {
        auto demo = std::make_unique<DemoPhrase>();
        frames = demo->frames();
        source = std::move(demo);
    }
    // Settled before the plug-in is loaded, so an unusable output format fails early.
    const int format = OutputFormatFor(o.output, inputFormat, channels, rate);
    // Blocks under 128 frames shorten the interval to the block size, so a full block inside a
    // slope still gets a point: 64 gives 64, while 512 keeps 128 and gets four.
    const int32_t interval = std::min(o.block, kRampInterval);
    // An automation file takes precedence over both the ramp and the fixed shift.
    const Ramp ramp = o.automation ? Ramp(ReadAutomation(*o.automation, rate), interval)
                      : o.rampTo   ? Ramp(o.semitones, *o.rampTo, frames, interval)
                                   : Ramp(o.semitones);

    HostApplication host;
    ComponentHandler handler;
    auto module = PluginModule::Load(o.plugin ? *o.plugin : DefaultBundlePath());
    const auto classes = ListClasses(module->factory());
    PluginInstance instance(module->factory(), FirstAudioClass(classes), host, handler);
    instance.Start(rate, o.block);
    const auto parameter = instance.FindParameter(kPitchParameter);
    if (!parameter) throw Failure(fmt::format("the plug-in has no parameter \"{}\"", kPitchParameter));
    IEditController* ctl = instance.controller();
    // Gives the controller the value that holds at frame 0. It takes normalized values, so the
    // plug-in converts the semitones itself.
    ctl->vtbl->setParamNormalized(ctl, *parameter, ctl->vtbl->plainParamToNormalized(ctl, *parameter, ramp.ValueAt(0)));

    // Read once started: a plug-in may change its latency in setActive and
    // announce it through restartComponent.
    const uint32 latency = instance.Latency();

    // Keeps references to the instance and the ramp, so both must outlive it.
    PluginBlockProcessor processor(instance, *parameter, ramp, rate, o.block);
    // Opened only now, so a plug-in that fails to load or start leaves no temporary file. If
    // rendering throws, the writer's destructor deletes the unfinished one.
    SoundWriter writer(o.output, format, channels, rate, static_cast<size_t>(o.block));
    ProgressBar bar(err, ProgressBar::Wanted(err, frames, rate), frames + latency, rate);
    RenderAligned(*source, writer, processor, o.block, latency, [&bar](int64_t done) { bar.Update(done); });
    bar.Finish();
    writer.Commit();
    // The render has already succeeded here, so failing to make the path absolute only means
    // printing it as given.
    std::error_code ec;
    const fs::path shown = fs::absolute(o.output, ec);
    fmt::print(out, "{}\n", ec ? o.output : shown.lexically_normal().string());
    return 0;
}

}  // namespace

// Usage errors get their own status, so a caller can tell bad arguments from a failed render. The
// last handler also takes standard exceptions, such as the std::invalid_argument that Ramp throws
// for breakpoints out of order.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    try {
        const Options o = ParseOptions(args);
        if (o.help) {
            fmt::print(out, "{}", UsageText());
            return 0;
        }
        return o.info ? Describe(o, out) : Render(o, out, err);
    } catch (const UsageError& e) {
        fmt::print(err, "transpona-render: {}\n", e.what());
        return kExitUsage;
    } catch (const Failure& e) {
        fmt::print(err, "transpona-render: {}\n", e.what());
        return kExitFailure;
    } catch (const std::exception& e) {
        fmt::print(err, "transpona-render: {}\n", e.what());
        return kExitFailure;
    }
}

}  // namespace transpona::render
