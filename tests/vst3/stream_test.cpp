/*
 * Runs StreamWrapper against an in-memory host stream and checks byte counts, errors and the calls
 * that reach the host. FakeStream hands out an IBStream whose function table leads back to the
 * fake; a test sets its public fields first, makes calls through the wrapper, then inspects the
 * recorded requests and seeks. The ReadAll tests follow two paths: a sized read when position and
 * end are usable, and fixed chunks otherwise. The last tests pin the message texts and the way
 * error values match each other.
 */
#include "tessel/vst3/stream.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessel/base/io.h"
#include "tessel/vst3/constants.h"

namespace tessel::vst3 {
namespace {

// A small in-memory host stream whose answers can be bent.
class FakeStream {
public:
    // The owner pointer is set to this object's address, so a FakeStream must stay where it was
    // built: a copy would still lead its callbacks to the original.
    explicit FakeStream(std::vector<uint8_t> data = {}) : data(std::move(data)) { obj_.owner = this; }

    // The pointer refers into this object and holds no reference, so the fake has to outlive the
    // wrapper that uses it.
    IBStream* stream() { return &obj_.iface; }

    // Reads start at pos, but writes append at the end whatever pos is.
    std::vector<uint8_t> data;
    // Tests assign this directly to start in the middle, which leaves no entry in seeks.
    int64_t pos = 0;
    // When false, seek and tell answer kNotImplemented, yet the attempts are still recorded.
    bool seekable = true;
    // Any value but kResultOk is returned before the buffer or the count is touched; the request
    // is logged all the same.
    tresult readResult = kResultOk;
    tresult writeResult = kResultOk;
    tresult seekResult = kResultOk;
    tresult tellResult = kResultOk;
    // Changes what seek believes, not what read can deliver: reads still stop at data.size().
    std::optional<int64_t> fakeEnd;        // reported by seek to the end
    // Leaves pos alone, so the reported position and the place where reads continue can differ.
    std::optional<int64_t> fakeTell;       // reported by tell
    // Alters the reported number and nothing else; the bytes are still moved in full.
    std::optional<int32_t> reportedCount;  // read/write count to report
    bool leaveCountUnset = false;          // succeed without writing the count
    bool endless = false;                  // every read is served in full
    // Counts every seek call, including refused ones. In ReadAll, call 0 goes to the end and call
    // 1 goes back to the start position.
    int failSeekCall = -1;                 // this seek (0-based) fails
    // Holds the sizes asked for, not the sizes delivered, which lets tests tell a sized read from
    // chunked ones.
    std::vector<int32_t> readRequests;
    std::vector<std::pair<int64_t, int32_t>> seeks;
    int tells = 0;
    int writes = 0;

private:
    // The interface must stay the first member: the host-side pointer to it is then also the
    // address of the Obj, which is what the cast in of() relies on.
    struct Obj {
        IBStream iface;
        FakeStream* owner;
    };
    static FakeStream& of(void* self) { return *static_cast<Obj*>(self)->owner; }

    static tresult qi(void*, const char8*, void** obj) {
        *obj = nullptr;
        return kNoInterface;
    }
    // Serves as both reference-count slots. The constant 1 means that releasing never frees
    // anything; the test owns the object.
    static uint32 ref(void*) { return 1; }

