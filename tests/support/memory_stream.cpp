/*
 * Implements an in-memory IBStream whose callbacks recover the stream object from the interface
 * pointer and forward to its methods. Reads, writes, seeks and tells share one position over one
 * byte vector. Each of these four operations first passes a common gate that counts the call and
 * may answer with a configured failure. The setters return the stream so that they can be chained,
 * and they change how later calls behave.
 */
#include "tests/support/memory_stream.h"

#include <algorithm>
#include <cstring>

#include "tessel/vst3/constants.h"

namespace testhost {

using namespace tessel::vst3;

namespace {

MemoryStream& streamOf(void* self) { return Face<IBStream, MemoryStream>::of(self); }

}  // namespace

// The entries are positional, so their order must match the slots of IBStreamVtbl.
const IBStreamVtbl MemoryStream::kTable = {
    [](void* self, const char8* iid, void** obj) {
        auto& s = streamOf(self);
        return AnswerQuery(s.refs, iid, kIBStreamIID, s.iface(), obj);
    },
    [](void* self) { return streamOf(self).refs.addRef(); },
    [](void* self) { return streamOf(self).refs.release(); },
    [](void* self, void* buffer, int32 n, int32* done) { return streamOf(self).read(buffer, n, done); },
    [](void* self, void* buffer, int32 n, int32* done) { return streamOf(self).write(buffer, n, done); },
    [](void* self, int64 pos, int32 mode, int64* result) { return streamOf(self).seek(pos, mode, result); },
    [](void* self, int64* pos) { return streamOf(self).tell(pos); },
};

// Each stream gets its own copy of the table, and the interface points into the object itself, so
// the object must stay at its address while the interface is in use.
MemoryStream::MemoryStream(std::vector<uint8_t> bytes, int64_t position)
    : table(kTable), data(std::move(bytes)), pos_(position) {
    face.iface.vtbl = &table;
    face.owner = this;
}

MemoryStream& MemoryStream::makeNonSeekable(tresult result) {
    seekable = false;
    noSeekResult = result;
    return *this;
}

MemoryStream& MemoryStream::setClampSeek(bool clamp) {
    clampSeek = clamp;
    return *this;
}

// With calls = 2, two calls pass and the third fails; 0 fails at once. Calls that passed before
// this setting count too.
MemoryStream& MemoryStream::failAfter(StreamOp op, int calls, tresult result) {
    failAfterCalls[size_t(op)] = calls;
    failResults[size_t(op)] = result;
    return *this;
}

MemoryStream& MemoryStream::setHostileReadCount(HostileCount count) {
    hostileRead = count;
    return *this;
}

MemoryStream& MemoryStream::setHostileWriteCount(HostileCount count) {
    hostileWrite = count;
    return *this;
}

MemoryStream& MemoryStream::setMaxReadChunk(int32_t k) {
    maxChunk = k;
    return *this;
}

MemoryStream& MemoryStream::clearSlot(size_t slot) {
    ClearSlot(table, slot);
    return *this;
}

std::vector<uint8_t> MemoryStream::bytesFrom(int64_t pos) const {
    if (pos < 0 || pos >= int64_t(data.size())) return {};
    return {data.begin() + pos, data.end()};
}

// A pass is recorded before the operation checks its arguments, so a call later refused for a bad
// argument still uses up one of the allowed successes. A negative limit turns the failure off.
bool MemoryStream::failing(StreamOp op, tresult& result) {
    size_t i = size_t(op);
    ++counts[i];
    if (failAfterCalls[i] >= 0 && successes[i] >= failAfterCalls[i]) {
        result = failResults[i];
        return true;
    }
    ++successes[i];
    return false;
}

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
    requests.push_back(numBytes);
    if (numBytesRead != nullptr) *numBytesRead = 0;
    tresult failure;
    if (failing(StreamOp::Read, failure)) return failure;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
    // The position can lie past the end after a seek, or below zero through setPosition; both
    // leave nothing to read. With 10 bytes at position 8, a request for 5 copies 2.
    int64_t available = pos_ < 0 ? 0 : std::max<int64_t>(int64_t(data.size()) - pos_, 0);
    int64_t n = std::min<int64_t>(numBytes, available);
    if (maxChunk > 0) n = std::min<int64_t>(n, maxChunk);
    if (n > 0) {
        std::memcpy(buffer, data.data() + pos_, size_t(n));
        pos_ += n;
    }
    // Only the reported count is altered here; the copy and the position have already used the
    // true n. Fewer has no case, so it reports the true count.
    if (numBytesRead != nullptr) {
        switch (hostileRead) {
            case HostileCount::Negative: *numBytesRead = -1; break;
            case HostileCount::MoreThanRequested: *numBytesRead = numBytes + 1; break;
            default: *numBytesRead = int32_t(n); break;
        }
    }
    return kResultOk;
}

tresult MemoryStream::write(const void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
    if (numBytesWritten != nullptr) *numBytesWritten = 0;
    tresult failure;
    if (failing(StreamOp::Write, failure)) return failure;
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0) || pos_ < 0) return kInvalidArgument;
    int64_t n = numBytes;
    // A request for 4 really stores 3, moves the position by 3 and reports 3 through the default
    // case below.
    if (hostileWrite == HostileCount::Fewer && n > 0) --n;
    if (n > 0) {
        // Writing past the end fills the gap with zeros: 2 bytes at position 6 of a 4-byte stream
        // give 8 bytes, with bytes 4 and 5 zero.
        if (size_t(pos_ + n) > data.size()) data.resize(size_t(pos_ + n));
        std::memcpy(data.data() + pos_, buffer, size_t(n));
        pos_ += n;
    }
    if (numBytesWritten != nullptr) {
        switch (hostileWrite) {
            case HostileCount::Negative: *numBytesWritten = -1; break;
            case HostileCount::MoreThanRequested: *numBytesWritten = numBytes + 1; break;
            default: *numBytesWritten = int32_t(n); break;
        }
    }
    return kResultOk;
}

tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result) {
    tresult failure;
    if (failing(StreamOp::Seek, failure)) return failure;
    if (!seekable) return noSeekResult;
    int64_t base;
    switch (mode) {
        case kIBSeekSet: base = 0; break;
        case kIBSeekCur: base = pos_; break;
        case kIBSeekEnd: base = int64_t(data.size()); break;
        default: return kInvalidArgument;
    }
    int64_t target = base + pos;
    // Without clamping, a target past the end is kept, and only a negative one is refused, leaving
    // the position alone. From the end of 10 bytes, -3 gives 7 and 5 gives 15, or 10 when clamped.
    if (clampSeek) {
        target = std::clamp<int64_t>(target, 0, int64_t(data.size()));
    } else if (target < 0) {
        return kResultFalse;
    }
    pos_ = target;
    if (result != nullptr) *result = pos_;
    return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos) {
    tresult failure;
    if (failing(StreamOp::Tell, failure)) return failure;
    if (!seekable) return noSeekResult;
    if (pos == nullptr) return kInvalidArgument;
    *pos = pos_;
    return kResultOk;
}

}  // namespace testhost
