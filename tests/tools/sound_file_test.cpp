/*
 * Writes small audio files, sends them through SoundReader and SoundWriter and reads the results
 * back with separate helpers. Audio travels as two channel buffers whatever the file holds: mono
 * is doubled on reading and averaged on writing. The output appears only once Commit is called, so
 * a writer destroyed earlier must leave nothing behind. Other tests cover the choice of output
 * format and the messages for files that cannot be used.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/tools/test_files.h"
#include "tools/render/failure.h"
#include "tools/render/sound_file.h"

namespace transpona::render {
namespace {

using render_test::Audio;
using render_test::Material;
using render_test::ReadAudio;
using render_test::ScratchDir;
using render_test::WriteAudio;

// Reads path through SoundReader in blocks and writes it through
// SoundWriter: the renderer's file path without a plug-in.
void Copy(const std::string& in, const std::string& out, size_t block) {
    SoundReader reader(in, block);
    // The input's format is offered as a preference, and the extension of the output decides the
    // container.
    const int format = OutputFormatFor(out, reader.info().format, reader.info().channels, reader.info().sampleRate);
    SoundWriter writer(out, format, reader.info().channels, reader.info().sampleRate, block);
    // Two buffers are needed for mono files as well, because the reader fills both sides.
    std::vector<float> l(block), r(block);
    for (;;) {
        const size_t n = reader.Read(l.data(), r.data(), block);
        // Zero frames marks the end of the file; a short block before it is normal and is written
        // with its real length n.
        if (n == 0) break;
        writer.Write(l.data(), r.data(), n);
    }
    // Without this call the output would be discarded when the writer goes out of scope.
    writer.Commit();
}

// 5000 frames in blocks of 333 make 15 full blocks and a last one of 5 frames, so the short final
// read is covered too. Mono survives exactly because the mean of two equal channels is the same
// value.
TEST(RenderSoundFile, RoundTripKeepsFormatChannelsRateAndSamples) {
    struct Case {
        const char* name;
        int format;
        int channels;
        int rate;
        float tolerance;
    };
    const Case cases[] = {
        {"a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 0.0f},
        {"b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 0.0f},
        {"c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000, 0.0f},
        {"d.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 22050, 0.0f},
        {"e.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2, 44100, 0.0f},
        {"f.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 1, 8000, 0.0f},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Audio src = Material(c.channels, c.rate, 5000, c.format);
        const std::string in = dir / (std::string("in-") + c.name);
        const std::string out = dir / (std::string("out-") + c.name);
        ASSERT_TRUE(WriteAudio(in, src));
        const Audio stored = ReadAudio(in);  // quantised as the format stores it
        Copy(in, out, 333);
        const Audio got = ReadAudio(out);
        EXPECT_EQ(got.format, c.format);
        EXPECT_EQ(got.channels, c.channels);
        EXPECT_EQ(got.rate, c.rate);
        ASSERT_EQ(got.samples.size(), stored.samples.size());
        // The tolerance is 0 in each case, so the copy must match what the input file really
        // stored, not the unrounded source.
        for (size_t i = 0; i < got.samples.size(); ++i) ASSERT_NEAR(got.samples[i], stored.samples[i], c.tolerance) << i;
    }
}

TEST(RenderSoundFile, MonoIsReadIntoBothChannelsAndWrittenAsTheirMean) {
    ScratchDir dir;
    const Audio src = Material(1, 48000, 100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_TRUE(WriteAudio(dir / "m.wav", src));
    SoundReader reader(dir / "m.wav", 64);
    std::vector<float> l(64), r(64);
    // 100 frames read 64 at a time come as 64, then 36, then 0.
    ASSERT_EQ(reader.Read(l.data(), r.data(), 64), 64u);
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_EQ(l[i], src.samples[i]);
        EXPECT_EQ(r[i], src.samples[i]);
    }
    EXPECT_EQ(reader.Read(l.data(), r.data(), 64), 36u);
    EXPECT_EQ(reader.Read(l.data(), r.data(), 64), 0u);

    SoundWriter writer(dir / "mean.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 16);
    const float a[3] = {1.0f, 0.5f, -0.25f};
    const float b[3] = {0.0f, 0.5f, 0.25f};
    writer.Write(a, b, 3);
    writer.Commit();
    const Audio got = ReadAudio(dir / "mean.wav");
    // The means are (1 + 0) / 2 = 0.5, (0.5 + 0.5) / 2 = 0.5 and (-0.25 + 0.25) / 2 = 0.
    EXPECT_EQ(got.samples, (std::vector<float>{0.5f, 0.5f, 0.0f}));
}

TEST(RenderSoundFile, OutputFormatFollowsExtensionAndKeepsTheInputSubtypeWhereAllowed) {
    struct Case {
        const char* path;
        // Empty when there is no input file to take a subtype from.
        std::optional<int> input;
        int channels;
        int expected;
    };
    // The extension is matched without regard to case, and only in the file name, so the dot in
    // "dir.d" is ignored. FLAC has no float samples, so float input becomes 24 bit. Ogg ends up as
    // Vorbis even for 16 bit input, and float is the choice for WAV and AIFF without an input.
    const Case cases[] = {
        {"x.wav", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"x.WAV", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"x.flac", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {"x.flac", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"x.aif", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT /* AIFF cannot hold Vorbis */},
        {"x.aiff", std::nullopt, 2, SF_FORMAT_AIFF | SF_FORMAT_FLOAT},
        {"x.wav", std::nullopt, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"x.ogg", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"dir.d/x.caf", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, SF_FORMAT_CAF | SF_FORMAT_PCM_24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OutputFormatFor(c.path, c.input, c.channels, 48000), c.expected);
    }
}