    static tresult read(void* self, void* buffer, int32 n, int32* got) {
        FakeStream& s = of(self);
        // Logged before any outcome is chosen, so failed and empty reads count as well.
        s.readRequests.push_back(n);
        if (s.readResult != kResultOk) return s.readResult;
        // Comes before the size calculation because an endless stream ignores data and pos.
        if (s.endless) {
            std::memset(buffer, 0xAB, static_cast<size_t>(n));
            *got = n;
            return kResultOk;
        }
        // The clamp to 0 covers a position past the end, where the difference would be negative.
        // With 5000 bytes and pos 1000, 4000 are available.
        const int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(s.data.size()) - s.pos);
        // The minimum is taken in 64 bits and cannot exceed n, so narrowing to 32 bits loses
        // nothing.
        const int32 k = static_cast<int32>(std::min<int64_t>(n, avail));
        // Skipped for zero bytes, since an empty vector may have a null data pointer.
        if (k > 0) std::memcpy(buffer, s.data.data() + s.pos, static_cast<size_t>(k));
        s.pos += k;
        // Returns success with the caller's count variable untouched, after the bytes have been
        // copied. A wrapper that left that variable uninitialised would pick up garbage here.
        if (s.leaveCountUnset) return kResultOk;
        if (got) *got = s.reportedCount ? *s.reportedCount : k;
        return kResultOk;
    }
    static tresult write(void* self, void* buffer, int32 n, int32* wrote) {
        FakeStream& s = of(self);
        ++s.writes;
        if (s.writeResult != kResultOk) return s.writeResult;
        const auto* b = static_cast<const uint8_t*>(buffer);
        // All n bytes are stored even when a smaller count is reported next, so data shows what
        // was sent, not what was acknowledged.
        s.data.insert(s.data.end(), b, b + n);
        if (wrote) *wrote = s.reportedCount ? *s.reportedCount : n;
        return kResultOk;
    }
    static tresult seek(void* self, int64 p, int32 mode, int64* result) {
        FakeStream& s = of(self);
        // Taken before the append, which makes the first call number 0, matching failSeekCall.
        const int call = static_cast<int>(s.seeks.size());
        s.seeks.emplace_back(p, mode);
        if (!s.seekable) return kNotImplemented;
        // The failure exits come before pos is changed, so a failed seek leaves the stream where
        // it was.
        if (s.seekResult != kResultOk) return s.seekResult;
        if (call == s.failSeekCall) return kResultFalse;
        // With fakeEnd set, a seek to the end really moves pos there. Reading on would start at
        // the wrong place unless the caller seeks back.
        const int64_t end = s.fakeEnd ? *s.fakeEnd : static_cast<int64_t>(s.data.size());
        if (mode == kIBSeekSet) s.pos = p;
        if (mode == kIBSeekCur) s.pos += p;
        if (mode == kIBSeekEnd) s.pos = end + p;
        if (result) *result = s.pos;
        return kResultOk;
    }
    static tresult tell(void* self, int64* p) {
        FakeStream& s = of(self);
        ++s.tells;
        if (!s.seekable) return kNotImplemented;
        if (s.tellResult != kResultOk) return s.tellResult;
        *p = s.fakeTell ? *s.fakeTell : s.pos;
        return kResultOk;
    }

