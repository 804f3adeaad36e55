#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tessel/base/error.h"

namespace tessel {

// Byte count and error of one transfer; a short count with no error is
// allowed for reads (0 at the end of the data).
struct IOResult {
    size_t n = 0;
    Status err;
};

class Reader {
public:
    virtual ~Reader() = default;
    virtual IOResult Read(std::span<uint8_t> buf) = 0;
};

class Writer {
public:
    virtual ~Writer() = default;
    virtual IOResult Write(std::span<const uint8_t> buf) = 0;
};

extern const Error& ErrEOF;            // "EOF": no bytes at all
extern const Error& ErrUnexpectedEOF;  // "unexpected EOF": some, not all

// Reads until buf is full. Ends early with ErrEOF when nothing was read and
// ErrUnexpectedEOF after a partial read; a reader's own error passes through.
IOResult ReadFull(Reader& r, std::span<uint8_t> buf);

// Reads and drops exactly n bytes (ErrEOF / ErrUnexpectedEOF when fewer).
Status Discard(Reader& r, uint64_t n);

// Reads and drops everything to the end.
Status DiscardAll(Reader& r);

// Reads from a byte span in memory.
class MemoryReader final : public Reader {
public:
    explicit MemoryReader(std::span<const uint8_t> data) : data_(data) {}
    IOResult Read(std::span<uint8_t> buf) override;
    size_t remaining() const { return data_.size() - pos_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

// Appends to a growing byte vector.
class MemoryWriter final : public Writer {
public:
    IOResult Write(std::span<const uint8_t> buf) override;
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
};

// Passes at most limit bytes of the underlying reader.
class LimitedReader final : public Reader {
public:
    LimitedReader(Reader& r, uint64_t limit) : r_(r), left_(limit) {}
    IOResult Read(std::span<uint8_t> buf) override;
    uint64_t left() const { return left_; }

private:
    Reader& r_;
    uint64_t left_;
};

}  // namespace tessel
