/*
 * Serves an in-memory byte vector through a table of function pointers, letting script bytes
 * decide how calls answer. The table's entries turn the raw self pointer back into its stream and
 * forward to read, write, seek or tell, which count the call against a limit and then draw an
 * answer. Lies touch just the reported count or position: the data and the stored position stay
 * true, so later calls continue from where the bytes really ended.
 */
#include "tests/fuzz/support/scripted_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "tessel/vst3/constants.h"

namespace fuzz {

using namespace tessel::vst3;

namespace {

ScriptedStream& streamOf(void* self) { return testhost::Face<IBStream, ScriptedStream>::of(self); }

// What one call does; the script's byte modulo the count.
enum Answer : uint8_t { Honest, Fail, Short, HostileCount, HostilePosition, kAnswers };

// A runaway loop in the plug-in (a read that never ends) would otherwise
// spin forever on a stream that keeps answering.
constexpr int kMaxCalls = 100000;

}  // namespace

const IBStreamVtbl ScriptedStream::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& s = streamOf(self);
        return testhost::AnswerQuery(s.refs, iid, kIBStreamIID, s.iface(), obj);
    },
    [](void* self) { return streamOf(self).refs.addRef(); },
    [](void* self) { return streamOf(self).refs.release(); },
    [](void* self, void* buffer, int32 n, int32* done) { return streamOf(self).read(buffer, n, done); },
    [](void* self, void* buffer, int32 n, int32* done) { return streamOf(self).write(buffer, n, done); },
    [](void* self, int64 pos, int32 mode, int64* result) { return streamOf(self).seek(pos, mode, result); },
    [](void* self, int64* pos) { return streamOf(self).tell(pos); },
};

// The script is held by reference and shared with the caller, so it must outlive the stream, and
// calls on the stream use up choices the caller could otherwise read.
ScriptedStream::ScriptedStream(std::vector<uint8_t> bytes, Input& s, int64_t position)
    : data(std::move(bytes)), script(s), pos(position) {
    face.iface.vtbl = &kTable;
    face.owner = this;
}

tresult ScriptedStream::failure() {
    failed = true;
    static constexpr tresult kCodes[] = {kResultFalse, kNotImplemented, kInvalidArgument, kNoInterface,
                                         std::numeric_limits<int32_t>::min(), -6};
    // When the script ends right after the Fail choice, the index is 0 and the code kResultFalse.
    return kCodes[script.range<size_t>(0, std::size(kCodes) - 1)];
}

// Reports a count that need not match the bytes moved. With asked 100 and honestCount 40, the five
// cases give -1, the int32 minimum, 101, the int32 maximum, or a value from 40 to 100. The check
// in case 2 keeps asked + 1 from overflowing.
int32_t ScriptedStream::hostileCount(int32_t asked, int32_t honestCount) {
    lied = true;
    switch (script.range(0, 4)) {
        case 0: return -1;
        case 1: return std::numeric_limits<int32_t>::min();
        case 2: return asked == std::numeric_limits<int32_t>::max() ? asked : asked + 1;
        case 3: return std::numeric_limits<int32_t>::max();
        default: return std::max(honestCount, script.range<int32_t>(0, std::max(asked, 0)));  // claims unread bytes
    }
}

int64_t ScriptedStream::hostilePosition() {
    lied = true;
    switch (script.range(0, 4)) {
        case 0: return -1;
        case 1: return std::numeric_limits<int64_t>::min();
        case 2: return std::numeric_limits<int64_t>::max();
        case 3: return int64_t(data.size()) + script.range<int64_t>(1, int64_t(1) << 40);
        default: return script.integral<int64_t>();
    }
}

// Calls up to kMaxCalls pass; from the next one on, each is refused before it takes a script byte.
bool ScriptedStream::exhausted() {
    if (++callCount <= kMaxCalls) return false;
    failed = true;
    return true;
}

tresult ScriptedStream::read(void* buffer, int32_t n, int32_t* got) {
    largestRequest = std::max(largestRequest, n);
    if (exhausted()) return kResultFalse;
    if (got != nullptr) *got = 0;
    if (n < 0 || (buffer == nullptr && n > 0)) return kInvalidArgument;
    const auto answer = Answer(script.byte() % kAnswers);
    if (answer == Fail) return failure();
    // A position past the end or below zero leaves nothing to read: with 10 bytes and pos 12, the
    // difference of -2 becomes 0.
    const int64_t available = pos < 0 ? 0 : std::max<int64_t>(int64_t(data.size()) - pos, 0);
    int32_t k = int32_t(std::min<int64_t>(n, available));
    // A short read still moves a byte: no bytes at all means the end.
    if (answer == Short && k > 1) {
        k = script.range<int32_t>(1, k - 1);
        shortReads = true;
    }
    if (k > 0) {
        std::memcpy(buffer, data.data() + pos, size_t(k));
        pos += k;
    }
    if (got != nullptr) *got = answer == HostileCount ? hostileCount(n, k) : k;
    return kResultOk;
}

tresult ScriptedStream::write(const void* buffer, int32_t n, int32_t* wrote) {
    if (exhausted()) return kResultFalse;
    if (wrote != nullptr) *wrote = 0;
    if (n < 0 || (buffer == nullptr && n > 0) || pos < 0) return kInvalidArgument;
    const auto answer = Answer(script.byte() % kAnswers);
    if (answer == Fail) return failure();
    int32_t k = n;
    // Unlike a short read, a short write may move nothing: n of 1 gives k of 0.
    if (answer == Short && k > 0) k = script.range<int32_t>(0, k - 1);
    // Writes far past the data would only grow memory without telling
    // anything; the stream is full there.
    if (pos > int64_t(data.size()) + 65536) k = 0;
    if (k > 0) {
        // Growing fills any gap with zeros: 3 bytes written at pos 10 into 4 bytes of data give
        // 13, with indexes 4 to 9 zero.
        if (size_t(pos) + size_t(k) > data.size()) data.resize(size_t(pos) + size_t(k));
        std::memcpy(data.data() + pos, buffer, size_t(k));
        pos += k;
    }
    if (wrote != nullptr) *wrote = answer == HostileCount ? hostileCount(n, k) : k;
    return kResultOk;
}

tresult ScriptedStream::seek(int64_t offset, int32_t mode, int64_t* result) {
    if (exhausted()) return kResultFalse;
    const auto answer = Answer(script.byte() % kAnswers);
    if (answer == Fail) return failure();
    int64_t base = 0;
    switch (mode) {
        case kIBSeekSet: base = 0; break;
        case kIBSeekCur: base = pos; break;
        case kIBSeekEnd: base = int64_t(data.size()); break;
        default: return kInvalidArgument;
    }
    int64_t target = 0;
    // Overflowing or negative targets are refused with pos untouched; a target past the end is
    // accepted, and reads from there copy nothing.
    if (__builtin_add_overflow(base, offset, &target) || target < 0) return kResultFalse;
    pos = target;
    if (result != nullptr) *result = answer == HostilePosition ? hostilePosition() : pos;
    return kResultOk;
}

tresult ScriptedStream::tell(int64_t* result) {
    if (exhausted()) return kResultFalse;
    // Refused before the draw, so a null result uses up no script byte.
    if (result == nullptr) return kInvalidArgument;
    const auto answer = Answer(script.byte() % kAnswers);
    if (answer == Fail) return failure();
    *result = answer == HostilePosition ? hostilePosition() : pos;
    return kResultOk;
}

}  // namespace fuzz
