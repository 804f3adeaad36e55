#pragma once

// The host's byte stream (IBStream) as a tessel Reader and Writer, and the
// error values of host-stream failures.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/base/error.h"
#include "tessel/base/io.h"
#include "tessel/vst3/interfaces.h"

namespace tessel::vst3 {

// Host-stream error codes; the bridge uses them for its own failures too.
inline constexpr int32_t kCodeNotImplemented = -1;
inline constexpr int32_t kCodeInvalidArgument = -2;
inline constexpr int32_t kCodeNilStream = -3;
inline constexpr int32_t kCodeShortRead = -4;
inline constexpr int32_t kCodeInvalidLength = -5;
inline constexpr int32_t kCodeStreamFailure = -6;
inline constexpr int32_t kCodeShortWrite = -7;

// The message of a code: "not implemented" ... "short write", and
// "unknown error" for any other code.
std::string_view CodeMessage(int32_t code);

// One shared error per code, so errors of the same code match with is().
// Safe to call during static initialisation.
const Error& CodeError(int32_t code);

extern const Error& ErrNotImplemented;  // -1
extern const Error& ErrInvalidArgument; // -2
extern const Error& ErrNilStream;       // -3
extern const Error& ErrShortRead;       // -4
extern const Error& ErrInvalidLength;   // -5
extern const Error& ErrStreamFailure;   // -6
extern const Error& ErrShortWrite;      // -7

// A failed host stream call. As an Error it wraps ErrStreamFailure, so any
// host stream failure can be tested against that one code.
struct StreamError {
    std::string Op;  // "read", "write", "seek" or "tell"
    tresult Code = 0;

    std::string message() const;
    Error error() const;
};

// Largest stream ReadAll accepts.
inline constexpr int64_t kReadAllLimit = 268435456;  // 256 MiB
inline constexpr size_t kReadAllChunk = 4096;

// Wraps a host stream for the length of one host call; it neither adds a
// reference to the stream nor releases it. The stream may be null.
class StreamWrapper final : public Reader, public Writer {
public:
    explicit StreamWrapper(IBStream* stream) : stream_(stream) {}

    // A count below the request, including 0 at the end, is no error.
    IOResult Read(std::span<uint8_t> buf) override;
    IOResult Write(std::span<const uint8_t> buf) override;
    // mode: kIBSeekSet, kIBSeekCur or kIBSeekEnd.
    Result<int64_t> Seek(int64_t pos, int32_t mode);
    Result<int64_t> Tell();
    // The bytes from the current position to the end of the stream.
    Result<std::vector<uint8_t>> ReadAll();

    IBStream* stream() const { return stream_; }

private:
    Result<std::vector<uint8_t>> readChunked();

    IBStream* stream_;
};

}  // namespace tessel::vst3
