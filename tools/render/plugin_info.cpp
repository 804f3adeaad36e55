/*
 * Prints a text report about a loaded plug-in, querying its interfaces and writing each answer
 * straight to out. It goes from the factory and its classes to the buses and parameters of one
 * instance, then to latency and tail. Only those last two depend on a successful start, so a
 * plug-in that refuses to start still gets most of its report. Where an info query fails, a note
 * takes its place and the report goes on.
 */
#include "tools/render/plugin_info.h"

#include <cstring>

#include <fmt/format.h>

#include "tessel/vst3/constants.h"
#include "tessel/vst3/text.h"

namespace transpona::render {

using namespace tessel::vst3;

namespace {

// Info fields are fixed-size arrays that may be filled to the last byte with no terminator, so the
// length search stops at n.
std::string Field(const char8* text, size_t n) { return std::string(text, strnlen(text, n)); }

// Writes the hex value, then the names of the set bits; bits without a name gather in rest and
// follow as one hex number. If 0x1 were named "a" and flags were 0x9, the text would be "0x9 (a,
// 0x8)". Flags of 0 leave s empty and give plain "0x0".
std::string FlagList(uint32 flags, std::initializer_list<std::pair<uint32, const char*>> names) {
    std::string s;
    uint32 rest = flags;
    for (const auto& [bit, name] : names) {
        if ((flags & bit) != 0) {
            if (!s.empty()) s += ", ";
            s += name;
            rest &= ~bit;
        }
    }
    if (rest != 0) {
        if (!s.empty()) s += ", ";
        s += fmt::format("0x{:X}", rest);
    }
    return s.empty() ? fmt::format("0x{:X}", flags) : fmt::format("0x{:X} ({})", flags, s);
}

}  // namespace

// The cast to unsigned keeps a set top bit from printing as a negative number.
std::string FactoryFlagsText(int32 flags) {
    return FlagList(static_cast<uint32>(flags), {{kClassesDiscardable, "classes discardable"},
                                                 {kLicenseCheck, "license check"},
                                                 {kComponentNonDiscardable, "component non-discardable"},
                                                 {kUnicode, "unicode"}});
}

std::string ParameterFlagsText(int32 flags) {
    return FlagList(static_cast<uint32>(flags), {{kCanAutomate, "can automate"},
                                                 {kIsReadOnly, "read-only"},
                                                 {kIsWrapAround, "wrap-around"},
                                                 {kIsList, "list"},
                                                 {kIsHidden, "hidden"},
                                                 {kIsProgramChange, "program change"},
                                                 {kIsBypass, "bypass"}});
}

// The instance needs its component and controller, which its constructor obtains and Stop
// releases, so call this before Stop.
void PrintInfo(std::FILE* out, const PluginModule& module, const std::vector<ClassEntry>& classes,
               const ClassEntry& chosen, PluginInstance& instance, double sampleRate, int32 block,
               const std::string& startError) {
    IPluginFactory* f = module.factory();
    PFactoryInfo fi{};
    const bool haveFactoryInfo = f->vtbl->getFactoryInfo(f, &fi) == kResultOk;
    fmt::print(out, "Module: {}\n\n", module.path());
    fmt::print(out, "Factory\n");
    if (haveFactoryInfo) {
        fmt::print(out, "  vendor: {}\n", Field(fi.vendor, sizeof fi.vendor));
        fmt::print(out, "  url:    {}\n", Field(fi.url, sizeof fi.url));
        fmt::print(out, "  email:  {}\n", Field(fi.email, sizeof fi.email));
        fmt::print(out, "  flags:  {}\n", FactoryFlagsText(fi.flags));
    } else {
        fmt::print(out, "  (getFactoryInfo failed)\n");
    }
    fmt::print(out, "\nClasses: {}\n", classes.size());
    for (const auto& c : classes) {
        // The number in brackets is the factory's index, not the place in classes, so numbers have
        // gaps where ListClasses skipped an entry. The star finds the chosen class by that same
        // index.
        fmt::print(out, "  [{}]{} name: {}\n", c.index, c.index == chosen.index ? " *" : "",
                   Field(c.info.name, sizeof c.info.name));
        fmt::print(out, "      category: {}\n", Field(c.info.category, sizeof c.info.category));
        fmt::print(out, "      cid:      {}\n", CidHex(c.info.cid));
        // These fields come from the newer factory interface and are left out for a class that did
        // not supply them.
        if (c.hasInfo2) {
            fmt::print(out, "      subcategories: {}\n", Field(c.info2.subCategories, sizeof c.info2.subCategories));
            fmt::print(out, "      vendor:   {}\n", Field(c.info2.vendor, sizeof c.info2.vendor));
            fmt::print(out, "      version:  {}\n", Field(c.info2.version, sizeof c.info2.version));
            fmt::print(out, "      sdk:      {}\n", Field(c.info2.sdkVersion, sizeof c.info2.sdkVersion));
            fmt::print(out, "      class flags: 0x{:X}\n", c.info2.classFlags);
        }
    }

    IComponent* comp = instance.component();
    fmt::print(out, "\nBuses\n");
    for (MediaType media : {kAudio, kEvent}) {
        for (BusDirection dir : {kInput, kOutput}) {
            const int32 n = comp->vtbl->getBusCount(comp, media, dir);
            fmt::print(out, "  {} {}: {}\n", media == kAudio ? "audio" : "event", dir == kInput ? "inputs" : "outputs",
                       n);
            for (int32 i = 0; i < n; ++i) {
                // Zeroed afresh for each bus, so no field can carry over from the one before.
                BusInfo b{};
                if (comp->vtbl->getBusInfo(comp, media, dir, i, &b) != kResultOk) {
                    fmt::print(out, "    [{}] (getBusInfo failed)\n", i);
                    continue;
                }
                fmt::print(out, "    [{}] \"{}\", {} channel(s), {}, {}\n", i, FromString128(b.name), b.channelCount,
                           b.busType == kMain ? "main" : (b.busType == kAux ? "aux" : fmt::format("type {}", b.busType)),
                           (b.flags & kDefaultActive) != 0 ? "default active" : "not default active");
            }
        }
    }

    IEditController* ctl = instance.controller();
    const int32 count = ctl->vtbl->getParameterCount(ctl);
    fmt::print(out, "\nParameters: {}\n", count);
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo p{};
        if (ctl->vtbl->getParameterInfo(ctl, i, &p) != kResultOk) {
            fmt::print(out, "  [{}] (getParameterInfo failed)\n", i);
            continue;
        }
        // VST3 parameters run from 0 to 1 in normalised form, so converting both ends gives the
        // range in plain units; the default is converted the same way.
        const double lo = ctl->vtbl->normalizedParamToPlain(ctl, p.id, 0.0);
        const double hi = ctl->vtbl->normalizedParamToPlain(ctl, p.id, 1.0);
        const double defPlain = ctl->vtbl->normalizedParamToPlain(ctl, p.id, p.defaultNormalizedValue);
        String128 text{};
        // Kept apart from the text itself so that a failed call prints (none), while an empty
        // string prints as a pair of quotes.
        const bool haveText = ctl->vtbl->getParamStringByValue(ctl, p.id, p.defaultNormalizedValue, text) == kResultOk;
        fmt::print(out, "  id {}: \"{}\"\n", p.id, FromString128(p.title));
        fmt::print(out, "      short title: \"{}\"  units: \"{}\"\n", FromString128(p.shortTitle),
                   FromString128(p.units));
        fmt::print(out, "      range: {} .. {}  steps: {}  unit id: {}\n", lo, hi, p.stepCount, p.unitId);
        fmt::print(out, "      flags: {}\n", ParameterFlagsText(p.flags));
        fmt::print(out, "      default: {} (normalised {})  display: {}\n", defPlain, p.defaultNormalizedValue,
                   haveText ? fmt::format("\"{}\"", FromString128(text)) : std::string("(none)"));
    }

    // The report ends here after a failed start, as latency can depend on the sample rate and
    // block size that Start sets up.
    if (!startError.empty()) {
        fmt::print(out, "\nLatency: not available: {}\n", startError);
        return;
    }
    const uint32 latency = instance.Latency();
    const uint32 tail = instance.processor()->vtbl->getTailSamples(instance.processor());
    // 2048 samples at 48000 Hz, for instance, come to 1000 * 2048 / 48000 = 42.667 ms.
    fmt::print(out, "\nLatency: {} samples ({:.3f} ms at {} Hz, {}-frame blocks)\n", latency,
               1000.0 * latency / sampleRate, sampleRate, block);
    fmt::print(out, "Tail: {} samples\n", tail);
}

}  // namespace transpona::render
