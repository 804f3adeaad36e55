#include "tessel/vst3/stream.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "tessel/base/format.h"
#include "tessel/base/immortal.h"
#include "tessel/vst3/constants.h"

namespace tessel::vst3 {

namespace {

constexpr size_t kMaxTransfer = static_cast<size_t>(std::numeric_limits<int32_t>::max());

}  // namespace

std::string_view CodeMessage(int32_t code) {
    switch (code) {
        case kCodeNotImplemented: return "not implemented";
        case kCodeInvalidArgument: return "invalid argument";
        case kCodeNilStream: return "nil stream";
        case kCodeShortRead: return "short read";
        case kCodeInvalidLength: return "invalid length";
        case kCodeStreamFailure: return "stream failure";
        case kCodeShortWrite: return "short write";
        default: return "unknown error";
    }
}

const Error& CodeError(int32_t code) {
    // Function-local so other static initialisers may use it; entries are
    // never removed and the map is never destroyed, so returned references
    // stay valid for as long as the host can call.
    static Immortal<std::mutex> mu;
    static Immortal<std::map<int32_t, Error>> errors;
    std::lock_guard<std::mutex> lock(*mu);
    auto it = errors->find(code);
    if (it == errors->end()) it = errors->emplace(code, Error(std::string(CodeMessage(code)))).first;
    return it->second;
}

const Error& ErrNotImplemented = CodeError(kCodeNotImplemented);
const Error& ErrInvalidArgument = CodeError(kCodeInvalidArgument);
const Error& ErrNilStream = CodeError(kCodeNilStream);
const Error& ErrShortRead = CodeError(kCodeShortRead);
const Error& ErrInvalidLength = CodeError(kCodeInvalidLength);
const Error& ErrStreamFailure = CodeError(kCodeStreamFailure);
const Error& ErrShortWrite = CodeError(kCodeShortWrite);

std::string StreamError::message() const {
    return fmt::format("vst3: stream {} failed with tresult 0x{}", Op, Hex08(Code));
}

Error StreamError::error() const { return Error::wrapping(message(), {CodeError(kCodeStreamFailure)}); }

IOResult StreamWrapper::Read(std::span<uint8_t> buf) {
    if (stream_ == nullptr) return {0, CodeError(kCodeNilStream)};
    if (buf.empty()) return {0, Status()};
    const int32_t want = static_cast<int32_t>(std::min(buf.size(), kMaxTransfer));
    int32_t got = 0;
    const tresult r = stream_->vtbl->read(stream_, buf.data(), want, &got);
    if (r != kResultOk) return {0, StreamError{"read", r}.error()};
    // A count above the request means the host's report cannot be trusted:
    // the whole read fails like a negative count.
    if (got < 0 || got > want) return {0, CodeError(kCodeInvalidLength)};
    return {static_cast<size_t>(got), Status()};
}

IOResult StreamWrapper::Write(std::span<const uint8_t> buf) {
    if (stream_ == nullptr) return {0, CodeError(kCodeNilStream)};
    if (buf.empty()) return {0, Status()};
    const int32_t want = static_cast<int32_t>(std::min(buf.size(), kMaxTransfer));
    int32_t wrote = 0;
    const tresult r = stream_->vtbl->write(stream_, const_cast<uint8_t*>(buf.data()), want, &wrote);
    if (r != kResultOk) return {0, StreamError{"write", r}.error()};
    if (wrote != want) {
        // Report no more than was offered and never a negative count.
        return {static_cast<size_t>(std::clamp(wrote, 0, want)), CodeError(kCodeShortWrite)};
    }
    return {static_cast<size_t>(wrote), Status()};
}

Result<int64_t> StreamWrapper::Seek(int64_t pos, int32_t mode) {
    if (stream_ == nullptr) return CodeError(kCodeNilStream);
    int64_t result = 0;
    const tresult r = stream_->vtbl->seek(stream_, pos, mode, &result);
    if (r != kResultOk) return StreamError{"seek", r}.error();
    return result;
}

Result<int64_t> StreamWrapper::Tell() {
    if (stream_ == nullptr) return CodeError(kCodeNilStream);
    int64_t pos = 0;
    const tresult r = stream_->vtbl->tell(stream_, &pos);
    if (r != kResultOk) return StreamError{"tell", r}.error();
    return pos;
}

Result<std::vector<uint8_t>> StreamWrapper::ReadAll() {
    if (stream_ == nullptr) return CodeError(kCodeNilStream);
    // Without a position there is nothing to seek back to, so the end is
    // not asked for: seeking there would lose the unread bytes.
    Result<int64_t> p = Tell();
    // A negative position is no position either (and with both positions
    // at 0 or above their difference cannot overflow).
    if (!p || *p < 0) return readChunked();
    Result<int64_t> e = Seek(0, kIBSeekEnd);
    if (!e) return readChunked();
    if (*e < 0) {
        // The stream moved without saying where to: back to the start
        // position, then in chunks.
        if (Result<int64_t> back = Seek(*p, kIBSeekSet); !back) return back.error();
        return readChunked();
    }
    if (*e - *p <= 0) {
        Result<int64_t> back = Seek(*p, kIBSeekSet);
        if (!back) return back.error();
        return std::vector<uint8_t>();
    }
    if (*e - *p > kReadAllLimit) return CodeError(kCodeInvalidLength);
    // The stream now stands at its end; reading on from there would return
    // nothing and look like an empty stream, so the failure is the result.
    if (Result<int64_t> back = Seek(*p, kIBSeekSet); !back) return back.error();

    std::vector<uint8_t> data(static_cast<size_t>(*e - *p));
    size_t got = 0;
    while (got < data.size()) {
        IOResult res = Read(std::span<uint8_t>(data).subspan(got));
        if (!res.err.ok()) return res.err.error();
        if (res.n == 0) break;
        got += res.n;
    }
    data.resize(got);
    return data;
}

Result<std::vector<uint8_t>> StreamWrapper::readChunked() {
    std::vector<uint8_t> data;
    uint8_t chunk[kReadAllChunk];
    for (;;) {
        IOResult res = Read(chunk);
        if (!res.err.ok()) return res.err.error();
        if (data.size() + res.n > static_cast<size_t>(kReadAllLimit)) return CodeError(kCodeInvalidLength);
        data.insert(data.end(), chunk, chunk + res.n);
        if (res.n < kReadAllChunk) break;
    }
    return data;
}

}  // namespace tessel::vst3
