/*
 * Moves audio between sound files and separate left and right float buffers through libsndfile.
 * SoundReader splits interleaved frames and copies mono to both sides; SoundWriter does the
 * reverse, in a format that OutputFormatFor picks beforehand. The writer fills a hidden temporary
 * file that Commit renames to the output path, so an unfinished render does not appear under that
 * name. Without a successful Commit the file is removed, by the destructor, by Commit itself or by
 * a signal handler, which finds it through a single file-wide name that covers one writer at a
 * time.
 */
#include "tools/render/sound_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "tools/render/failure.h"

namespace transpona::render {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which plain
// char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

struct MajorFormat {
    const char* extension;
    int major;
    int defaultSubtype;  // 0: try float, then 24-bit, then 16-bit PCM
};

// Extensions are written in lower case with their dot, because the lookup lowers the path's
// extension and compares it exactly.
constexpr MajorFormat kFormats[] = {
    {".wav", SF_FORMAT_WAV, 0},     {".wave", SF_FORMAT_WAV, 0},    {".flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24},
    {".aif", SF_FORMAT_AIFF, 0},    {".aiff", SF_FORMAT_AIFF, 0},   {".aifc", SF_FORMAT_AIFF, 0},
    {".au", SF_FORMAT_AU, 0},       {".snd", SF_FORMAT_AU, 0},      {".caf", SF_FORMAT_CAF, 0},
    {".w64", SF_FORMAT_W64, 0},     {".rf64", SF_FORMAT_RF64, 0},   {".ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {".oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS}, {".opus", SF_FORMAT_OGG, SF_FORMAT_OPUS},
    {".mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III},
};

// Asks libsndfile about the whole combination without opening a file, so OutputFormatFor can try
// candidates in turn.
bool Valid(int format, int channels, int sampleRate) {
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    return sf_format_check(&info) != 0;
}

// The temporary file being written, for the interrupt handler: an
// interrupted render removes it instead of leaving it beside the output.
char gTemporary[4096];
volatile sig_atomic_t gHaveTemporary = 0;

// Runs in signal context, where only async-signal-safe calls such as unlink and _exit are allowed.
// The status follows the shell's convention: SIGINT, signal 2, gives 130.
extern "C" void RemoveTemporaryAndExit(int sig) {
    if (gHaveTemporary != 0) ::unlink(gTemporary);
    ::_exit(128 + sig);
}

void TrackTemporary(const std::string& path) {
    if (path.size() >= sizeof gTemporary) return;
    // Lowered while the name is copied, so that a signal in between does not act on half a path.
    gHaveTemporary = 0;
    std::memcpy(gTemporary, path.c_str(), path.size() + 1);
    gHaveTemporary = 1;
    struct sigaction sa{};
    sa.sa_handler = RemoveTemporaryAndExit;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

// The handlers stay installed; with the flag down they just end the process.
void ForgetTemporary() { gHaveTemporary = 0; }

}  // namespace

SoundReader::SoundReader(const std::string& path, size_t maxFrames) : path_(path) {
    // These checks come before sf_open so that a missing or unreadable file is reported with the
    // system's own reason.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        throw Failure(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    }
    if (S_ISDIR(st.st_mode)) throw Failure(fmt::format("cannot read {}: it is a directory", path));
    if (::access(path.c_str(), R_OK) != 0) {
        throw Failure(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
    }
    // libsndfile expects the format field to be zero when it opens a file for reading, and fills
    // in the rest.
    SF_INFO sf{};
    file_ = sf_open(path.c_str(), SFM_READ, &sf);
    if (file_ == nullptr) {
        throw Failure(fmt::format("cannot read {}: unsupported or damaged audio file ({})", path,
                                  sf_strerror(nullptr)));
    }
    info_ = SoundInfo{sf.format, sf.channels, sf.samplerate, static_cast<int64_t>(sf.frames)};
    if (sf.channels < 1 || sf.channels > 2) {
        // The destructor does not run for a constructor that throws, so the file is closed here.
        sf_close(file_);
        file_ = nullptr;
        throw Failure(fmt::format("{} has {} channels; only mono and stereo files can be rendered", path,
                                  sf.channels));
    }
    // maxFrames must be at least 1; with an empty buffer Read would ask for no frames and take
    // that for the end of the file.
    scratch_.assign(maxFrames * static_cast<size_t>(sf.channels), 0.0f);
}

SoundReader::~SoundReader() {
    if (file_ != nullptr) sf_close(file_);
}

// Reads in pieces of at most the scratch size: 1000 frames through a buffer of 512 take 512 and
// then 488. A result below n means the file has ended, and the rest of both buffers is left
// untouched.
size_t SoundReader::Read(float* left, float* right, size_t n) {
    const size_t channels = static_cast<size_t>(info_.channels);
    size_t done = 0;
    while (done < n) {
        const size_t want = std::min(n - done, scratch_.size() / channels);
        const sf_count_t got = sf_readf_float(file_, scratch_.data(), static_cast<sf_count_t>(want));
        if (got <= 0) {
            // No frames can mean the end or an error; only the library's error state tells them
            // apart.
            if (sf_error(file_) != SF_ERR_NO_ERROR) {
                throw Failure(fmt::format("cannot read {}: {}", path_, sf_strerror(file_)));
            }
            break;
        }
        const size_t g = static_cast<size_t>(got);
        if (channels == 1) {
            std::copy_n(scratch_.data(), g, left + done);
            std::copy_n(scratch_.data(), g, right + done);
        } else {
            for (size_t i = 0; i < g; ++i) {
                left[done + i] = scratch_[2 * i];
                right[done + i] = scratch_[2 * i + 1];
            }
        }
        done += g;
    }
    return done;
}

int OutputFormatFor(const std::string& path, std::optional<int> inputFormat, int channels, int sampleRate) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    const MajorFormat* major = nullptr;
    for (const auto& f : kFormats) {
        if (ext == f.extension) major = &f;
    }
    if (major == nullptr) {
        throw Failure(fmt::format("cannot write {}: unsupported output format \"{}\" (use .wav, .flac, .aiff, "
                                  ".au, .caf, .w64, .rf64, .ogg, .opus or .mp3)",
                                  path, ext));
    }
    if (inputFormat) {
        // Keeps the input's sample encoding in the new container: a 16-bit WAV becomes a 16-bit
        // FLAC. FLAC cannot hold float samples, so a float WAV falls through to the 24-bit
        // default.
        const int keep = major->major | (*inputFormat & SF_FORMAT_SUBMASK);
        if (Valid(keep, channels, sampleRate)) return keep;
    }
    if (major->defaultSubtype != 0) {
        const int f = major->major | major->defaultSubtype;
        if (Valid(f, channels, sampleRate)) return f;
    }
    // Reached when neither the input's encoding nor a default fits; the first valid one wins, from
    // most to least precise.
    for (int subtype : {SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16}) {
        if (Valid(major->major | subtype, channels, sampleRate)) return major->major | subtype;
    }
    throw Failure(fmt::format("cannot write {}: the format cannot hold {} channel(s) at {} Hz", path, channels,
                              sampleRate));
}

SoundWriter::SoundWriter(const std::string& path, int format, int channels, int sampleRate, size_t maxFrames)
    : path_(path), channels_(channels) {
    const std::filesystem::path p(path);
    // Kept in the output's own folder so that the final rename stays within one file system. The
    // process id separates parallel runs: out.wav in process 1234 gives .out.wav.partial-1234.
    temporary_ = (p.parent_path() / fmt::format(".{}.partial-{}", p.filename().string(), ::getpid())).string();
    SF_INFO sf{};
    sf.format = format;
    sf.channels = channels;
    sf.samplerate = sampleRate;
    file_ = sf_open(temporary_.c_str(), SFM_WRITE, &sf);
    if (file_ == nullptr) {
        const std::string why = sf_strerror(nullptr);
        // Removes what a failed open may have left, since no destructor will run after this throw.
        std::remove(temporary_.c_str());
        throw Failure(fmt::format("cannot write {}: {}", path, why));
    }
    TrackTemporary(temporary_);
    // Integer formats: clip out-of-range samples instead of wrapping.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // maxFrames must be at least 1 here too, because Write advances by what fits into this buffer.
    scratch_.assign(maxFrames * static_cast<size_t>(channels), 0.0f);
}

SoundWriter::~SoundWriter() {
    // An open file here means that Commit was not reached, so the partial result is dropped.
    if (file_ != nullptr) {
        sf_close(file_);
        std::remove(temporary_.c_str());
        ForgetTemporary();
    }
}

void SoundWriter::Write(const float* left, const float* right, size_t n) {
    const size_t channels = static_cast<size_t>(channels_);
    size_t done = 0;
    while (done < n) {
        const size_t m = std::min(n - done, scratch_.size() / channels);
        if (channels == 1) {
            // The mean rather than the sum keeps the level: two equal channels at 0.8 give 0.8,
            // not 1.6.
            for (size_t i = 0; i < m; ++i) scratch_[i] = 0.5f * (left[done + i] + right[done + i]);
        } else {
            for (size_t i = 0; i < m; ++i) {
                scratch_[2 * i] = left[done + i];
                scratch_[2 * i + 1] = right[done + i];
            }
        }
        // A short write, as on a full disk, counts as failure; the exception then leads to the
        // destructor, which deletes the file.
        if (sf_writef_float(file_, scratch_.data(), static_cast<sf_count_t>(m)) != static_cast<sf_count_t>(m)) {
            throw Failure(fmt::format("cannot write {}: {}", path_, sf_strerror(file_)));
        }
        done += m;
    }
}

void SoundWriter::Commit() {
    if (file_ == nullptr) return;
    sf_write_sync(file_);
    // Closing can still write buffered data and the header, so its result decides whether the file
    // is complete.
    const int rc = sf_close(file_);
    // Cleared at once, so that neither the destructor nor a second Commit closes the handle again.
    file_ = nullptr;
    if (rc != 0) {
        std::remove(temporary_.c_str());
        ForgetTemporary();
        throw Failure(fmt::format("cannot write {}: {}", path_, sf_error_number(rc)));
    }
    // On POSIX systems rename replaces an existing output in one step, so the path shows either
    // the old file or the finished one.
    const int renamed = std::rename(temporary_.c_str(), path_.c_str());
    // Saved now because the remove below may overwrite errno.
    const int e = errno;
    if (renamed != 0) std::remove(temporary_.c_str());
    ForgetTemporary();
    if (renamed != 0) throw Failure(fmt::format("cannot write {}: {}", path_, std::strerror(e)));
}

}  // namespace transpona::render
