/*
 * Checks how a resource file is found next to a plug-in module, and the exact wording when it is
 * not. The path cleaning is tested on strings alone; the lookup runs against a small bundle tree
 * that the fixture builds in the temporary directory. Most lookups go through the fixture's
 * find(), which plays the case of an unset variable, while the others call fileBesideModule
 * directly to vary the variable or the module result. The last test asks for the real path of the
 * running module.
 */
#include "plugins/tonewarp/bundle_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using tonewarp::cleanPath;
using tonewarp::fileBesideModule;

// The shared start of the messages for the default name; each test appends its own reason,
// beginning with " and".
const std::string kPrefix = "bundledata: file \"tonewarp/lib.so\" not found: TESSEL_PITCH_LIBRARY is not set";

// Cleaning works on the text only, without touching the disk. In "a/../../b" the first ".."
// cancels "a" and the second has nothing left to cancel, so it stays and gives "../b"; after a
// leading "/" such a ".." is dropped instead. An empty path becomes ".".
TEST(TonewarpCleanPath, ResolvesElementsLexically) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "."},          {"a/b", "a/b"},   {"a//b/", "a/b"},   {"./a/./b", "a/b"},     {"a/../b", "b"},
        {"a/..", "."},      {"..", ".."},     {"../a", "../a"},   {"a/../../b", "../b"},  {"/", "/"},
        {"/..", "/"},       {"/a/../..", "/"}, {"/x//y/./z/..", "/x/y"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanPath(c.in), c.out) << c.in;
}

// Gives each test a fresh tree with one bundle, X.vst3, that holds a module and the resource
// tonewarp/lib.so. Tests add further folders below the same root, and TearDown removes them all.
class TonewarpBundleFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's tree;
        // what an earlier process with the same id left behind is removed first.
        root = fs::temp_directory_path() / ("tonewarp_bundle_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "X.vst3/Contents/x86_64-linux");
        fs::create_directories(root / "X.vst3/Contents/Resources/tonewarp");
        std::ofstream(root / "X.vst3/Contents/x86_64-linux/m.so") << "m";
        std::ofstream(root / "X.vst3/Contents/Resources/tonewarp/lib.so") << "lib";
    }
    void TearDown() override { fs::remove_all(root); }

    // The null stands for a variable that is not set, so the search has to go by the module path.
    tessel::Result<std::string> find(const std::string& modulePath, const std::string& name = "tonewarp/lib.so") {
        return fileBesideModule(nullptr, "TESSEL_PITCH_LIBRARY", name, tessel::Result<std::string>(modulePath));
    }

    fs::path root;
};

TEST_F(TonewarpBundleFile, VariableValueWinsUnchecked) {
    // The name climbs out of the resources and the module is an error, and either would fail the
    // lookup; success shows that the variable's value is taken before both are looked at. The
    // value comes back as given, still relative and without a check that the file exists.
    auto r = fileBesideModule("relative/engine.so", "TESSEL_PITCH_LIBRARY", "../escape", tessel::Error("no module"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), "relative/engine.so");
}

TEST_F(TonewarpBundleFile, FindsTheResourceBesideTheModule) {
    const std::string module = (root / "X.vst3/Contents/x86_64-linux/m.so").string();
    auto r = find(module);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // The module's folder and Resources are siblings below Contents, so the way leads from
    // x86_64-linux up to Contents and down again.
    EXPECT_EQ(r.value(), (root / "X.vst3/Contents/Resources/tonewarp/lib.so").string());
}

// The bundle's ending is in capitals and "contents" in small letters. The expected path keeps that
// spelling, which matters on a file system that tells the cases apart.
TEST_F(TonewarpBundleFile, FolderAndBundleNamesIgnoreCase) {
    fs::create_directories(root / "a.VST3/contents/MacOS");
    fs::create_directories(root / "a.VST3/contents/Resources/tonewarp");
    std::ofstream(root / "a.VST3/contents/Resources/tonewarp/lib.so") << "lib";
    auto r = find((root / "a.VST3/contents/MacOS/m").string());
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r.value(), (root / "a.VST3/contents/Resources/tonewarp/lib.so").string());
}