    // The entries are positional and must follow the slot order of IBStreamVtbl; ref fills two
    // neighbouring slots.
    static constexpr IBStreamVtbl kVtbl = {qi, ref, ref, read, write, seek, tell};
    // The owner starts null because the constructor body fills it in.
    Obj obj_{{&kVtbl}, nullptr};
};

// Makes a counting pattern, so a result taken from the wrong offset usually differs. Values wrap
// at 256; bytes(4, 10) gives 10, 11, 12, 13.
std::vector<uint8_t> bytes(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
    return v;
}

// Each operation has to notice the null stream by itself and report it as an error, ReadAll
// included.
TEST(Vst3Stream, NilStreamGivesCodeMinus3Everywhere) {
    StreamWrapper w(nullptr);
    uint8_t buf[4];
    EXPECT_TRUE(is(w.Read(buf).err, ErrNilStream));
    EXPECT_TRUE(is(w.Write(buf).err, ErrNilStream));
    EXPECT_TRUE(is(w.Seek(0, kIBSeekSet).status(), ErrNilStream));
    EXPECT_TRUE(is(w.Tell().status(), ErrNilStream));
    EXPECT_TRUE(is(w.ReadAll().status(), ErrNilStream));
}

// The count reported by the host is not taken at face value: for a request of 8, counts from 0 to
// 8 pass through, while -1 and 9 give ErrInvalidLength with n set to 0.
TEST(Vst3Stream, ReadOutcomes) {
    struct Case {
        const char* name;
        tresult hostResult;
        std::optional<int32_t> reported;
        bool leaveUnset;
        size_t wantN;
        const Error* wantErr;  // null: success
        // Kept apart from wantErr because this row also checks the full message, operation name
        // and result code included.
        bool wantStreamFailure;
    };
    const Case cases[] = {
        {"full read", kResultOk, std::nullopt, false, 8, nullptr, false},
        {"short count is no error", kResultOk, 3, false, 3, nullptr, false},
        {"zero at the end is no error", kResultOk, 0, false, 0, nullptr, false},
        {"count left unset reads as 0", kResultOk, std::nullopt, true, 0, nullptr, false},
        {"negative count", kResultOk, -1, false, 0, &ErrInvalidLength, false},
        {"count above the request", kResultOk, 9, false, 0, &ErrInvalidLength, false},
        {"host failure", kResultFalse, std::nullopt, false, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStream s(bytes(16, 1));
        s.readResult = c.hostResult;
        s.reportedCount = c.reported;
        s.leaveCountUnset = c.leaveUnset;
        StreamWrapper w(s.stream());
        uint8_t buf[8] = {};
        IOResult r = w.Read(buf);
        EXPECT_EQ(r.n, c.wantN);
        if (c.wantErr != nullptr) {
            EXPECT_TRUE(is(r.err, *c.wantErr)) << r.err.message();
        } else if (c.wantStreamFailure) {
            EXPECT_TRUE(is(r.err, ErrStreamFailure));
            EXPECT_EQ(r.err.message(), "vst3: stream read failed with tresult 0x00000001");
        } else {
            EXPECT_TRUE(r.err.ok()) << r.err.message();
        }
        // One Read makes exactly one host call, even after a short count; looping until the buffer
        // is full is left to helpers such as ReadFull.
        ASSERT_EQ(s.readRequests.size(), 1u);
        EXPECT_EQ(s.readRequests[0], 8);
    }
}

// An empty span succeeds with 0 bytes, and the fake's logs prove that the host was never asked.
TEST(Vst3Stream, EmptyTransfersDoNotCallTheHost) {
    FakeStream s(bytes(4));
    StreamWrapper w(s.stream());
    std::span<uint8_t> none;
    IOResult r = w.Read(none);
    IOResult wr = w.Write(std::span<const uint8_t>());
    EXPECT_EQ(r.n, 0u);
    EXPECT_TRUE(r.err.ok());
    EXPECT_EQ(wr.n, 0u);
    EXPECT_TRUE(wr.err.ok());
    EXPECT_TRUE(s.readRequests.empty());
    EXPECT_EQ(s.writes, 0);
}

// Unlike a read, a write with any count other than the full length is an error. The returned n is
// clamped to the request: -4 becomes 0, and 6 for a 5-byte buffer becomes 5.
TEST(Vst3Stream, WriteOutcomes) {
    struct Case {
        const char* name;
        tresult hostResult;
        std::optional<int32_t> reported;
        size_t wantN;
        const Error* wantErr;
    };
    const Case cases[] = {
        {"full write", kResultOk, std::nullopt, 5, nullptr},
        {"short write", kResultOk, 2, 2, &ErrShortWrite},
        {"negative count", kResultOk, -4, 0, &ErrShortWrite},
        {"count above the request", kResultOk, 6, 5, &ErrShortWrite},
        {"host failure", kNotImplemented, std::nullopt, 0, &ErrStreamFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStream s;
        s.writeResult = c.hostResult;
        s.reportedCount = c.reported;
        StreamWrapper w(s.stream());
        const uint8_t buf[5] = {1, 2, 3, 4, 5};
        IOResult r = w.Write(buf);
        EXPECT_EQ(r.n, c.wantN);
        if (c.wantErr == nullptr) {
            EXPECT_TRUE(r.err.ok());
        } else {
            EXPECT_TRUE(is(r.err, *c.wantErr)) << r.err.message();
        }
    }
}

TEST(Vst3Stream, SeekAndTell) {
    FakeStream s(bytes(10));
    StreamWrapper w(s.stream());
    Result<int64_t> p = w.Seek(4, kIBSeekSet);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(*p, 4);
    // The offset counts from the end: 10 - 1 gives 9, and the wrapper hands back the resulting
    // position.
    p = w.Seek(-1, kIBSeekEnd);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(*p, 9);
    Result<int64_t> t = w.Tell();
    ASSERT_TRUE(t.ok());
    EXPECT_EQ(*t, 9);

    // Different codes for the two calls show that each message carries its own result. The
    // negative kNoInterface must print as its 32-bit pattern, 0xFFFFFFFF.
    s.seekResult = kInvalidArgument;
    s.tellResult = kNoInterface;
    EXPECT_EQ(w.Seek(0, kIBSeekSet).error().message(), "vst3: stream seek failed with tresult 0x00000002");
    EXPECT_EQ(w.Tell().error().message(), "vst3: stream tell failed with tresult 0xFFFFFFFF");
    EXPECT_TRUE(is(w.Tell().status(), ErrStreamFailure));
}

// The adapter serves as a tessel Reader and Writer.
TEST(Vst3Stream, WorksAsReaderAndWriter) {
    FakeStream s(bytes(6, 10));
    StreamWrapper w(s.stream());
    Reader& r = w;
    uint8_t buf[4];
    IOResult full = ReadFull(r, buf);
    EXPECT_TRUE(full.err.ok());
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), bytes(4, 10));
    // The first call took 4 of the 6 bytes, so 2 remain. ReadFull must turn the wrapper's
    // error-free count of 0 into ErrUnexpectedEOF and still report the 2 bytes it got.
    IOResult rest = ReadFull(r, buf);
    EXPECT_EQ(rest.n, 2u);
    EXPECT_TRUE(is(rest.err, ErrUnexpectedEOF));

    FakeStream out;
    StreamWrapper ow(out.stream());
    Writer& wr = ow;
    const uint8_t data[3] = {7, 8, 9};
    EXPECT_TRUE(wr.Write(data).err.ok());
    EXPECT_EQ(out.data, std::vector<uint8_t>({7, 8, 9}));
}

TEST(Vst3StreamReadAll, SeekableFromTheMiddle) {
    FakeStream s(bytes(10000));
    s.pos = 1234;
    StreamWrapper w(s.stream());
    Result<std::vector<uint8_t>> got = w.ReadAll();
    ASSERT_TRUE(got.ok()) << got.error().message();
    std::vector<uint8_t> all = bytes(10000);
    EXPECT_EQ(*got, std::vector<uint8_t>(all.begin() + 1234, all.end()));
    // Sized once: one read of the whole remaining part.
    ASSERT_EQ(s.readRequests.size(), 1u);
    EXPECT_EQ(s.readRequests[0], 10000 - 1234);
}

// A chunk that comes back full does not reveal whether more follows, so an exact multiple of 4096
// costs one extra read. 10000 bytes arrive as 4096, 4096 and 1808, and the short third read ends
// the loop.
TEST(Vst3StreamReadAll, NonSeekableReadsChunksUntilAShortRead) {
    struct Case {
        size_t size;
        size_t wantReads;
    };
    // 8192 bytes need a third read that returns 0.
    const Case cases[] = {{0, 1}, {100, 1}, {4096, 2}, {8192, 3}, {10000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        FakeStream s(bytes(c.size, 3));
        s.seekable = false;
        StreamWrapper w(s.stream());
        Result<std::vector<uint8_t>> got = w.ReadAll();
        ASSERT_TRUE(got.ok()) << got.error().message();
        EXPECT_EQ(*got, bytes(c.size, 3));
        EXPECT_EQ(s.readRequests.size(), c.wantReads);
        for (int32_t req : s.readRequests) EXPECT_EQ(req, 4096);
    }
}

// The end lies 256 MiB + 1 past the position: refused before any read, so
// nothing of that size is allocated.
TEST(Vst3StreamReadAll, RefusesMoreThan256MiB) {
    FakeStream s(bytes(16));
    s.pos = 5;
    // The limit applies to the distance from the current position, not to the end itself. Starting
    // at 5, this is the smallest distance that must be refused.
    s.fakeEnd = 5 + kReadAllLimit + 1;
    StreamWrapper w(s.stream());
    Result<std::vector<uint8_t>> got = w.ReadAll();
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(is(got.error(), ErrInvalidLength));
    EXPECT_EQ(got.error().message(), "invalid length");
    EXPECT_TRUE(s.readRequests.empty());
}

// A non-seekable stream that never ends is cut off at the limit.
TEST(Vst3StreamReadAll, ChunkedReadingStopsAtTheLimit) {
    FakeStream s;
    s.seekable = false;
    s.endless = true;
    StreamWrapper w(s.stream());
    Result<std::vector<uint8_t>> got = w.ReadAll();
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(is(got.error(), ErrInvalidLength));
    // With 4096-byte chunks, 65536 reads reach exactly 256 MiB, which is still allowed; one more
    // read is needed to learn that the stream goes on.
    EXPECT_EQ(s.readRequests.size(), static_cast<size_t>(kReadAllLimit / kReadAllChunk) + 1);
}

TEST(Vst3StreamReadAll, FallsBackToChunksWhenPositionsFail) {
    struct Case {
        const char* name;
        bool tellFails;
        int failSeek;  // which seek call fails, -1 none
        size_t wantSeeks;
    };
    // Both rows must return the 4000 bytes from position 1000 on. When the first seek fails the
    // position has not moved, so no seek back is expected and the count stays at 1.
    const Case cases[] = {
        // Without a position the end is never sought: that would skip data.
        {"tell fails", true, -1, 0},
        {"seek to the end fails", false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStream s(bytes(5000));
        s.pos = 1000;
        if (c.tellFails) s.tellResult = kResultFalse;
        s.failSeekCall = c.failSeek;
        StreamWrapper w(s.stream());
        Result<std::vector<uint8_t>> got = w.ReadAll();
        ASSERT_TRUE(got.ok()) << got.error().message();
        std::vector<uint8_t> all = bytes(5000);
        EXPECT_EQ(*got, std::vector<uint8_t>(all.begin() + 1000, all.end()));
        EXPECT_EQ(s.seeks.size(), c.wantSeeks);
        for (int32_t req : s.readRequests) EXPECT_EQ(req, 4096);
    }
}

// Positions below 0 are no positions: the stream is read in chunks from
// where it stands, and the distance between them is never computed.
TEST(Vst3StreamReadAll, NegativePositionsReadInChunks) {
    struct Case {
        const char* name;
        std::optional<int64_t> tell;
        std::optional<int64_t> end;
        size_t wantSeeks;
    };
    // A negative tell stops the attempt before any seek. A negative end is learnt only by seeking
    // there, so a second seek must bring the stream back before the chunks are read.
    const Case cases[] = {
        {"tell at the lowest position", INT64_MIN, std::nullopt, 0},
        {"tell at -1", -1, std::nullopt, 0},
        {"end at the lowest position", std::nullopt, INT64_MIN, 2},
        {"end at -1", std::nullopt, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStream s(bytes(5000));
        s.pos = 1000;
        // The true position stays 1000 behind the faked answer, so the expected data still starts
        // there.
        s.fakeTell = c.tell;
        s.fakeEnd = c.end;
        StreamWrapper w(s.stream());
        Result<std::vector<uint8_t>> got = w.ReadAll();
        ASSERT_TRUE(got.ok()) << got.error().message();
        const std::vector<uint8_t> all = bytes(5000);
        EXPECT_EQ(*got, std::vector<uint8_t>(all.begin() + 1000, all.end()));
        ASSERT_EQ(s.seeks.size(), c.wantSeeks);
        if (c.wantSeeks == 2) {
            // The seek back must use the absolute position that tell gave, as the fake now stands
            // at its faked end.
            EXPECT_EQ(s.seeks[1], std::make_pair(int64_t{1000}, kIBSeekSet));
        }
        for (int32_t req : s.readRequests) EXPECT_EQ(req, 4096);
    }
}

TEST(Vst3StreamReadAll, AtTheEndSeeksBackAndReturnsNothing) {
    FakeStream s(bytes(20));
    s.pos = 20;
    StreamWrapper w(s.stream());
    Result<std::vector<uint8_t>> got = w.ReadAll();
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got->empty());
    // Nothing remains, 20 - 20, yet the seek back still happens; what is skipped is the read.
    ASSERT_EQ(s.seeks.size(), 2u);
    EXPECT_EQ(s.seeks[1], std::make_pair(int64_t{20}, kIBSeekSet));
    EXPECT_TRUE(s.readRequests.empty());

    // The seek back failing is the result.
    FakeStream f(bytes(20));
    f.pos = 20;
    // Call 1 is the seek back. Its error has to surface even though the result would have been
    // empty anyway.
    f.failSeekCall = 1;
    StreamWrapper fw(f.stream());
    Result<std::vector<uint8_t>> failed = fw.ReadAll();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message(), "vst3: stream seek failed with tresult 0x00000001");
}

// Seeking back to the start position after finding the end fails: the
// stream stands at its end, so the failure is reported instead of an empty
// result.
TEST(Vst3StreamReadAll, FailedSeekBackIsAnError) {
    FakeStream s(bytes(100));
    s.pos = 10;
    // Here 90 bytes remain, so carrying on from the end would lose them all.
    s.failSeekCall = 1;
    StreamWrapper w(s.stream());
    Result<std::vector<uint8_t>> got = w.ReadAll();
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(is(got.error(), ErrStreamFailure));
    EXPECT_EQ(got.error().message(), "vst3: stream seek failed with tresult 0x00000001");
    EXPECT_TRUE(s.readRequests.empty());
}

TEST(Vst3StreamReadAll, ReadErrorsAndShortStreams) {
    // The stream claims more than it holds: the result is what was read.
    FakeStream shortStream(bytes(50));
    // The sized path asks for 80 bytes and gets 50. The result must be cut to 50 and not padded up
    // to the expected size.
    shortStream.fakeEnd = 80;
    StreamWrapper sw(shortStream.stream());
    Result<std::vector<uint8_t>> got = sw.ReadAll();
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, bytes(50));

    // Runs the same failure through the sized path and the chunked path; both must pass on the
    // read error and not return partial data.
    for (bool seekable : {true, false}) {
        SCOPED_TRACE(seekable);
        FakeStream s(bytes(50));
        s.seekable = seekable;
        s.readResult = kInternalError;
        StreamWrapper w(s.stream());
        Result<std::vector<uint8_t>> r = w.ReadAll();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().message(), "vst3: stream read failed with tresult 0x00000004");
    }
}

