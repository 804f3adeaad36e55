/*
 * Tests how the caption font is found, read and shared. The search goes through a list of folders,
 * tries candidates in a fixed preference and skips what it cannot use, and the file reader under
 * it enforces a size cap. The fixture supplies two temporary folders and fonts that differ only in
 * their units per em, so that number in the result tells which file was chosen. The last test
 * checks that the finished font and the dial image are each built a single time, even when several
 * threads ask at once.
 */
#include "plugins/tonewarp/editor/caption_font.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "font_builder.h"
#include "plugins/tonewarp/editor/dial_atlas.h"
#include "plugins/tonewarp/editor/font_file.h"

namespace {

namespace fs = std::filesystem;
using namespace tonewarp::testing;

TEST(TonewarpCaptionFont, SearchesTheSystemFoldersThenTheHomeFolder) {
    const std::vector<std::string> system{"/System/Library/Fonts/Supplemental", "/System/Library/Fonts",
                                          "/Library/Fonts"};
    // A missing home folder and an empty one are treated alike: both give the system folders
    // alone, not a path built on an empty prefix.
    EXPECT_EQ(tonewarp::captionFontDirectories(nullptr), system);
    EXPECT_EQ(tonewarp::captionFontDirectories(""), system);
    std::vector<std::string> withHome = system;
    withHome.push_back("/Users/ada/Library/Fonts");
    EXPECT_EQ(tonewarp::captionFontDirectories("/Users/ada"), withHome);
}

class CaptionFontFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name go into the path, so tests running side by side do not
        // touch each other's files. Removing the folder first clears what an interrupted run with
        // the same name left behind.
        root = fs::temp_directory_path() / ("tonewarp-fonts-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "first");
        fs::create_directories(root / "second");
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete when the search opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::string> folders() const { return {(root / "first").string(), (root / "second").string()}; }

    // A usable Verdana-Bold that the tests can tell apart by its units per em.
    static std::vector<uint8_t> verdana(uint16_t unitsPerEm) {
        FontTables t = tablesOf(verdanaLookalike());
        // Units per em is the 16-bit field at byte 18 of the head table. It is patched before the
        // font is assembled, so the file is built around the changed table.
        putU16(t["head"], 18, unitsPerEm);
        return buildFont(t);
    }

    fs::path root;
};

TEST_F(CaptionFontFolders, TakesTheFirstVerdanaBoldByFolderThenName) {
    EXPECT_FALSE(tonewarp::findCaptionFont(folders()).has_value());

    write(root / "second" / "Verdana Bold.ttf", verdana(1000));
    // The folder order outranks the file name: 1200 from the first folder wins although the second
    // one holds the full name. Within one folder "Verdana Bold.ttf" then beats "verdanab.ttf", so
    // the next search returns 1400.
    write(root / "first" / "verdanab.ttf", verdana(1200));
    auto found = tonewarp::findCaptionFont(folders());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->UnitsPerEm(), 1200);
    EXPECT_EQ(found->PostScriptName(), "Verdana-Bold");

    write(root / "first" / "Verdana Bold.ttf", verdana(1400));
    EXPECT_EQ(tonewarp::findCaptionFont(folders())->UnitsPerEm(), 1400);
}

// Whatever sits under the font's name in the first folder, the search moves
// on to the good file in the second one, without crashing or blocking.
TEST_F(CaptionFontFolders, SkipsCandidatesThatAreNotTheFont) {
    const fs::path candidate = root / "first" / "Verdana Bold.ttf";
    const std::vector<uint8_t> good = verdana(1000);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const std::vector<Case> cases{
        {"a folder", [&] { fs::create_directory(candidate); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(candidate.c_str(), 0600), 0); }},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", candidate); }},
        {"a file over the size cap",
         [&] {
             // The file starts as a good font and is only lengthened to one byte over the limit,
             // so size is what sets it apart from an accepted one.
             write(candidate, good);
             fs::resize_file(candidate, tonewarp::kFontFileLimit + 1);
         }},
        {"a truncated font", [&] { write(candidate, std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)); }},
        {"a font with 0 units per em", [&] { write(candidate, verdana(0)); }},
        {"another font", [&] { write(candidate, buildFont(captionTables())); }},
        {"not a font", [&] { write(candidate, std::vector<uint8_t>(5000, 'x')); }},
    };
    write(root / "second" / "Verdana Bold.ttf", good);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case, whatever kind of entry it was. For a symbolic link this
        // removes the link and leaves its target alone.
        fs::remove_all(candidate);
        c.make();
        auto found = tonewarp::findCaptionFont(folders());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->UnitsPerEm(), 1000);
    }
}

TEST_F(CaptionFontFolders, ReadsOnlyRegularFilesWithinTheCap) {
    const fs::path file = root / "first" / "f.ttf";
    write(file, std::vector<uint8_t>(100, 7));
    auto whole = tonewarp::readFontFile(file.string(), 100);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->size(), 100u);
    // The cap is inclusive: 100 bytes are read with a cap of 100 and refused with 99.
    EXPECT_FALSE(tonewarp::readFontFile(file.string(), 99).ok());
    EXPECT_FALSE(tonewarp::readFontFile((root / "first").string()).ok());
    EXPECT_FALSE(tonewarp::readFontFile((root / "missing.ttf").string()).ok());
}

// Each test runs in a process of its own, so these are the first uses.
TEST(TonewarpCaptionFont, FontAndDialAreBuiltOnceForAllThreads) {
    struct Seen {
        const tonewarp::TrueTypeFont* font = nullptr;
        const tonewarp::RgbaImage* atlas = nullptr;
    };
    // Each thread writes only its own element and the results are read after the joins, so no lock
    // is needed. Equal addresses then prove that all four threads got the same objects.
    std::vector<Seen> seen(4);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = {&tonewarp::pitchCaptionFont(), &tonewarp::dialAtlas()}; });
    for (auto& t : threads) t.join();
    for (const Seen& s : seen) {
        EXPECT_EQ(s.font, seen[0].font);
        EXPECT_EQ(s.atlas, seen[0].atlas);
    }
    EXPECT_EQ(seen[0].atlas->width, 3640);
}

}  // namespace
