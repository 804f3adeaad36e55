/*
 * Moves bytes through the Reader and Writer interfaces: helpers loop over Read, while small
 * adapters serve it from memory or cap it. A read of zero bytes without an error marks the end,
 * and LimitedReader reports its limit the same way. ReadFull and Discard use that to tell an empty
 * source from a truncated one.
 */
#include "tessel/base/io.h"

#include <algorithm>
#include <cstring>

namespace tessel {

const Error& ErrEOF = Error::Sentinel("EOF");
const Error& ErrUnexpectedEOF = Error::Sentinel("unexpected EOF");

IOResult ReadFull(Reader& r, std::span<uint8_t> buf) {
    size_t got = 0;
    while (got < buf.size()) {
        IOResult res = r.Read(buf.subspan(got));
        // The clamp keeps got within the buffer even if a reader reports more bytes than it was
        // offered.
        got += std::min(res.n, buf.size() - got);
        if (!res.err.ok()) return {got, res.err};
        if (res.n == 0) return {got, got == 0 ? ErrEOF : ErrUnexpectedEOF};
    }
    return {got, Status()};
}

Status Discard(Reader& r, uint64_t n) {
    uint8_t chunk[4096];
    uint64_t done = 0;
    while (done < n) {
        // With n = 10000 and full reads, the requests are 4096, 4096 and 1808 bytes.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, n - done));
        IOResult res = r.Read(std::span<uint8_t>(chunk, want));
        done += std::min<uint64_t>(res.n, want);
        if (!res.err.ok()) return res.err;
        if (res.n == 0) return done == 0 ? ErrEOF : ErrUnexpectedEOF;
    }
    return Status();
}

Status DiscardAll(Reader& r) {
    uint8_t chunk[4096];
    for (;;) {
        IOResult res = r.Read(chunk);
        if (!res.err.ok()) return res.err;
        if (res.n == 0) return Status();
    }
}

IOResult MemoryReader::Read(std::span<uint8_t> buf) {
    const size_t n = std::min(buf.size(), data_.size() - pos_);
    if (n > 0) std::memcpy(buf.data(), data_.data() + pos_, n);
    pos_ += n;
    return {n, Status()};
}

IOResult MemoryWriter::Write(std::span<const uint8_t> buf) {
    bytes_.insert(bytes_.end(), buf.begin(), buf.end());
    return {buf.size(), Status()};
}

IOResult LimitedReader::Read(std::span<uint8_t> buf) {
    if (left_ == 0) return {0, Status()};
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buf.size(), left_));
    IOResult res = r_.Read(buf.first(want));
    left_ -= std::min<uint64_t>(res.n, left_);
    return res;
}

}  // namespace tessel