TEST(Vst3Messages, EveryMessage) {
    struct Case {
        std::string got;
        std::string want;
    };
    // Codes outside -1 to -7, among them 0 and positive ones, share one fallback text. Stream
    // results are printed as eight hex digits of the unsigned value, so INT32_MIN shows as
    // 0x80000000.
    const Case cases[] = {
        {CodeError(-1).message(), "not implemented"},
        {CodeError(-2).message(), "invalid argument"},
        {CodeError(-3).message(), "nil stream"},
        {CodeError(-4).message(), "short read"},
        {CodeError(-5).message(), "invalid length"},
        {CodeError(-6).message(), "stream failure"},
        {CodeError(-7).message(), "short write"},
        {CodeError(0).message(), "unknown error"},
        {CodeError(-8).message(), "unknown error"},
        {CodeError(3).message(), "unknown error"},
        {StreamError{"read", -1}.message(), "vst3: stream read failed with tresult 0xFFFFFFFF"},
        {StreamError{"write", 1}.message(), "vst3: stream write failed with tresult 0x00000001"},
        {StreamError{"seek", 0x7FFFFFFF}.message(), "vst3: stream seek failed with tresult 0x7FFFFFFF"},
        {StreamError{"tell", INT32_MIN}.message(), "vst3: stream tell failed with tresult 0x80000000"},
        {StreamError{"read", 2}.error().message(), "vst3: stream read failed with tresult 0x00000002"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Vst3Messages, CodeErrorsAreSharedSentinels) {
    EXPECT_TRUE(is(CodeError(-5), ErrInvalidLength));
    EXPECT_TRUE(is(CodeError(42), CodeError(42)));
    EXPECT_FALSE(is(CodeError(-4), ErrInvalidLength));
    // Codes 42 and 43 have the same text, so matching must depend on the code and not on the
    // message.
    EXPECT_FALSE(is(CodeError(42), CodeError(43)));
    // The order matters: index i is compared with code -1 - i, so index 4, ErrInvalidLength, pairs
    // with -5. A new named code also needs the loop bound raised.
    const Error named[] = {ErrNotImplemented, ErrInvalidArgument, ErrNilStream, ErrShortRead,
                           ErrInvalidLength, ErrStreamFailure, ErrShortWrite};
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(is(named[i], CodeError(-1 - i))) << i;
    // A stream failure unwraps to -6 and nothing else.
    const Error e = StreamError{"write", 1}.error();
    EXPECT_TRUE(is(e, ErrStreamFailure));
    EXPECT_FALSE(is(e, ErrShortWrite));
}

}  // namespace
}  // namespace tessel::vst3