TEST_F(TonewarpBundleFile, MessagesOfEachFailure) {
    const std::string r = root.string();
    // Three obstacles for the table below: a folder named only ".vst3" with nothing before the
    // ending, a directory where a file is expected, and a link that points to itself, so that
    // following it fails with ELOOP.
    fs::create_directories(root / ".vst3/Contents/MacOS");
    fs::create_directories(root / "X.vst3/Contents/Resources/tonewarp/dir.so");
    fs::create_symlink("loop.so", root / "X.vst3/Contents/Resources/tonewarp/loop.so");
    const std::string module = r + "/X.vst3/Contents/x86_64-linux/m.so";
    const std::string resources = r + "/X.vst3/Contents/Resources";
    // Builds the message for a module outside a bundle, which quotes the module's whole path and
    // the place where the file would have been.
    auto notInBundle = [&](const std::string& m, const std::string& name = "tonewarp/lib.so") {
        return kPrefix + " and the module " + m + " is not inside a .vst3 bundle, which would hold it at Contents/Resources/" +
               name + ": file does not exist";
    };
    // The rows go from bad names to bad module places to bad files. A name must be a relative path
    // that stays below Resources: "tonewarp/../../x.so" cleans to "../x.so" and is refused. A
    // module counts as bundled only with a named .vst3 folder, then Contents, then one more folder
    // above it.
    struct Case {
        std::string module;
        std::string name;
        std::string message;
    } cases[] = {
        {module, "/abs/lib.so",
         "bundledata: file \"/abs/lib.so\" not found: TESSEL_PITCH_LIBRARY is not set and the name is not a path below "
         "Contents/Resources"},
        {module, "", "bundledata: file \"\" not found: TESSEL_PITCH_LIBRARY is not set and the name is not a path below Contents/Resources"},
        {module, "tonewarp/../../x.so",
         "bundledata: file \"tonewarp/../../x.so\" not found: TESSEL_PITCH_LIBRARY is not set and the name is not a path "
         "below Contents/Resources"},
        {r + "/.vst3/Contents/MacOS/m", "tonewarp/lib.so", notInBundle(r + "/.vst3/Contents/MacOS/m")},
        {r + "/X.vst3/Other/MacOS/m", "tonewarp/lib.so", notInBundle(r + "/X.vst3/Other/MacOS/m")},
        {r + "/X.vst/Contents/MacOS/m", "tonewarp/lib.so", notInBundle(r + "/X.vst/Contents/MacOS/m")},
        {"/m.so", "tonewarp/lib.so", notInBundle("/m.so")},
        {module, "tonewarp/none.so",
         "bundledata: file \"tonewarp/none.so\" not found: TESSEL_PITCH_LIBRARY is not set and the bundle does not hold " +
             resources + "/tonewarp/none.so: file does not exist"},
        {module, "tonewarp/dir.so",
         "bundledata: file \"tonewarp/dir.so\" not found: TESSEL_PITCH_LIBRARY is not set and " + resources +
             "/tonewarp/dir.so in the bundle is not a regular file"},
        {module, "tonewarp/loop.so",
         "bundledata: file \"tonewarp/loop.so\" not found: TESSEL_PITCH_LIBRARY is not set and the bundle path cannot be "
         "read: " + std::string(std::strerror(ELOOP))},
    };
    for (const Case& c : cases) {
        auto res = find(c.module, c.name);
        // A lookup that succeeds by mistake ends the whole test here, since there is no error to
        // read; a wrong message lets the remaining rows run.
        ASSERT_FALSE(res.ok()) << c.module << " " << c.name;
        EXPECT_EQ(res.error().message(), c.message);
    }
}

TEST_F(TonewarpBundleFile, MissingFileKeepsTheNotExistCause) {
    auto res = find((root / "X.vst3/Contents/x86_64-linux/m.so").string(), "tonewarp/none.so");
    ASSERT_FALSE(res.ok());
    // Beyond the text, the error must still carry its cause, so that a caller can tell a missing
    // file from other failures.
    EXPECT_TRUE(tessel::is(res.error(), tonewarp::fileDoesNotExist()));
}

TEST_F(TonewarpBundleFile, UnknownModuleWrapsTheLookupError) {
    const tessel::Error lookup("dladdr did not find the image of the running module");
    auto res = fileBesideModule(nullptr, "TESSEL_PITCH_LIBRARY", "tonewarp/lib.so", lookup);
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error().message(),
              kPrefix + " and the running module could not be located: dladdr did not find the image of the running module");
    // The original lookup error has to stay recognisable inside the new one, not only be quoted in
    // its text.
    EXPECT_TRUE(tessel::is(res.error(), lookup));
}

// An empty variable name changes the wording, as there is no variable to mention. The module "/m"
// lies in no bundle either, yet the message complains of the name alone.
TEST_F(TonewarpBundleFile, WithoutAVariableName) {
    auto res = fileBesideModule(nullptr, "", "/abs", tessel::Result<std::string>(std::string("/m")));
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error().message(),
              "bundledata: file \"/abs\" not found: no environment variable names it and the name is not a path below "
              "Contents/Resources");
}

TEST(TonewarpModulePath, IsThisExecutableAbsoluteAndStable) {
    auto first = tonewarp::modulePath();
    ASSERT_TRUE(first.ok()) << first.error().message();
    // The code under test is linked into this test program, so its module is the executable
    // itself; canonical() follows the /proc link to the real file.
    EXPECT_EQ(first.value(), fs::canonical("/proc/self/exe").string());
    EXPECT_EQ(tonewarp::modulePath().value(), first.value());
}

}  // namespace
