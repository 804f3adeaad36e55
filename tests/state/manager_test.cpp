/*
 * Tests saving and loading of the state blob: magic, version, parameter count, records of id and
 * value, then a marker and an optional custom block. Save tests compare the bytes and the size of
 * each write; load tests build blobs by hand and look at both the status and the parameter values.
 * The rule behind them is that values are applied only after the blob has been accepted, so a
 * refused one leaves the registry alone. A missing custom loader is different: it gives an error
 * although the values went in.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/base/io.h"
#include "tessel/param/builder.h"
#include "tessel/param/registry.h"
#include "tessel/state/errors.h"
#include "tessel/state/manager.h"

namespace tessel::state {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds blobs field by field, little-endian.
class Blob {
public:
    // Returns the blob itself, so calls chain in the order of the bytes. The text goes in without
    // a length or end mark.
    Blob& raw(std::string_view s) {
        b_.insert(b_.end(), s.begin(), s.end());
        return *this;
    }
    Blob& u32(uint32_t v) { return le(v, 4); }
    // The cast keeps the bit pattern, so -1 goes in as four FF bytes.
    Blob& i32(int32_t v) { return le(static_cast<uint32_t>(v), 4); }
    Blob& u64(uint64_t v) { return le(v, 8); }
    Blob& f64(double v) { return le(std::bit_cast<uint64_t>(v), 8); }
    Blob& header(uint32_t version = 2) { return raw("TESSEL").u32(version); }
    Blob& record(uint32_t id, double v) { return u32(id).f64(v); }
    Bytes bytes() const { return b_; }

private:
    Blob& le(uint64_t v, int n) {
        // Lowest byte first: 2 in four bytes becomes 02 00 00 00.
        for (int i = 0; i < n; ++i) b_.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes b_;
};

// The pitch (0, default 1 of -12..12) and a program list (1) of three.
std::shared_ptr<param::Registry> twoParams() {
    auto reg = std::make_shared<param::Registry>();
    // On the 0..1 scale the default 1 sits at (1 + 12) / 24 = 13/24, and the program starts at 0.
    // The save tests expect exactly these two numbers.
    Must(reg->Add({param::Builder(0, "Semi Tones").Range(-12, 12).Default(1).MustBuild(),
                   param::Choice(1, "Program", {{0, "A", {}}, {1, "B", {}}, {2, "C", {}}}).MustBuild()}));
    return reg;
}

std::vector<double> values(const param::Registry& reg) {
    // A snapshot in the registry's order, which tests compare exactly before and after a load.
    std::vector<double> out;
    for (const auto& p : reg.All()) out.push_back(p->Normalized());
    return out;
}

Status load(const Manager& m, const Bytes& blob) {
    // The reader is gone after the call, so a test that asks how many bytes were left makes its
    // own.
    MemoryReader r(blob);
    return m.Load(r);
}

// Records the size of every write; fails the n-th one (0-based) if asked.
class RecordingWriter final : public Writer {
public:
    // The default -1 matches no write. With shortInstead the chosen write takes half the bytes and
    // reports success, which the caller has to notice from the count alone.
    explicit RecordingWriter(int failAt = -1, bool shortInstead = false) : failAt_(failAt), short_(shortInstead) {}
    IOResult Write(std::span<const uint8_t> buf) override {
        const int n = static_cast<int>(sizes.size());
        // Recorded before the failure check, so the list includes the write that fails, and its
        // length is the index of the next write.
        sizes.push_back(buf.size());
        if (n == failAt_) {
            if (short_) return {buf.size() / 2, Status()};
            return {0, diskFull};
        }
        bytes.insert(bytes.end(), buf.begin(), buf.end());
        return {buf.size(), Status()};
    }
    const Error diskFull{"disk full"};
    std::vector<size_t> sizes;
    Bytes bytes;

private:
    int failAt_;
    bool short_;
};

// Serves a blob, then fails with an error of its own instead of ending.
class FailingReader final : public Reader {
public:
    FailingReader(Bytes data, Error err) : data_(std::move(data)), err_(std::move(err)) {}
    IOResult Read(std::span<uint8_t> buf) override {
        // The error comes only after the last byte has been served, so a caller first gets the
        // data that is there and meets the host's error on the next call.
        if (pos_ == data_.size()) return {0, err_};
        const size_t n = std::min(buf.size(), data_.size() - pos_);
        std::memcpy(buf.data(), data_.data() + pos_, n);
        pos_ += n;
        return {n, Status()};
    }

private:
    Bytes data_;
    Error err_;
    size_t pos_ = 0;
};

TEST(StateXSave, TwoParametersGiveTheFortyTwoByteLayout) {
    const auto reg = twoParams();
    RecordingWriter w;
    ASSERT_TRUE(Manager{reg}.Save(w).ok());
    // 6 magic + 4 version + 4 count + 2 records of 12 + 4 marker = 42 bytes.
    const Bytes want = Blob().header().i32(2).record(0, 13.0 / 24).record(1, 0).u32(0).bytes();
    ASSERT_EQ(want.size(), 42u);
    EXPECT_EQ(w.bytes, want);
    // Every number is its own write of its own size.
    EXPECT_EQ(w.sizes, (std::vector<size_t>{6, 4, 4, 4, 8, 4, 8, 4}));
}

TEST(StateXSave, CustomBlockFollowsWithItsLength) {
    const auto reg = twoParams();
    Manager m{reg, [](Writer& w) {
                  const uint8_t data[] = {'a', 'b', 'c'};
                  return w.Write(data).err;
              }};
    RecordingWriter w;
    ASSERT_TRUE(m.Save(w).ok());
    // Marker 1 takes the place of the 0, followed by the length in 8 bytes and the block itself.
    const Bytes want = Blob().header().i32(2).record(0, 13.0 / 24).record(1, 0).u32(1).u64(3).raw("abc").bytes();
    EXPECT_EQ(w.bytes, want);
    EXPECT_EQ(w.sizes, (std::vector<size_t>{6, 4, 4, 4, 8, 4, 8, 4, 8, 3}));
}

// The callback writes two bytes and then fails, yet the sink holds just 6 + 4 + 4 + 24 = 38 bytes.
// Save has to hold the block back until the callback is done, which it also needs in order to
// write the length first.
TEST(StateXSave, FailedCustomSaveWritesNothingMore) {
    const auto reg = twoParams();
    const Error mine("no room");
    Manager m{reg, [&](Writer& w) -> Status {
                  const uint8_t data[] = {1, 2};
                  (void)w.Write(data);
                  return mine;
              }};
    RecordingWriter w;
    const Status st = m.Save(w);
    EXPECT_EQ(st.message(), "save custom state: no room");
    EXPECT_EQ(w.bytes.size(), 38u);  // the records, no marker
}

// A blob that Load would refuse is not saved either.
TEST(StateXSave, OversizedCustomBlockIsRefused) {
    // The limit itself is allowed, one byte more is not. At the limit the blob is loaded again as
    // well, so Save and Load must agree on the same edge.
    for (uint64_t size : {kMaxCustomLength, kMaxCustomLength + 1}) {
        Manager m{twoParams(), [size](Writer& w) { return w.Write(Bytes(size, 0x5A)).err; },
                  [](Reader& r) { return DiscardAll(r); }};
        MemoryWriter w;
        const Status st = m.Save(w);
        if (size == kMaxCustomLength) {
            ASSERT_TRUE(st.ok()) << st.message();
            EXPECT_TRUE(load(m, w.bytes()).ok());
            continue;
        }
        EXPECT_EQ(st.message(),
                  "save custom state: invalid state format: custom state length 67108865 exceeds limit 67108864");
        EXPECT_TRUE(is(st, ErrInvalidFormat));
        EXPECT_EQ(w.bytes().size(), 38u);  // nothing after the records
    }
}

TEST(StateXLoad, RoundTripRestoresValuesAndCustomBlock) {
    const auto reg = twoParams();
    // The saved values are 0.125 and 1. They are changed to 0.9 and 0 before the load, so the
    // final compare can pass only if the load wrote them back.
    reg->GetOK(0).first->SetNormalized(0.125);
    reg->GetOK(1).first->SetNormalized(1);
    Bytes custom;
    Manager m{reg, [](Writer& w) { return w.Write(Bytes{9, 8, 7}).err; },
              [&custom](Reader& r) {
                  uint8_t buf[16];
                  for (;;) {
                      const IOResult res = r.Read(buf);
                      // Append before looking at the status, so that bytes which arrive together
                      // with it are kept.
                      custom.insert(custom.end(), buf, buf + res.n);
                      if (!res.err || res.n == 0) return res.err;
                  }
              }};
    MemoryWriter w;
    ASSERT_TRUE(m.Save(w).ok());
    reg->GetOK(0).first->SetNormalized(0.9);
    reg->GetOK(1).first->SetNormalized(0);
    ASSERT_TRUE(load(m, w.bytes()).ok());
    EXPECT_EQ(values(*reg), (std::vector<double>{0.125, 1}));
    EXPECT_EQ(custom, (Bytes{9, 8, 7}));
}

// The sentinel is the error that is() must find in the status, beside the exact text in want.
struct RefusalCase {
    const char* what;
    Bytes blob;
    std::string want;
    const Error* sentinel;
};

// Refused blobs give their message and leave every parameter as it was.
TEST(StateXLoad, RefusedBlobsChangeNothing) {
    // 0.25 and 1 differ from the starting 13/24 and 0, so a blob applied in part would show. There
    // is no marker at the end: behind a good header these bytes fail at the marker, after both
    // records have been read.
    const Bytes records = Blob().i32(2).record(0, 0.25).record(1, 1).bytes();
    auto withRecords = [&](Blob b) {
        Bytes out = b.bytes();
        out.insert(out.end(), records.begin(), records.end());
        return out;
    };
    // The refusals come from different depths of the blob: header, count, record, marker and
    // custom length. Those behind full records are the hard ones, since good values have been read
    // by the time the blob turns out bad. Length ~0 is 18446744073709551615, which a signed
    // compare would take for -1 and let through.
    std::vector<RefusalCase> cases = {
        {"version 3", withRecords(Blob().header(3)), "unsupported state version: 3 (supported: 1..2)",
         &ErrUnsupportedVersion},
        {"version 0", withRecords(Blob().header(0)), "unsupported state version: 0 (supported: 1..2)",
         &ErrUnsupportedVersion},
        {"negative count", Blob().header().i32(-1).record(0, 0.25).u32(0).bytes(),
         "invalid state format: negative parameter count -1", &ErrInvalidFormat},
        {"missing marker", withRecords(Blob().header()), "read custom state marker: EOF", &ErrEOF},
        {"over-limit length", Blob(Blob().header()).i32(0).u32(1).u64(67108865).bytes(),
         "invalid state format: custom state length 67108865 exceeds limit 67108864", &ErrInvalidFormat},
        {"over-limit length after records", [&] {
             Bytes b = withRecords(Blob().header());
             const Bytes tail = Blob().u32(1).u64(~uint64_t{0}).raw("xyz").bytes();
             b.insert(b.end(), tail.begin(), tail.end());
             return b;
         }(),
         "invalid state format: custom state length 18446744073709551615 exceeds limit 67108864", &ErrInvalidFormat},
        {"record cut in its value", Blob().header().i32(1).u32(0).u32(0).bytes(),
         "read parameter 0 value: unexpected EOF", &ErrUnexpectedEOF},
        // The marker is read as the third ID.
        {"count above the records", Blob().header().i32(3).record(0, 0.25).record(1, 1).u32(0).bytes(),
         "read parameter 0 value: EOF", &ErrEOF},
        {"empty", Bytes{}, "read state header: EOF", &ErrEOF},
        // Nothing is reserved from the count a blob claims.
        {"huge count", Blob().header().i32(2147483647).record(0, 0.25).bytes(), "read parameter id: EOF", &ErrEOF},
    };
    for (size_t i = 0; i < 6; ++i) {
        Bytes bad = withRecords(Blob().header());
        // Flips the case of one magic letter at a time ('T' 0x54 becomes 't' 0x74), so all six
        // bytes must be compared, and case counts.
        bad[i] ^= 0x20;
        cases.push_back({"bad magic", bad, "invalid state format: bad magic header", &ErrInvalidFormat});
    }
    for (const RefusalCase& c : cases) {
        const auto reg = twoParams();
        const auto before = values(*reg);
        const Status st = load(Manager{reg}, c.blob);
        EXPECT_EQ(st.message(), c.want) << c.what;
        EXPECT_TRUE(is(st, *c.sentinel)) << c.what;
        EXPECT_EQ(values(*reg), before) << c.what;
    }
}

TEST(StateXLoad, OverLimitLengthIsRefusedBeforeTheBlock) {
    const auto reg = twoParams();
    bool called = false;
    Manager m{reg, nullptr, [&](Reader&) {
                  called = true;
                  return Status();
              }};
    Bytes blob = Blob().header().i32(0).u32(1).u64(67108865).bytes();
    // The 100 filler bytes are far fewer than the length claims. All of them are left over, so
    // Load stopped right behind the length field and neither called the loader nor skipped ahead.
    blob.resize(blob.size() + 100, 0);
    MemoryReader r(blob);
    EXPECT_TRUE(is(m.Load(r), ErrInvalidFormat));
    EXPECT_FALSE(called);
    EXPECT_EQ(r.remaining(), 100u);
}

// A valid blob cut anywhere fails and changes nothing.
TEST(StateXLoad, EveryTruncationFailsCleanly) {
    const Bytes custom = {1, 2, 3, 4, 5};
    for (bool withCustom : {false, true}) {
        const auto src = twoParams();
        src->GetOK(0).first->SetNormalized(0.75);
        src->GetOK(1).first->SetNormalized(0.5);
        Manager saver{src};
        if (withCustom) saver.customSave = [&](Writer& w) { return w.Write(custom).err; };
        MemoryWriter w;
        ASSERT_TRUE(saver.Save(w).ok());
        const Bytes blob = w.bytes();

        // Stops one byte short of the full blob, which has 42 bytes without and 42 + 8 + 5 = 55
        // with the custom block. As the loader takes whatever it gets, Load itself has to notice
        // that the block is shorter than its length says.
        for (size_t len = 0; len < blob.size(); ++len) {
            const auto reg = twoParams();
            const auto before = values(*reg);
            Manager m{reg};
            // A lenient loader that accepts whatever part of the block it gets.
            m.customLoad = [](Reader& r) { return DiscardAll(r); };
            const Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(len));
            const Status st = load(m, cut);
            EXPECT_FALSE(st.ok()) << "length " << len << (withCustom ? " with custom" : "");
            EXPECT_EQ(values(*reg), before) << "length " << len;
        }
        // The uncut blob has to load, or the loop above would prove nothing.
        const auto reg = twoParams();
        Manager m{reg, nullptr, [](Reader& r) { return DiscardAll(r); }};
        ASSERT_TRUE(load(m, blob).ok());
        EXPECT_EQ(values(*reg), (std::vector<double>{0.75, 0.5}));
    }
}

// Any single corrupted byte either loads, or fails and changes nothing.
TEST(StateXLoad, CorruptedBytesNeverHalfApply) {
    const auto src = twoParams();
    src->GetOK(0).first->SetNormalized(0.75);
    Manager saver{src, [](Writer& w) { return w.Write(Bytes{1, 2, 3}).err; }};
    MemoryWriter w;
    ASSERT_TRUE(saver.Save(w).ok());
    for (size_t i = 0; i < w.bytes().size(); ++i) {
        // The values cover the smallest, the largest and both sides of the top bit. Some changes
        // are legal, such as 01 in the lowest version byte, which turns version 2 into version 1,
        // so a failure is not expected for each.
        for (uint8_t v : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            Bytes blob = w.bytes();
            blob[i] = v;
            const auto reg = twoParams();
            const auto before = values(*reg);
            Manager m{reg, nullptr, [](Reader& r) { return DiscardAll(r); }};
            const Status st = load(m, blob);
            // This holds for loads that succeed too: a damaged double may be huge, negative or
            // NaN, but the registry must stay within 0..1.
            for (double x : values(*reg)) {
                EXPECT_TRUE(x >= 0 && x <= 1) << "byte " << i << " = " << int(v);
            }
            if (!st.ok()) {
                // Checked only on failure, as after a successful load the changed byte may be part
                // of a value.
                EXPECT_EQ(values(*reg), before) << "byte " << i << " = " << int(v) << ": " << st.message();
            }
        }
    }
}

TEST(StateXLoad, UnregisteredRecordIsSkipped) {
    const auto reg = twoParams();
    // Id 77 is not registered, but its 8 value bytes still have to be consumed, or the next id
    // would be read from the middle of the record.
    const Bytes blob = Blob().header().i32(3).record(77, 0.9).record(0, 0.25).record(1, 0.5).u32(0).bytes();
    ASSERT_TRUE(load(Manager{reg}, blob).ok());
    EXPECT_EQ(values(*reg), (std::vector<double>{0.25, 0.5}));
}

TEST(StateXLoad, ValuesAreAppliedInOrderWithClampingAndNaNIgnored) {
    const auto reg = twoParams();
    // NaN and infinity must leave this value alone instead of being clamped to 0 or 1.
    const double before1 = reg->GetOK(1).first->Normalized();
    const Bytes blob = Blob()
                           .header()
                           .i32(4)
                           .record(0, 0.1)
                           .record(0, 1.7)  // repeated ID: the last value wins, clamped
                           .record(1, std::numeric_limits<double>::quiet_NaN())
                           .record(1, std::numeric_limits<double>::infinity())
                           .u32(0)
                           .bytes();
    ASSERT_TRUE(load(Manager{reg}, blob).ok());
    EXPECT_EQ(reg->GetOK(0).first->Normalized(), 1);
    EXPECT_EQ(reg->GetOK(1).first->Normalized(), before1);
}

// The blob itself is 6 + 4 + 4 + 12 + 4 = 30 bytes, and marker 0 ends it. The 8 bytes behind it
// belong to the caller's stream, so Load must not read ahead.
TEST(StateXLoad, BytesAfterTheBlobAreNeverRead) {
    const auto reg = twoParams();
    Bytes blob = Blob().header().i32(1).record(0, 0.25).u32(0).raw("trailing").bytes();
    MemoryReader r(blob);
    ASSERT_TRUE(Manager{reg}.Load(r).ok());
    EXPECT_EQ(r.remaining(), 8u);
}

// The status is an error although the blob was sound: the values are applied, and the error
// reports that the custom block found no taker. Callers must not read this failure as "nothing
// changed".
TEST(StateXLoad, CustomDataWithoutLoaderAppliesValues) {
    for (uint32_t version : {1u, 2u}) {
        const auto reg = twoParams();
        Blob b;
        b.header(version).i32(1).record(0, 0.25).u32(7);  // any non-zero marker
        // Only version 2 stores a length; in version 1 the block follows the marker directly.
        if (version == 2) b.u64(3);
        b.raw("abc");
        const Status st = load(Manager{reg}, b.bytes());
        ASSERT_FALSE(st.ok());
        EXPECT_TRUE(st.error().sameAs(ErrNoCustomLoader)) << st.message();
        EXPECT_EQ(reg->GetOK(0).first->Normalized(), 0.25) << version;
    }
}

// The loader takes 2 of the 5 bytes. Load skips the other 3 itself, so the stream stands right
// behind the block, whatever the loader left.
TEST(StateXLoad, PartialCustomLoaderSucceedsAndTheRestIsSkipped) {
    const auto reg = twoParams();
    Bytes seen;
    Manager m{reg, nullptr, [&](Reader& r) {
                  uint8_t two[2];
                  const IOResult res = ReadFull(r, two);
                  seen.assign(two, two + res.n);
                  return res.err;
              }};
    const Bytes blob = Blob().header().i32(1).record(0, 0.25).u32(1).u64(5).raw("hello").raw("after").bytes();
    MemoryReader r(blob);
    ASSERT_TRUE(m.Load(r).ok());
    EXPECT_EQ(seen, (Bytes{'h', 'e'}));
    EXPECT_EQ(r.remaining(), 5u);  // "after" was not read
    EXPECT_EQ(reg->GetOK(0).first->Normalized(), 0.25);
}

TEST(StateXLoad, CustomLoaderSeesOnlyItsBlock) {
    const auto reg = twoParams();
    Bytes seen;
    Manager m{reg, nullptr, [&](Reader& r) {
                  uint8_t buf[64];
                  // Asks for 64 bytes and gets 3, then the end of the block. ReadFull reports that
                  // as an unexpected EOF, which is normal here and is turned into success below.
                  const IOResult res = ReadFull(r, buf);
                  seen.assign(buf, buf + res.n);
                  return is(res.err, ErrUnexpectedEOF) ? Status() : res.err;
              }};
    const Bytes blob = Blob().header().i32(0).u32(1).u64(3).raw("abc").raw("def").bytes();
    ASSERT_TRUE(load(m, blob).ok());
    EXPECT_EQ(seen, (Bytes{'a', 'b', 'c'}));
}

// A version 1 block has no length, so it ends where the stream ends. The loader gets all 10 bytes,
// and nothing else can follow such a blob in the same stream.
TEST(StateXLoad, VersionOneBlockRunsToTheEnd) {
    const auto reg = twoParams();
    Bytes seen;
    Manager m{reg, nullptr, [&](Reader& r) {
                  uint8_t buf[64];
                  const IOResult res = ReadFull(r, buf);
                  seen.assign(buf, buf + res.n);
                  return Status();
              }};
    ASSERT_TRUE(load(m, Blob().header(1).i32(1).record(1, 1).u32(1).raw("rest of it").bytes()).ok());
    EXPECT_EQ(seen, (Bytes{'r', 'e', 's', 't', ' ', 'o', 'f', ' ', 'i', 't'}));
    EXPECT_EQ(reg->GetOK(1).first->Normalized(), 1);
    // Marker 0 in version 1 ends the blob.
    ASSERT_TRUE(load(Manager{reg}, Blob().header(1).i32(1).record(1, 0.5).u32(0).bytes()).ok());
    EXPECT_EQ(reg->GetOK(1).first->Normalized(), 0.5);
}

// Like RefusalCase, but with the status already taken. A null sentinel means that only the text is
// checked.
struct MessageCase {
    const char* what;
    Status st;
    std::string want;
    const Error* sentinel;
};

// n is the index of the write that fails: 0 magic, 1 version, 2 count, 3 to 6 the ids and values
// of the two records, 7 marker, and with a custom block 8 length and 9 data.
Status saveFailingAt(int n, bool withCustom, bool shortWrite = false) {
    Manager m{twoParams()};
    if (withCustom) m.customSave = [](Writer& w) { return w.Write(Bytes{1, 2}).err; };
    RecordingWriter w(n, shortWrite);
    return m.Save(w);
}

// The default argument is evaluated on each call, so cases share a registry only when they pass
// the same manager in.
Status loadWith(Bytes blob, Manager m = Manager{twoParams()}) { return load(m, blob); }

Status loadFailingAfter(Bytes blob, const Error& err, Manager m = Manager{twoParams()}) {
    // err comes after the blob's last byte, where loadWith would give an EOF. Load has to pass on
    // the host's error and not replace it with an EOF of its own.
    FailingReader r(std::move(blob), err);
    return m.Load(r);
}

// Every message the state blob gives, exactly as written.
TEST(StateXMessages, EveryMessageIsExact) {
    static const Error diskFull("disk full");  // RecordingWriter's error text
    static const Error broken("host broke");
    const Error loaderFailed("bad block");
    // Takes one byte of the block and leaves the rest to Load. With a length of 4 and "ab" in the
    // blob, the loader gets 'a', and the skip gets 'b' and then hits the end.
    Manager withLoader{twoParams(), nullptr, [](Reader& r) {
                           uint8_t b[1];
                           return ReadFull(r, b).err;
                       }};
    // Fails without reading, so the message has to come from the loader step and not from the skip
    // after it.
    Manager failingLoader{twoParams(), nullptr, [&](Reader&) -> Status { return loaderFailed; }};
    // Version 2 with one record and no marker; cases add the marker and what follows it.
    const Bytes v2 = Blob().header().i32(1).record(0, 0.5).bytes();
    auto plus = [](Bytes b, const Bytes& tail) {
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };

    // The statuses are computed while the table is built, and the loop below only compares.
    // Numbers are printed with their own sign: id 4000000000 stays positive, and the lowest count
    // prints as -2147483648. That count is written as -2147483647 - 1 because 2147483648 alone
    // does not fit in an int.
    const std::vector<MessageCase> cases = {
        {"sentinel", ErrNilRegistry, "state manager requires a parameter registry", &ErrNilRegistry},
        {"sentinel", ErrInvalidFormat, "invalid state format", &ErrInvalidFormat},
        {"sentinel", ErrUnsupportedVersion, "unsupported state version", &ErrUnsupportedVersion},
        {"sentinel", ErrNoCustomLoader, "state contains custom data but no custom load function is registered",
         &ErrNoCustomLoader},
        {"save nil registry", [] { MemoryWriter w; return Manager{}.Save(w); }(),
         "state manager requires a parameter registry", &ErrNilRegistry},
        {"load nil registry", loadWith({}, Manager{}), "state manager requires a parameter registry", &ErrNilRegistry},
        {"header", saveFailingAt(0, false), "write state header: disk full", nullptr},
        {"version", saveFailingAt(1, false), "write state version: disk full", nullptr},
        {"count", saveFailingAt(2, false), "write parameter count: disk full", nullptr},
        {"id", saveFailingAt(3, false), "write parameter 0 id: disk full", nullptr},
        {"value", saveFailingAt(4, false), "write parameter 0 value: disk full", nullptr},
        {"second id", saveFailingAt(5, false), "write parameter 1 id: disk full", nullptr},
        {"marker", saveFailingAt(7, false), "write custom state marker: disk full", nullptr},
        {"short write", saveFailingAt(7, false, true), "write custom state marker: short write", nullptr},
        {"custom marker", saveFailingAt(7, true), "write custom state marker: disk full", nullptr},
        {"custom length", saveFailingAt(8, true), "write custom state length: disk full", nullptr},
        {"custom block", saveFailingAt(9, true), "write custom state: disk full", nullptr},
        {"read header", loadWith(Bytes{'T', 'E', 'S'}), "read state header: unexpected EOF", &ErrUnexpectedEOF},
        {"read header host", loadFailingAfter(Bytes{'T'}, broken), "read state header: host broke", &broken},
        {"bad magic", loadWith(Blob().raw("TESSEX").u32(2).bytes()), "invalid state format: bad magic header",
         &ErrInvalidFormat},
        {"read version", loadWith(Blob().raw("TESSEL").bytes()), "read state version: EOF", &ErrEOF},
        {"version", loadWith(Blob().header(3).bytes()), "unsupported state version: 3 (supported: 1..2)",
         &ErrUnsupportedVersion},
        {"version unsigned", loadWith(Blob().header(0xFFFFFFFF).bytes()),
         "unsupported state version: 4294967295 (supported: 1..2)", &ErrUnsupportedVersion},
        {"read count", loadWith(Blob().header().raw("\x01").bytes()), "read parameter count: unexpected EOF",
         &ErrUnexpectedEOF},
        {"negative count", loadWith(Blob().header().i32(-2147483647 - 1).bytes()),
         "invalid state format: negative parameter count -2147483648", &ErrInvalidFormat},
        {"read id", loadWith(Blob().header().i32(1).bytes()), "read parameter id: EOF", &ErrEOF},
        {"read value", loadWith(Blob().header().i32(1).u32(4000000000u).raw(std::string_view("\0\0", 2)).bytes()),
         "read parameter 4000000000 value: unexpected EOF", &ErrUnexpectedEOF},
        {"read marker", loadWith(v2), "read custom state marker: EOF", &ErrEOF},
        {"read length", loadWith(plus(v2, Blob().u32(1).bytes())), "read custom state length: EOF", &ErrEOF},
        {"length limit", loadWith(plus(v2, Blob().u32(1).u64(67108865).bytes())),
         "invalid state format: custom state length 67108865 exceeds limit 67108864", &ErrInvalidFormat},
        {"load custom", loadWith(plus(v2, Blob().u32(1).u64(2).raw("ab").bytes()), failingLoader),
         "load custom state: bad block", &loaderFailed},
        {"load custom v1", loadWith(Blob().header(1).i32(0).u32(1).raw("ab").bytes(), failingLoader),
         "load custom state: bad block", &loaderFailed},
        {"skip trailing", loadWith(plus(v2, Blob().u32(1).u64(4).raw("ab").bytes()), withLoader),
         "skip trailing custom state: unexpected EOF", &ErrUnexpectedEOF},
        {"skip trailing host", loadFailingAfter(plus(v2, Blob().u32(1).u64(4).raw("ab").bytes()), broken, withLoader),
         "skip trailing custom state: host broke", &broken},
        {"skip", loadWith(plus(v2, Blob().u32(1).u64(4).raw("abc").bytes())), "skip custom state: unexpected EOF",
         &ErrUnexpectedEOF},
        {"skip empty", loadWith(plus(v2, Blob().u32(1).u64(4).bytes())), "skip custom state: unexpected EOF",
         &ErrUnexpectedEOF},
        {"skip v1", loadFailingAfter(Blob().header(1).i32(0).u32(1).raw("ab").bytes(), broken),
         "skip custom state: host broke", &broken},
        {"no loader", loadWith(plus(v2, Blob().u32(1).u64(2).raw("ab").bytes())),
         "state contains custom data but no custom load function is registered", &ErrNoCustomLoader},
    };
    for (const MessageCase& c : cases) {
        ASSERT_FALSE(c.st.ok()) << c.what;
        EXPECT_EQ(c.st.message(), c.want) << c.what;
        if (c.sentinel != nullptr) {
            EXPECT_TRUE(is(c.st, *c.sentinel)) << c.what;
        }
    }
}

TEST(StateXMessages, WriteFailureStaysReachable) {
    Manager m{twoParams()};
    // Write 4 is the value of the first record. Save puts its own text in front, but is() must
    // still find the writer's error behind it.
    RecordingWriter w(4);
    const Status st = m.Save(w);
    EXPECT_TRUE(is(st, w.diskFull));
}

}  // namespace
}  // namespace tessel::state
