/*
 * Turns a registry's parameters and an optional custom block into a little-endian byte stream and
 * back. Save writes the magic, version, count, one 12-byte record per parameter (4-byte id, 8-byte
 * double), a marker and, when the marker is 1, a length and the block. Load consumes the fields in
 * the same order, so the two must change together. It holds matching values in pending until the
 * custom block has been dealt with, so an error on the way leaves the parameters as they were.
 */
#include "tessel/state/manager.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "tessel/state/errors.h"

namespace tessel::state {
namespace {

// A writer that takes fewer bytes without saying why has still lost them.
const Error& errShortWrite = Error::Sentinel("short write");

// T must be 4 or 8 bytes wide, or bit_cast will not compile. Shifting rather than copying memory
// gives the same bytes on any host: uint32_t 258 becomes 02 01 00 00.
template <typename T>
std::array<uint8_t, sizeof(T)> littleEndian(T v) {
    std::array<uint8_t, sizeof(T)> out{};
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    U u = std::bit_cast<U>(v);
    for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
    return out;
}

template <typename T>
T fromLittleEndian(const std::array<uint8_t, sizeof(T)>& b) {
    using U = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
    U u = 0;
    // The cast comes before the shift: a bare byte would be promoted to int, too narrow for shifts
    // of 32 and up.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<U>(b[i]) << (8 * i);
    return std::bit_cast<T>(u);
}

Status writeAll(Writer& w, std::span<const uint8_t> bytes) {
    const IOResult res = w.Write(bytes);
    if (!res.err.ok()) return res.err;
    if (res.n != bytes.size()) return errShortWrite;
    return Status();
}

template <typename T>
Status writeNumber(Writer& w, T v) {
    const auto bytes = littleEndian(v);
    return writeAll(w, bytes);
}

template <typename T>
Result<T> readNumber(Reader& r) {
    std::array<uint8_t, sizeof(T)> b{};
    const IOResult res = ReadFull(r, b);
    if (!res.err.ok()) return res.err.error();
    return fromLittleEndian<T>(b);
}

// Skips exactly n bytes inside the blob; running out is a truncated blob.
Status skip(Reader& r, uint64_t n) {
    Status st = Discard(r, n);
    if (is(st, ErrEOF)) return ErrUnexpectedEOF;
    return st;
}

// Holds a share of the parameter, so applying the values needs no second lookup.
struct pendingValue {
    std::shared_ptr<param::Parameter> param;
    double value;
};

}  // namespace

Status Manager::Save(Writer& w) const {
    if (!registry) return ErrNilRegistry;
    // The count and the records come from this one list, so they agree.
    const auto params = registry->All();

    if (Status st = writeAll(w, {reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic}); !st) {
        return Errorf("write state header: {}", st);
    }
    if (Status st = writeNumber<uint32_t>(w, kVersion); !st) return Errorf("write state version: {}", st);
    // The count is stored as int32_t: 2147483647 still fits, while 2147483648 would turn negative,
    // which Load refuses.
    if (params.size() >= 2147483648u) {
        return Errorf("{}: {} parameters exceed the format limit", ErrInvalidFormat, params.size());
    }
    if (Status st = writeNumber<int32_t>(w, static_cast<int32_t>(params.size())); !st) {
        return Errorf("write parameter count: {}", st);
    }
    for (const auto& p : params) {
        if (Status st = writeNumber<uint32_t>(w, p->ID); !st) return Errorf("write parameter {} id: {}", p->ID, st);
        if (Status st = writeNumber<double>(w, p->Normalized()); !st) {
            return Errorf("write parameter {} value: {}", p->ID, st);
        }
    }

    if (!customSave) {
        if (Status st = writeNumber<uint32_t>(w, 0); !st) return Errorf("write custom state marker: {}", st);
        return Status();
    }
    // The block is buffered first because its length precedes it in the stream, and so that a
    // failing customSave leaves no marker behind.
    MemoryWriter buf;
    if (Status st = customSave(buf); !st) return Errorf("save custom state: {}", st);
    // Load refuses a longer block, so such a blob could never be restored.
    if (buf.bytes().size() > kMaxCustomLength) {
        return Errorf("save custom state: {}", Errorf("{}: custom state length {} exceeds limit {}", ErrInvalidFormat,
                                                      buf.bytes().size(), kMaxCustomLength));
    }
    if (Status st = writeNumber<uint32_t>(w, 1); !st) return Errorf("write custom state marker: {}", st);
    if (Status st = writeNumber<uint64_t>(w, buf.bytes().size()); !st) return Errorf("write custom state length: {}", st);
    if (Status st = writeAll(w, buf.bytes()); !st) return Errorf("write custom state: {}", st);
    return Status();
}

Status Manager::Load(Reader& r) const {
    if (!registry) return ErrNilRegistry;

    std::array<uint8_t, sizeof kMagic> magic{};
    if (const IOResult res = ReadFull(r, magic); !res.err) return Errorf("read state header: {}", res.err);
    if (std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0) return Errorf("{}: bad magic header", ErrInvalidFormat);

    const Result<uint32_t> version = readNumber<uint32_t>(r);
    if (!version) return Errorf("read state version: {}", version.error());
    if (*version != 1 && *version != 2) {
        return Errorf("{}: {} (supported: 1..{})", ErrUnsupportedVersion, *version, kVersion);
    }

    const Result<int32_t> count = readNumber<int32_t>(r);
    if (!count) return Errorf("read parameter count: {}", count.error());
    if (*count < 0) return Errorf("{}: negative parameter count {}", ErrInvalidFormat, *count);

    // Grows with the records actually read, never with the count a blob claims.
    std::vector<pendingValue> pending;
    for (int32_t i = 0; i < *count; ++i) {
        const Result<uint32_t> id = readNumber<uint32_t>(r);
        if (!id) return Errorf("read parameter id: {}", id.error());
        const Result<double> value = readNumber<double>(r);
        if (!value) return Errorf("read parameter {} value: {}", *id, value.error());
        // Ids the registry does not know are dropped, but their 12 bytes are consumed, so the next
        // record still lines up. A repeated id is queued twice and the later value wins.
        if (auto [p, found] = registry->GetOK(*id); found) pending.push_back({std::move(p), *value});
    }

    const Result<uint32_t> marker = readNumber<uint32_t>(r);
    if (!marker) return Errorf("read custom state marker: {}", marker.error());

    Status custom;
    // Only version 2 stores a length. Any marker other than 0 counts as set.
    if (*marker != 0 && *version == 2) {
        const Result<uint64_t> length = readNumber<uint64_t>(r);
        if (!length) return Errorf("read custom state length: {}", length.error());
        if (*length > kMaxCustomLength) {
            return Errorf("{}: custom state length {} exceeds limit {}", ErrInvalidFormat, *length, kMaxCustomLength);
        }
        if (customLoad) {
            // The limit keeps customLoad within its block. What it leaves unread is skipped: with
            // a length of 100 and 60 bytes read, 40 are dropped.
            LimitedReader block(r, *length);
            if (Status st = customLoad(block); !st) return Errorf("load custom state: {}", st);
            if (Status st = skip(block, block.left()); !st) return Errorf("skip trailing custom state: {}", st);
        } else {
            if (Status st = skip(r, *length); !st) return Errorf("skip custom state: {}", st);
            // Kept rather than returned, so the values below are still applied.
            custom = ErrNoCustomLoader;
        }
    } else if (*marker != 0) {
        // Version 1: the custom block runs to the end of the stream.
        if (customLoad) {
            if (Status st = customLoad(r); !st) return Errorf("load custom state: {}", st);
        } else {
            if (Status st = DiscardAll(r); !st) return Errorf("skip custom state: {}", st);
            custom = ErrNoCustomLoader;
        }
    }

    // customLoad has already run here, so it sees the parameters' old values.
    for (const pendingValue& v : pending) v.param->SetNormalized(v.value);
    return custom;
}

}  // namespace tessel::state
