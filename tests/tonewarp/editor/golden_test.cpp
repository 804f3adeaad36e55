#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "golden_cases.h"
#include "plugins/tonewarp/editor/editor_geometry.h"
#include "plugins/tonewarp/editor/png_decode.h"

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the editor presents on the memory platform, pixel for pixel. An
// image that differs is written next to the build's tests as raw RGBA, for
// a look; regenerate-editor-goldens rewrites the committed ones.
TEST(TonewarpEditorImage, MatchesTheGoldenImages) {
    const auto images = tonewarp::testing::renderGoldenImages();
    ASSERT_EQ(images.size(), 6u) << "the editor did not attach";
    for (const auto& image : images) {
        SCOPED_TRACE(image.file);
        auto golden = tonewarp::decodePNG(readFile(std::string(GOLDEN_DIR) + "/" + image.file));
        ASSERT_TRUE(golden.ok()) << golden.error().message();
        ASSERT_EQ(golden->width, tonewarp::pitchCocoaSize.Width);
        ASSERT_EQ(golden->height, tonewarp::pitchCocoaSize.Height);
        size_t differing = 0;
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            differing += !std::equal(&image.pixels[i], &image.pixels[i + 4], &golden->pixels[i]);
        EXPECT_EQ(differing, 0u) << "pixels differ";
        if (differing != 0) {
            std::filesystem::create_directories(ACTUAL_DIR);
            std::ofstream(std::string(ACTUAL_DIR) + "/" + image.file + ".rgba", std::ios::binary)
                .write(reinterpret_cast<const char*>(image.pixels.data()), std::streamsize(image.pixels.size()));
        }
    }
}

}  // namespace
