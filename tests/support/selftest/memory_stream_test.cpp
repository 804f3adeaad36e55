/*
 * Tests MemoryStream, the host's in-memory stream, by calling read, write, seek and tell through
 * its interface table and comparing the outcome with position() and bytes(). Ordinary behaviour
 * comes first, then the faults a test can switch on: short reads, a stream that cannot seek,
 * failure after a set number of calls, and byte counts that do not match the request. Tables of
 * named cases drive the variants. Output variables are often preset to odd values to show whether
 * a call wrote to them.
 */
#include "tests/support/memory_stream.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tessel/vst3/constants.h"

namespace testhost {
namespace {

using namespace tessel::vst3;

// Each byte equals its own index, so the value of a byte read back tells which position it came
// from. This holds up to 256 bytes, after which the values wrap to 0.
std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t(0));
    return v;
}

tresult Read(MemoryStream& s, void* buf, int32 n, int32* got) { return TESTHOST_CALL(s.iface(), read, buf, n, got); }

// One seek on a ten-byte stream: the position it starts from, the arguments and clamp setting,
// then the expected result and position.
struct SeekCase {
    const char* name;
    int64_t start;
    int64_t pos;
    int32_t mode;
    bool clamp;
    tresult result;
    int64_t position;  // afterwards
};

class SupportMemoryStreamSeek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SupportMemoryStreamSeek, MovesAsAsked) {
    const SeekCase& c = GetParam();
    MemoryStream s(Counting(10), c.start);
    s.setClampSeek(c.clamp);
    int64 reported = -99;
    EXPECT_EQ(TESTHOST_CALL(s.iface(), seek, c.pos, c.mode, &reported), c.result);
    EXPECT_EQ(s.position(), c.position);
    // The reported position is checked on success only; for a refused seek the test makes no
    // demand on it.
    if (c.result == kResultOk) {
        EXPECT_EQ(reported, c.position);
    }
    // tell has to agree with the real position even after a refused seek, which must leave the
    // stream where it was.
    int64 told = -99;
    EXPECT_EQ(TESTHOST_CALL(s.iface(), tell, &told), kResultOk);
    EXPECT_EQ(told, c.position);
}

// With ten bytes, -2 from the end gives 8, and 5 past the end gives 15, which is accepted when
// clamping is off. From 4, moving by -5 would give -1, so it is refused and the position stays 4.
// With clamping on, 4 - 50 becomes 0 and an absolute 50 becomes 10.
INSTANTIATE_TEST_SUITE_P(
    , SupportMemoryStreamSeek,
    ::testing::Values(SeekCase{"SetFromStart", 4, 3, kIBSeekSet, false, kResultOk, 3},
                      SeekCase{"FromCurrent", 4, 3, kIBSeekCur, false, kResultOk, 7},
                      SeekCase{"BackFromCurrent", 4, -4, kIBSeekCur, false, kResultOk, 0},
                      SeekCase{"EndGivesSize", 4, 0, kIBSeekEnd, false, kResultOk, 10},
                      SeekCase{"BeforeEnd", 0, -2, kIBSeekEnd, false, kResultOk, 8},
                      SeekCase{"PastEndAllowed", 0, 5, kIBSeekEnd, false, kResultOk, 15},
                      SeekCase{"NegativeRefused", 4, -5, kIBSeekCur, false, kResultFalse, 4},
                      SeekCase{"BadMode", 4, 0, 3, false, kInvalidArgument, 4},
                      SeekCase{"ClampBelow", 4, -50, kIBSeekCur, true, kResultOk, 0},
                      SeekCase{"ClampAbove", 4, 50, kIBSeekSet, true, kResultOk, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SupportMemoryStream, ReadsFromTheStartPositionToTheEnd) {
    // Starting at 6 of 10 leaves four bytes, with values 6 to 9, for a request of eight.
    MemoryStream s(Counting(10), 6);
    uint8_t buf[8] = {};
    int32 got = -1;
    EXPECT_EQ(Read(s, buf, 8, &got), kResultOk);
    ASSERT_EQ(got, 4);
    EXPECT_EQ(buf[0], 6);
    EXPECT_EQ(buf[3], 9);
    // At the end: success with no bytes.
    EXPECT_EQ(Read(s, buf, 8, &got), kResultOk);
    EXPECT_EQ(got, 0);
}

TEST(SupportMemoryStream, ShortReadsDeliverAtMostTheChunk) {
    MemoryStream s(Counting(10));
    s.setMaxReadChunk(3);
    std::vector<uint8_t> seen;
    uint8_t buf[16];
    int32 got = 0;
    // Ten bytes in chunks of at most three arrive as 3, 3, 3 and 1, and a fifth read returns 0 and
    // ends the loop. The log shows 16 five times because it keeps the size requested, not the size
    // delivered.
    do {
        ASSERT_EQ(Read(s, buf, 16, &got), kResultOk);
        ASSERT_LE(got, 3);
        seen.insert(seen.end(), buf, buf + got);
    } while (got > 0);
    EXPECT_EQ(seen, Counting(10));
    EXPECT_EQ(s.readRequests(), (std::vector<int32_t>{16, 16, 16, 16, 16}));
}

TEST(SupportMemoryStream, WritesAtThePositionAndExtends) {
    // Writing three bytes at position 2 of 4 replaces the last two and adds one, so both the size
    // and the position end at 5.
    MemoryStream s(Counting(4), 2);
    uint8_t bytes[] = {0xA0, 0xA1, 0xA2};
    int32 done = 0;
    EXPECT_EQ(TESTHOST_CALL(s.iface(), write, bytes, 3, &done), kResultOk);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{0, 1, 0xA0, 0xA1, 0xA2}));
    EXPECT_EQ(s.bytesFrom(3), (std::vector<uint8_t>{0xA1, 0xA2}));
    EXPECT_EQ(s.position(), 5);
}

