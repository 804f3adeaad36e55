#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/com.h"

namespace testhost {

enum class StreamOp { Read, Write, Seek, Tell };

// A count the stream reports instead of the true one.
enum class HostileCount {
    None,
    Negative,           // -1
    MoreThanRequested,  // the request + 1 (the buffer is never overrun)
    Fewer,              // write only: writes and reports one byte less
};

// The host's IBStream over a byte vector. Writes go at the position and
// extend the data; reads at or past the end give kResultOk with fewer (or
// no) bytes.
class MemoryStream {
public:
    MemoryStream() : MemoryStream(std::vector<uint8_t>{}) {}
    explicit MemoryStream(std::vector<uint8_t> bytes, int64_t position = 0);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    vst3::IBStream* iface() { return &face.iface; }
    uint32_t refCount() const { return refs.value(); }
    bool overReleased() const { return refs.overReleased(); }

    // Seek and tell answer `result` (kResultFalse or kNotImplemented, say)
    // without moving.
    MemoryStream& makeNonSeekable(vst3::tresult result = vst3::kResultFalse);
    // Seek clamps to [0, size] and reports the clamped position, as a host's
    // read-only chunk window does, instead of refusing negative positions.
    MemoryStream& setClampSeek(bool clamp);
    // After `calls` successful calls of op, every further call of it answers
    // `result` and does nothing (counts 0).
    MemoryStream& failAfter(StreamOp op, int calls, vst3::tresult result = vst3::kResultFalse);
    MemoryStream& setHostileReadCount(HostileCount count);
    MemoryStream& setHostileWriteCount(HostileCount count);
    // At most k bytes per read (0: no limit).
    MemoryStream& setMaxReadChunk(int32_t k);
    MemoryStream& clearSlot(size_t slot);

    void setPosition(int64_t pos) { pos_ = pos; }
    int64_t position() const { return pos_; }
    const std::vector<uint8_t>& bytes() const { return data; }
    // The bytes from pos to the end.
    std::vector<uint8_t> bytesFrom(int64_t pos) const;
    // Calls of op made by the plug-in, failed ones included.
    int calls(StreamOp op) const { return counts[size_t(op)]; }
    // The numBytes of every read call, in order.
    const std::vector<int32_t>& readRequests() const { return requests; }

private:
    static const vst3::IBStreamVtbl kTable;
    bool failing(StreamOp op, vst3::tresult& result);
    vst3::tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead);
    vst3::tresult write(const void* buffer, int32_t numBytes, int32_t* numBytesWritten);
    vst3::tresult seek(int64_t pos, int32_t mode, int64_t* result);
    vst3::tresult tell(int64_t* pos);

    Face<vst3::IBStream, MemoryStream> face;
    vst3::IBStreamVtbl table;
    RefCount refs;
    std::vector<uint8_t> data;
    int64_t pos_ = 0;
    bool seekable = true;
    vst3::tresult noSeekResult = vst3::kResultFalse;
    bool clampSeek = false;
    HostileCount hostileRead = HostileCount::None;
    HostileCount hostileWrite = HostileCount::None;
    int32_t maxChunk = 0;
    std::array<int, 4> counts{};
    std::array<int, 4> failAfterCalls{-1, -1, -1, -1};
    std::array<vst3::tresult, 4> failResults{};
    std::array<int, 4> successes{};
    std::vector<int32_t> requests;
};

}  // namespace testhost