TEST(RenderSoundFile, UnusableFilesAreRefusedWithOneLine) {
    ScratchDir dir;
    {
        std::FILE* f = std::fopen((dir / "text.wav").c_str(), "w");
        std::fputs("this is not audio\n", f);
        std::fclose(f);
    }
    // Three channels make a valid file that libsndfile can open, so the refusal must come from the
    // renderer's own check.
    ASSERT_TRUE(WriteAudio(dir / "three.wav", Material(3, 48000, 10, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
    struct Case {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {dir / "missing.wav", "cannot read " + (dir / "missing.wav") + ": No such file or directory"},
        {dir.path().string(), "cannot read " + dir.path().string() + ": it is a directory"},
        {dir / "text.wav", "cannot read " + (dir / "text.wav") + ": unsupported or damaged audio file"},
        {dir / "three.wav", (dir / "three.wav") + " has 3 channels; only mono and stereo files can be rendered"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SoundReader r(c.path, 16);
            ADD_FAILURE() << "opened";
        } catch (const Failure& e) {
            // Only the beginning is compared, which leaves room for further detail after the
            // expected text.
            EXPECT_EQ(std::string(e.what()).substr(0, c.expected.size()), c.expected);
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
    // With an unknown extension or none there is no container to choose, and that is an error
    // rather than a default.
    EXPECT_THROW(OutputFormatFor("x.xyz", std::nullopt, 2, 48000), Failure);
    EXPECT_THROW(OutputFormatFor("noextension", std::nullopt, 2, 48000), Failure);
}

// The inner scope ends without Commit. The whole folder must then be empty, so a temporary file
// left next to the target would fail the test too.
TEST(RenderSoundFile, AbandonedWriterLeavesNoFileBehind) {
    ScratchDir dir;
    {
        SoundWriter w(dir / "never.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 16);
        const float z[4] = {};
        w.Write(z, z, 4);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RenderSoundFile, IntegerOutputClipsInsteadOfWrapping) {
    ScratchDir dir;
    SoundWriter w(dir / "clip.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 16);
    const float loud[2] = {1.7f, -1.9f};
    w.Write(loud, loud, 2);
    w.Commit();
    const Audio got = ReadAudio(dir / "clip.wav");
    // Two stereo frames are stored interleaved as 4 samples: 0 and 1 hold the first frame, 2 and 3
    // the second.
    ASSERT_EQ(got.samples.size(), 4u);
    // A wrapped 1.7 would come back as about -0.3 and a wrapped -1.9 as about 0.1, so the sign and
    // size show that the values were held at full scale.
    EXPECT_GT(got.samples[0], 0.99f);
    EXPECT_LT(got.samples[2], -0.99f);
}

}  // namespace
}  // namespace transpona::render