// The result is what both seek and tell must return once the stream is made non-seekable.
struct NonSeekableCase {
    const char* name;
    tresult result;
};

class SupportMemoryStreamNonSeekable : public ::testing::TestWithParam<NonSeekableCase> {};

TEST_P(SupportMemoryStreamNonSeekable, SeekAndTellFailButReadWorks) {
    MemoryStream s(Counting(6), 2);
    s.makeNonSeekable(GetParam().result);
    // Must still be -7 after both calls, since a refused seek or tell leaves its output alone.
    int64 p = -7;
    EXPECT_EQ(TESTHOST_CALL(s.iface(), seek, 0, kIBSeekEnd, &p), GetParam().result);
    EXPECT_EQ(TESTHOST_CALL(s.iface(), tell, &p), GetParam().result);
    EXPECT_EQ(p, -7);
    EXPECT_EQ(s.position(), 2);
    // Plain reading goes on from the start position: 6 - 2 = 4 bytes.
    uint8_t buf[8];
    int32 got = 0;
    EXPECT_EQ(Read(s, buf, 8, &got), kResultOk);
    EXPECT_EQ(got, 4);
}

INSTANTIATE_TEST_SUITE_P(, SupportMemoryStreamNonSeekable,
                         ::testing::Values(NonSeekableCase{"False", kResultFalse},
                                           NonSeekableCase{"NotImplemented", kNotImplemented}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    StreamOp op;
};

class SupportMemoryStreamFailAfter : public ::testing::TestWithParam<FailCase> {};

TEST_P(SupportMemoryStreamFailAfter, SucceedsKTimesThenFailsWithTheChosenResult) {
    MemoryStream s(Counting(64));
    // The number is how many calls succeed first: calls one and two work, and each later call
    // fails with the given result.
    s.failAfter(GetParam().op, 2, kInternalError);
    // Performs the operation under test once, with fresh locals each time. The stream holds 64
    // bytes, so two reads of four never come near its end.
    auto once = [&]() -> tresult {
        uint8_t buf[4] = {1, 2, 3, 4};
        int32 n = 0;
        int64 p = 0;
        switch (GetParam().op) {
            case StreamOp::Read: return Read(s, buf, 4, &n);
            case StreamOp::Write: return TESTHOST_CALL(s.iface(), write, buf, 4, &n);
            case StreamOp::Seek: return TESTHOST_CALL(s.iface(), seek, 1, kIBSeekCur, &p);
            case StreamOp::Tell: return TESTHOST_CALL(s.iface(), tell, &p);
        }
        return kResultOk;
    };
    EXPECT_EQ(once(), kResultOk);
    EXPECT_EQ(once(), kResultOk);
    // Taken after the two good calls, so that the failing ones can be shown not to move the
    // stream.
    int64_t before = s.position();
    EXPECT_EQ(once(), kInternalError);
    EXPECT_EQ(once(), kInternalError);
    EXPECT_EQ(s.position(), before);
    // Failed calls are counted too: 2 + 2 = 4.
    EXPECT_EQ(s.calls(GetParam().op), 4);
}

INSTANTIATE_TEST_SUITE_P(, SupportMemoryStreamFailAfter,
                         ::testing::Values(FailCase{"Read", StreamOp::Read}, FailCase{"Write", StreamOp::Write},
                                           FailCase{"Seek", StreamOp::Seek}, FailCase{"Tell", StreamOp::Tell}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SupportMemoryStream, FailedReadReportsNoBytes) {
    MemoryStream s(Counting(8));
    // Zero allowed successes make the very first read fail. The preset 77 shows that the count is
    // actively set to 0.
    s.failAfter(StreamOp::Read, 0, kResultFalse);
    uint8_t buf[4];
    int32 got = 77;
    EXPECT_EQ(Read(s, buf, 4, &got), kResultFalse);
    EXPECT_EQ(got, 0);
}

// Pairs a misreporting mode with the count the caller is expected to see.
struct HostileCase {
    const char* name;
    HostileCount count;
    int32_t reported;  // for a request of 4 bytes with 8 available
};

class SupportMemoryStreamHostileRead : public ::testing::TestWithParam<HostileCase> {};

TEST_P(SupportMemoryStreamHostileRead, ReportsTheHostileCountWithoutOverrunningTheBuffer) {
    MemoryStream s(Counting(8));
    s.setHostileReadCount(GetParam().count);
    // Two bytes longer than the request, with a filler value to reveal any write past the fourth
    // byte. Even when 5 is reported, buf[4] must keep its filler. buf[3] holding 3 shows that four
    // real bytes arrive in every mode, including the one that reports -1.
    uint8_t buf[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    int32 got = 0;
    EXPECT_EQ(Read(s, buf, 4, &got), kResultOk);
    EXPECT_EQ(got, GetParam().reported);
    EXPECT_EQ(buf[3], 3);
    EXPECT_EQ(buf[4], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(, SupportMemoryStreamHostileRead,
                         ::testing::Values(HostileCase{"Honest", HostileCount::None, 4},
                                           HostileCase{"Negative", HostileCount::Negative, -1},
                                           HostileCase{"TooMany", HostileCount::MoreThanRequested, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SupportMemoryStream, ShortWriteStoresAndReportsOneByteLess) {
    MemoryStream s;
    // One byte of the three is dropped from both the stored data and the reported count, so the
    // two still agree.
    s.setHostileWriteCount(HostileCount::Fewer);
    uint8_t bytes[] = {9, 8, 7};
    int32 done = 0;
    EXPECT_EQ(TESTHOST_CALL(s.iface(), write, bytes, 3, &done), kResultOk);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(s.bytes(), (std::vector<uint8_t>{9, 8}));
}

TEST(SupportMemoryStream, QueryAnswersItsInterfacesAndCounts) {
    MemoryStream s;
    void* obj = nullptr;
    ASSERT_EQ(vst3::QueryInterface(s.iface(), kIBStreamIID, &obj), kResultOk);
    EXPECT_EQ(obj, s.iface());
    // The new stream holds one reference and the successful query adds a second. The failed query
    // below adds none, so two releases reach zero.
    EXPECT_EQ(s.refCount(), 2u);
    EXPECT_EQ(vst3::QueryInterface(s.iface(), kIPlugFrameIID, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    vst3::Release(s.iface());
    vst3::Release(s.iface());
    EXPECT_EQ(s.refCount(), 0u);
    EXPECT_FALSE(s.overReleased());
    // The stream is a local object and outlives its last reference. One release too many leaves
    // the count at 0 instead of wrapping and sets a flag the test can read.
    vst3::Release(s.iface());
    EXPECT_EQ(s.refCount(), 0u);
    EXPECT_TRUE(s.overReleased());
}

}  // namespace
}  // namespace testhost
