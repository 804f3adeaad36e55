// The state blob's Load, with and without a custom loader, read straight
// from a scripted host stream or from the bytes ReadAll took from it. On an
// honest stream the outcome must be what a plain reading of the format
// gives; on any stream a failed load leaves every parameter as it was, and
// what a successful one leaves saves and loads again unchanged.
//
// Input: flags, loader behaviour and count, initial values, a content
// length and the content, then the stream's script.

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "tessel/base/io.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/state/errors.h"
#include "tessel/state/manager.h"
#include "tessel/vst3/stream.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/scripted_stream.h"

namespace {

using namespace tessel;

enum class Loader : uint8_t { ReadToEnd, ReadExactly, Fail };

const Error& errLoaderRefused = Error::Sentinel("custom loader refused");

std::shared_ptr<param::Registry> makeRegistry() {
    auto r = std::make_shared<param::Registry>();
    Must(r->Add({param::Builder(0, "Pitch").Range(-12, 12).Default(1).MustBuild(),
                 param::Builder(1, "Program").Range(0, 3).Steps(3).MustBuild(),
                 param::Builder(7, "Mix").MustBuild(),
                 param::Builder(0xFFFFFFFFu, "Last").Range(-1e300, 1e300).MustBuild()}));
    return r;
}

std::vector<uint64_t> valuesOf(const param::Registry& r) {
    std::vector<uint64_t> out;
    for (const auto& p : r.All()) out.push_back(std::bit_cast<uint64_t>(p->Normalized()));
    return out;
}

// What the custom loader did on one call.
struct LoaderRun {
    Loader kind = Loader::ReadToEnd;
    size_t exactly = 0;
    size_t chunk = 1;
    size_t got = 0;
    bool called = false;
};

Status runLoader(LoaderRun& run, Reader& r) {
    run.called = true;
    std::vector<uint8_t> buf(run.kind == Loader::ReadExactly ? run.exactly : run.chunk);
    switch (run.kind) {
        case Loader::ReadExactly: {
            const IOResult res = ReadFull(r, buf);
            run.got += res.n;
            return res.err;
        }
        case Loader::Fail: return errLoaderRefused;
        case Loader::ReadToEnd:
            for (;;) {
                const IOResult res = r.Read(buf);
                FUZZ_CHECK(res.n <= buf.size());
                run.got += res.n;
                if (!res.err.ok()) return res.err;
                if (res.n == 0) return Status();
            }
    }
    return Status();
}

// The format read plainly from complete bytes.
struct Expected {
    enum Kind { Fails, Ok, NoCustomLoader } kind = Fails;
    std::vector<std::pair<uint32_t, double>> records;
    std::optional<uint64_t> customLength;  // version 2 with a custom block
};

template <typename T>
bool take(std::span<const uint8_t>& s, T& v) {
    if (s.size() < sizeof(T)) return false;
    std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, int64_t, T>> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u |= decltype(u)(s[i]) << (8 * i);
    std::memcpy(&v, &u, sizeof(T));
    s = s.subspan(sizeof(T));
    return true;
}

// loader: null without a custom loader.
Expected expect(std::span<const uint8_t> s, const LoaderRun* loader) {
    Expected e;
    if (s.size() < 6 || std::memcmp(s.data(), state::kMagic, 6) != 0) return e;
    s = s.subspan(6);
    uint32_t version = 0;
    int32_t count = 0;
    if (!take(s, version) || (version != 1 && version != 2)) return e;
    if (!take(s, count) || count < 0) return e;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        double v = 0;
        if (!take(s, id) || !take(s, v)) return e;
        e.records.emplace_back(id, v);
    }
    uint32_t marker = 0;
    if (!take(s, marker)) return e;
    if (marker == 0) {
        e.kind = Expected::Ok;
        return e;
    }
    uint64_t available = s.size();
    if (version == 2) {
        uint64_t length = 0;
        if (!take(s, length) || length > state::kMaxCustomLength) return e;
        e.customLength = length;
        available = s.size();
        if (!loader) {
            e.kind = available >= length ? Expected::NoCustomLoader : Expected::Fails;
            return e;
        }
        const uint64_t block = std::min(length, available);
        if (loader->kind == Loader::Fail || (loader->kind == Loader::ReadExactly && block < loader->exactly)) return e;
        e.kind = available >= length ? Expected::Ok : Expected::Fails;
        return e;
    }
    if (!loader) {
        e.kind = Expected::NoCustomLoader;
        return e;
    }
    if (loader->kind == Loader::Fail || (loader->kind == Loader::ReadExactly && available < loader->exactly)) return e;
    e.kind = Expected::Ok;
    return e;
}

