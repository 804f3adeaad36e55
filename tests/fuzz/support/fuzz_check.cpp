/*
 * Ends the process on a failed check, and swaps stderr for a stream whose write callback forwards
 * each chunk to the real descriptor and then searches it for the panic text.
 */
#include "tests/fuzz/support/fuzz_check.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace fuzz {

namespace {

constexpr std::string_view kPanic = "tessel: panic in";

ssize_t writeThrough(void*, const char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDERR_FILENO, buf + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    if (std::string_view(buf, size).find(kPanic) != std::string_view::npos) std::abort();
    // The full size is reported even when the loop stopped early, so stdio records no write error.
    return ssize_t(size);
}

}  // namespace

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
    std::fflush(stderr);
    std::abort();
}

void TrapContainedPanics() {
    // Built once, so later calls reinstall the same stream.
    static FILE* trapped = [] {
        cookie_io_functions_t io{};
        io.write = writeThrough;
        FILE* f = fopencookie(nullptr, "w", io);
        if (f == nullptr) return stderr;
        // Unbuffered: each fwrite reaches writeThrough whole.
        std::setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }();
    stderr = trapped;
}

}  // namespace fuzz
