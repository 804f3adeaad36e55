/*
 * Loads a whole file into a byte vector and turns each failure into an error that quotes the path.
 * The kind and size checks run on the descriptor already opened, so the bytes read later come from
 * the file that was checked. fileDescriptor closes it on whichever return is taken.
 */
#include "plugins/tonewarp/editor/font_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tessel/base/format.h"

namespace tonewarp {

namespace {

class fileDescriptor {
public:
    explicit fileDescriptor(int fd) : fd(fd) {}
    ~fileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    fileDescriptor(const fileDescriptor&) = delete;
    fileDescriptor& operator=(const fileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

tessel::Error fileError(const std::string& path, std::string_view why) {
    return tessel::Errorf("font file {}: {}", tessel::Quote(path), why);
}

}  // namespace

tessel::Result<std::vector<uint8_t>> readFontFile(const std::string& path, size_t limit) {
    const fileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return fileError(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fileError(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fileError(path, "not a regular file");
    if (info.st_size < 0 || uint64_t(info.st_size) > limit) return fileError(path, "too large");

    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // read may deliver fewer bytes than asked, so the loop resumes at done, and a call interrupted
    // by a signal is repeated. An empty file skips the loop and gives an empty vector.
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fileError(path, std::strerror(errno));
        if (n == 0) return fileError(path, "shorter than its size");
        done += size_t(n);
    }
    return bytes;
}

}  // namespace tonewarp
