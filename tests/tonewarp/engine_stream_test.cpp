/*
 * Opens engine streams by path or through TESSEL_PITCH_LIBRARY and checks what reaches the engine
 * library, what is refused before it, and when the library is unloaded. The fake builds keep call
 * counters in their own static data, so a test can ask the loaded library what a stream passed on,
 * but only while some stream holds it loaded. Loading belongs to the whole process, so a stream
 * that outlived its test would upset later checks that nothing is loaded.
 */
#include "plugins/tonewarp/engine_stream.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine_variable.h"
#include "plugins/tonewarp/bundle_data.h"

namespace {

using tonewarp::Open;
using tonewarp::openStream;
using tonewarptest::ScopedEngineVariable;

// Reads a fake engine's records while a stream holds it loaded.
int32_t fakeCounter(const char* library, const char* name) {
    // RTLD_NOLOAD yields a handle only for a library already in the process, so asking never loads
    // it. A hit still adds a reference, which dlclose gives back; without that the library would
    // stay loaded after its last stream closed.
    void* h = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return -1;
    auto fn = reinterpret_cast<int32_t (*)()>(dlsym(h, name));
    const int32_t v = fn != nullptr ? fn() : -1;
    dlclose(h);
    return v;
}

bool isLoaded(const char* library) {
    void* h = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}

// Rates such as 7999 sit just outside the accepted range. /tmp is absolute and exists, so it
// passes the path check and fails in the loader. The last three rows load but fail later: on the
// version, on a missing symbol, and on a null stream from the create call.
TEST(TonewarpEngineOpen, MessagesOfEachFailure) {
    const std::string missing = "/nonexistent/libtessel-pitch141.so";
    struct Case {
        std::string path;
        uint32_t rate, channels, block;
        std::string message;
    } cases[] = {
        {"", 44100, 2, 512, "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path"},
        {"engine/libtessel-pitch141.so", 44100, 2, 512,
         "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path"},
        {ENGINE_PATH, 7999, 2, 512, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {ENGINE_PATH, 192001, 2, 512, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {ENGINE_PATH, 44100, 0, 512, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {ENGINE_PATH, 44100, 3, 512, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {ENGINE_PATH, 44100, 2, 0, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {ENGINE_PATH, 44100, 2, 16385, "Pitch engine 1.4.1: unsupported rate, channel count, or block size"},
        {missing, 44100, 2, 512, "Pitch engine 1.4.1: cannot load " + missing},
        {"/tmp", 44100, 2, 512, "Pitch engine 1.4.1: cannot load /tmp"},
        {FAKE_BAD_VERSION, 44100, 2, 512, std::string("Pitch engine 1.4.1: incompatible streaming ABI in ") + FAKE_BAD_VERSION},
        {FAKE_NO_GET_SETTING, 44100, 2, 512,
         std::string("Pitch engine 1.4.1: incompatible streaming ABI in ") + FAKE_NO_GET_SETTING},
        {FAKE_CREATE_FAILS, 44100, 2, 512, "Pitch engine 1.4.1: initialization failed"},
    };
    for (const Case& c : cases) {
        auto s = Open(c.path, c.rate, c.channels, c.block);
        ASSERT_FALSE(s.ok()) << c.path;
        EXPECT_EQ(s.error().message(), c.message);
    }
}

TEST(TonewarpEngineOpen, FailuresLeaveNothingLoaded) {
    for (const char* lib : {FAKE_BAD_VERSION, FAKE_NO_GET_SETTING, FAKE_CREATE_FAILS}) {
        // The result is a temporary, destroyed at the end of this statement, so only a handle
        // leaked by the failed open could keep the library loaded on the next line.
        ASSERT_FALSE(Open(lib, 44100, 2, 512).ok());
        EXPECT_FALSE(isLoaded(lib)) << lib;
    }
    // Refused arguments never reach the loader.
    for (auto [rate, channels, block] : {std::tuple{7999u, 2u, 512u}, std::tuple{44100u, 3u, 512u}, std::tuple{44100u, 2u, 16385u}}) {
        ASSERT_FALSE(Open(FAKE_OK, rate, channels, block).ok());
        EXPECT_FALSE(isLoaded(FAKE_OK));
    }
}

TEST(TonewarpEngineOpen, PassesItsArgumentsAndRecordsRealtimeSupport) {
    auto s = Open(FAKE_OK, 96000, 1, 333);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_EQ(fakeCounter(FAKE_OK, "fake_last_rate"), 96000);
    EXPECT_EQ(fakeCounter(FAKE_OK, "fake_last_channels"), 1);
    EXPECT_EQ(fakeCounter(FAKE_OK, "fake_last_frames"), 333);
    EXPECT_EQ(s.value()->RealtimeSettings(), 1);

    // This build lacks the real-time export. That symbol is optional: the open succeeds and the
    // stream reports 0, whereas a missing get-setting symbol fails the open.
    auto plain = Open(FAKE_NO_REALTIME, 44100, 2, 512);
    ASSERT_TRUE(plain.ok()) << plain.error().message();
    EXPECT_EQ(plain.value()->RealtimeSettings(), 0);
}

TEST(TonewarpEngineStream, SetPitchChecksTheRatioBeforeTheEngine) {
    auto s = Open(FAKE_OK, 44100, 2, 512);
    ASSERT_TRUE(s.ok());
    auto& stream = *s.value();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float ratio;
        bool ok;
    } cases[] = {{0.4999f, false}, {nan, false}, {2.0001f, false}, {0.0f, false}, {0.5f, true}, {1.0f, true}, {2.0f, true}};
    // The baseline is read after Open, so ratios sent while opening would not count. From here the
    // count may rise only for 0.5 to 2.0, both ends included.
    int32_t calls = fakeCounter(FAKE_OK, "fake_pitches");
    for (const Case& c : cases) {
        EXPECT_EQ(stream.SetPitch(c.ratio), c.ok) << c.ratio;
        if (c.ok) ++calls;
        EXPECT_EQ(fakeCounter(FAKE_OK, "fake_pitches"), calls) << c.ratio;
    }
}

TEST(TonewarpEngineStream, ProcessPrefixChecksBlocksAndCounts) {
    auto s = Open(FAKE_OK, 44100, 2, 512);
    ASSERT_TRUE(s.ok());
    auto& stream = *s.value();
    std::vector<float> block(2 * 513, 0.0f);
    struct Case {
        size_t floats;
        uint32_t frames;
        bool ok;
        // An empty block succeeds without reaching the engine, so ok alone does not tell whether a
        // call was made.
        bool callsEngine;
    } cases[] = {
        {7, 0, false, false}, {0, 0, true, false}, {2 * 513, 0, false, false}, {2 * 512, 512, true, true}, {2, 1, true, true},
    };
    for (const Case& c : cases) {
        // Read again for each row because Process at the end of the loop adds engine calls of its
        // own.
        const int32_t before = fakeCounter(FAKE_OK, "fake_processes");
        auto r = stream.ProcessPrefix(std::span<float>(block.data(), c.floats));
        EXPECT_EQ(r.ok, c.ok) << c.floats;
        EXPECT_EQ(r.frames, c.frames) << c.floats;
        EXPECT_EQ(fakeCounter(FAKE_OK, "fake_processes"), before + (c.callsEngine ? 1 : 0)) << c.floats;
        EXPECT_EQ(stream.Process(std::span<float>(block.data(), c.floats)), c.ok) << c.floats;
    }

    // Eight floats are 4 stereo frames, and this build claims 5. A count above the block size must
    // become a failure with 0 frames, or a caller would read past the block.
    auto over = Open(FAKE_OVERCOUNT, 44100, 2, 512);
    ASSERT_TRUE(over.ok());
    auto r = over.value()->ProcessPrefix(std::span<float>(block.data(), 8));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.frames, 0u);
}

TEST(TonewarpEngineStream, CloseReleasesTheEngineOnce) {
    auto s = Open(FAKE_OK, 44100, 2, 512);
    ASSERT_TRUE(s.ok());
    auto& stream = *s.value();
    const int32_t destroys = fakeCounter(FAKE_OK, "fake_destroys");
    // A second stream keeps the library loaded after the first closes.
    auto other = Open(FAKE_OK, 44100, 2, 512);
    ASSERT_TRUE(other.ok());
    stream.Close();
    EXPECT_EQ(fakeCounter(FAKE_OK, "fake_destroys"), destroys + 1);
    // A second Close must not hand the same stream to the engine again, so the count stays where
    // it was.
    stream.Close();
    EXPECT_EQ(fakeCounter(FAKE_OK, "fake_destroys"), destroys + 1);
    EXPECT_FALSE(stream.IsOpen());
    std::vector<float> block(8, 0.0f);
    auto r = stream.ProcessPrefix(block);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(stream.SetPitch(1.0f));
    other.value()->Close();
    // Both stream objects still exist here, so it is Close and not a destructor that drops the
    // last reference to the library.
    EXPECT_FALSE(isLoaded(FAKE_OK));
}

TEST(TonewarpEngineStream, RealEngineStartsEmptyAndKeepsTheInput) {
    auto s = Open(ENGINE_PATH, 44100, 2, 512);
    ASSERT_TRUE(s.ok()) << s.error().message();
    std::vector<float> block(1024);
    for (size_t i = 0; i < block.size(); ++i) block[i] = float(i) * 0.001f;
    // The copy shows whether the block was written to although 0 frames came back. Zero frames
    // with ok true is a normal start, not a failure.
    const std::vector<float> input = block;
    auto r = s.value()->ProcessPrefix(block);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.frames, 0u);
    EXPECT_EQ(block, input);
}

TEST(TonewarpOpenStream, FindsTheEngineThroughTheVariable) {
    ScopedEngineVariable var(ENGINE_PATH);
    auto s = openStream(48000, 256);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_TRUE(s.value()->SetPitch(1.5f));
    s.value()->Close();
}

TEST(TonewarpOpenStream, LookupFailuresBecomeOneMessage) {
    const std::string self = tonewarp::modulePath().value();
    // A relative path stops at the path check, so its message has no lookup detail. With the
    // variable cleared the bundle lookup runs and its whole error text is appended.
    struct Case {
        const char* variable;
        std::string message;
    } cases[] = {
        {"lib/libtessel-pitch141.so", "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path"},
        {nullptr,
         "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path: bundledata: file "
         "\"tonewarp/libtessel-pitch141.so\" not found: TESSEL_PITCH_LIBRARY is not set and the module " +
             self +
             " is not inside a .vst3 bundle, which would hold it at Contents/Resources/tonewarp/libtessel-pitch141.so: file "
             "does not exist"},
        {"", "Pitch engine 1.4.1: set TESSEL_PITCH_LIBRARY to the absolute external library path: bundledata: file "
             "\"tonewarp/libtessel-pitch141.so\" not found: TESSEL_PITCH_LIBRARY is not set and the module " +
                 self +
                 " is not inside a .vst3 bundle, which would hold it at Contents/Resources/tonewarp/libtessel-pitch141.so: "
                 "file does not exist"},
    };
    for (const Case& c : cases) {
        ScopedEngineVariable var(c.variable);
        auto s = openStream(44100, 512);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().message(), c.message);
    }
    ScopedEngineVariable unset(nullptr);
    auto s = openStream(44100, 512);
    ASSERT_FALSE(s.ok());
    // The added prefix must not hide the cause: a caller can still recognise a missing file by the
    // error's identity rather than its text.
    EXPECT_TRUE(tessel::is(s.error(), tonewarp::fileDoesNotExist()));
}

}  // namespace