// The values the expected records leave on a registry holding `start`.
std::vector<uint64_t> applied(const std::vector<uint64_t>& start, const Expected& e) {
    auto r = makeRegistry();
    const auto ps = r->All();
    for (size_t i = 0; i < ps.size(); ++i) ps[i]->SetNormalized(std::bit_cast<double>(start[i]));
    for (const auto& [id, v] : e.records) {
        if (auto [p, found] = r->GetOK(id); found) p->SetNormalized(v);
    }
    return valuesOf(*r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t flags = in.byte();
    const bool withLoader = (flags & 1) != 0;
    const bool direct = (flags & 2) != 0;  // Load on the stream itself, else on ReadAll's bytes
    const bool withSave = (flags & 4) != 0;
    LoaderRun loader;
    loader.kind = Loader(in.range(0, 2));
    loader.exactly = in.range<size_t>(0, 300);
    loader.chunk = in.range<size_t>(1, 5000);

    auto registry = makeRegistry();
    for (const auto& p : registry->All()) p->SetNormalized(in.unit(0, 1));
    const std::vector<uint64_t> before = valuesOf(*registry);

    const auto contentLength = in.range<size_t>(0, 4096);
    const auto content = in.bytes(contentLength);
    const std::vector<uint8_t> blob(content.begin(), content.end());
    fuzz::ScriptedStream stream(blob, in);
    vst3::StreamWrapper wrapper(stream.iface());

    state::Manager m(registry);
    if (withLoader) m.customLoad = [&loader](Reader& r) { return runLoader(loader, r); };

    // What an honest reading would see: the whole content read directly,
    // or the bytes ReadAll returned.
    std::vector<uint8_t> seen = blob;
    bool seenExactly = true;
    Status st;
    if (direct) {
        st = m.Load(wrapper);
        seenExactly = stream.honest() && !stream.failedAny();
    } else {
        Result<std::vector<uint8_t>> bytes = wrapper.ReadAll();
        if (!bytes.ok()) return 0;
        seen = *bytes;
        MemoryReader r(seen);
        st = m.Load(r);
        FUZZ_CHECK(!stream.honest() || stream.shortened() || seen == blob);
    }
    const bool noLoader = is(st, state::ErrNoCustomLoader);
    FUZZ_CHECK(!noLoader || !withLoader);
    const std::vector<uint64_t> after = valuesOf(*registry);
    if (!st.ok() && !noLoader) FUZZ_CHECK(after == before);
    for (const auto& p : registry->All()) FUZZ_CHECK(p->Normalized() >= 0 && p->Normalized() <= 1);

    if (seenExactly) {
        const Expected e = expect(seen, withLoader ? &loader : nullptr);
        switch (e.kind) {
            case Expected::Fails:
                FUZZ_CHECK(!st.ok() && !noLoader);
                break;
            case Expected::Ok:
                FUZZ_CHECK(st.ok());
                break;
            case Expected::NoCustomLoader:
                FUZZ_CHECK(noLoader);
                break;
        }
        if (e.kind != Expected::Fails) FUZZ_CHECK(after == applied(before, e));
        if (withLoader && e.customLength) FUZZ_CHECK(loader.got <= *e.customLength);
    }

    // Whatever the load left saves and loads again unchanged.
    const std::vector<uint8_t> custom(loader.exactly % 64, uint8_t(flags));
    state::Manager again(registry);
    LoaderRun exact{Loader::ReadExactly, custom.size(), 1, 0, false};
    if (withSave) {
        again.customSave = [&custom](Writer& w) { return w.Write(custom).err; };
        again.customLoad = [&exact](Reader& r) { return runLoader(exact, r); };
    }
    MemoryWriter saved;
    FUZZ_CHECK(again.Save(saved).ok());
    MemoryReader back(saved.bytes());
    FUZZ_CHECK(again.Load(back).ok());
    FUZZ_CHECK(back.remaining() == 0);
    FUZZ_CHECK(valuesOf(*registry) == after);
    FUZZ_CHECK(!withSave || exact.got == custom.size());
    FUZZ_CHECK(!stream.overReleased() && stream.refCount() == 1);
    return 0;
}
