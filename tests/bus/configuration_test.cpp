/*
 * Checks how a bus configuration answers lookups, how activation spreads, and which sets of buses
 * the builder accepts. Lookups go by media type, direction and index, given as enums or as raw
 * integers, and yield an optional description that is a copy. Copies share one thing with the
 * configuration, the live activation flag, which is why a change can be seen through a description
 * taken earlier. Configurations come from the ready-made stereo functions, from the builder, which
 * validates before it builds, or from filling the bus list by hand, which skips both the
 * validation and the flag.
 */
#include "tessel/bus/configuration.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tessel/bus/builder.h"

namespace tessel::bus {
namespace {

// Plain integers instead of the enums, so that values outside the enums can be asked for as well.
struct Query {
    int32_t mediaType, direction, index;
    const char* name;  // nullptr: no bus
};

// Besides the two real buses, the rows try an index past the end, a negative index, event buses
// that a stereo setup lacks, and media types and directions that do not exist. All of these must
// give an empty result, not an error.
const Query kStereoQueries[] = {
    {0, 0, 0, "Stereo In"},
    {0, 1, 0, "Stereo Out"},
    {0, 1, 1, nullptr},
    {0, 0, -1, nullptr},
    {1, 0, 0, nullptr},
    {1, 1, 0, nullptr},
    {2, 0, 0, nullptr},
    {-1, 1, 0, nullptr},
    {0, 2, 0, nullptr},
};

TEST(Bus, StereoAndEffectStereoAnswerTheSameQueries) {
    for (const Configuration& config : {Stereo(), NewEffectStereo()}) {
        for (const Query& q : kStereoQueries) {
            auto info = config.GetBusInfo(q.mediaType, q.direction, q.index);
            SCOPED_TRACE(testing::Message() << q.mediaType << "," << q.direction << "," << q.index);
            if (q.name == nullptr) {
                EXPECT_FALSE(info.has_value());
                // There is no description to look into, and the checks below would dereference an
                // empty optional.
                continue;
            }
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->Name, q.name);
            EXPECT_EQ(int32_t(info->MediaType), q.mediaType);
            EXPECT_EQ(int32_t(info->Direction), q.direction);
            EXPECT_EQ(info->ChannelCount, 2);
            EXPECT_EQ(info->BusType, Type::Main);
            EXPECT_TRUE(info->IsActive);
            EXPECT_TRUE(info->DefaultActive());
        }
        EXPECT_TRUE(config.eventBuses.empty());
        EXPECT_EQ(config.GetBusCount(0, 0), 1);
        EXPECT_EQ(config.GetBusCount(0, 1), 1);
        EXPECT_EQ(config.GetBusCount(1, 1), 0);
        // An unknown media type counts as having no buses.
        EXPECT_EQ(config.GetBusCount(2, 0), 0);
    }
}

TEST(Bus, IndexCountsOnlyBusesOfTheSameDirection) {
    // Audio buses of both directions are mixed here in the order in A, out A, in B. Input index 1
    // must skip out A and land on in B, while output index 1 finds nothing. Being auxiliary does
    // not take in B out of the numbering or the count.
    Configuration config = Builder()
                               .AddAudioBus("in A", Direction::Input, 2)
                               .AddAudioBus("out A", Direction::Output, 2)
                               .AddAudioBus("in B", Direction::Input, 1, Type::Auxiliary)
                               .AddEventBus("notes in", Direction::Input, 16)
                               .AddEventBus("notes out", Direction::Output, 1)
                               .MustBuild();
    EXPECT_EQ(config.GetBusInfo(MediaType::Audio, Direction::Input, 1)->Name, "in B");
    EXPECT_EQ(config.GetBusInfo(MediaType::Audio, Direction::Output, 0)->Name, "out A");
    EXPECT_FALSE(config.GetBusInfo(MediaType::Audio, Direction::Output, 1).has_value());
    EXPECT_EQ(config.GetBusInfo(MediaType::Event, Direction::Input, 0)->Name, "notes in");
    EXPECT_EQ(config.GetBusInfo(MediaType::Event, Direction::Output, 0)->Name, "notes out");
    EXPECT_EQ(config.GetBusCount(0, 0), 2);
}

TEST(Bus, ActivationIsLiveAndLeavesTheDefault) {
    Configuration config = Stereo();
    // Taken before the change on purpose, to compare an old description with a fresh one.
    auto before = config.GetBusInfo(MediaType::Audio, Direction::Output, 0);
    ASSERT_TRUE(config.SetBusActive(MediaType::Audio, Direction::Output, 0, false).ok());

    auto after = config.GetBusInfo(MediaType::Audio, Direction::Output, 0);
    EXPECT_FALSE(after->IsActive);
    EXPECT_FALSE(after->Active());
    EXPECT_TRUE(after->DefaultActive());
    // A description taken earlier (as the audio side keeps) sees the change
    // through the shared flag, while its own copied field keeps its value.
    EXPECT_FALSE(before->Active());
    EXPECT_TRUE(before->IsActive);
    EXPECT_TRUE(config.GetBusInfo(MediaType::Audio, Direction::Input, 0)->IsActive) << "other bus untouched";

    // The same bus as above through the integer overload: 0 is audio, 1 is output. Switching back
    // on must work as well as switching off.
    ASSERT_TRUE(config.SetBusActive(0, 1, 0, true).ok());
    EXPECT_TRUE(config.GetBusInfo(0, 1, 0)->IsActive);
}

TEST(Bus, CopiesDoNotWriteBack) {
    Configuration config = Stereo();
    auto copy = config.GetBusInfo(0, 0, 0);
    copy->Name = "changed";
    copy->ChannelCount = 7;
    // Writes the copied field and not the shared flag, so the configuration must not notice.
    copy->IsActive = false;
    auto again = config.GetBusInfo(0, 0, 0);
    EXPECT_EQ(again->Name, "Stereo In");
    EXPECT_EQ(again->ChannelCount, 2);
    EXPECT_TRUE(again->IsActive);
}

TEST(Bus, ActivationWithoutSharedFlagUsesStoredField) {
    Configuration config;
    // Filled by hand and pushed straight into the list, so no shared flag is attached.
    // SetBusActive then has to write the stored field, and GetBusInfo has to report that field.
    Info bus;
    bus.Direction = Direction::Output;
    bus.ChannelCount = 2;
    bus.Name = "plain";
    bus.IsActive = true;
    config.audioBuses.push_back(bus);
    ASSERT_TRUE(config.SetBusActive(0, 1, 0, false).ok());
    EXPECT_FALSE(config.audioBuses[0].IsActive);
    EXPECT_FALSE(config.GetBusInfo(0, 1, 0)->IsActive);
}

TEST(Bus, StereoBusesHaveTheirOwnFlags) {
    Configuration a = Stereo();
    // A second call must make new flags. If Stereo() handed out one common flag, switching off the
    // input of a would also silence the input of b, and one flag per configuration would take the
    // output of a with it.
    Configuration b = Stereo();
    ASSERT_TRUE(a.SetBusActive(0, 0, 0, false).ok());
    EXPECT_TRUE(a.GetBusInfo(0, 1, 0)->IsActive);
    EXPECT_TRUE(b.GetBusInfo(0, 0, 0)->IsActive);
}

// Every message the bus configuration gives.
TEST(Bus, Messages) {
    // The sentinel is the error kind that callers test for with is(); the message is the full
    // text, so both are pinned.
    struct Case {
        const char* what;
        Status status;
        const Error* sentinel;
        const char* message;
    };
    Configuration stereo = Stereo();
    // The statuses are computed while this array is filled, before the first check runs. The bus
    // name is quoted and escaped in messages, and a bad channel count names the offending bus,
    // Side, not the valid one before it. In the last case the input has 0 channels and there is no
    // output, yet just the two collected errors are reported, joined by a newline.
    const Case cases[] = {
        {"missing audio input 3", stereo.SetBusActive(0, 0, 3, true), &ErrBusNotFound,
         "bus not found: mediaType=0, direction=0, index=3"},
        {"odd numbers kept unchanged", stereo.SetBusActive(7, -2, -1, false), &ErrBusNotFound,
         "bus not found: mediaType=7, direction=-2, index=-1"},
        {"event bus absent", stereo.SetBusActive(1, 1, 0, true), &ErrBusNotFound,
         "bus not found: mediaType=1, direction=1, index=0"},
        {"only inputs", Builder().AddAudioBus("in", Direction::Input, 2).Validate(), &ErrNoMainOutputBus,
         "configuration must have at least one main output bus (audio or event)"},
        {"only an auxiliary output",
         Builder().AddAudioBus("side", Direction::Output, 2, Type::Auxiliary).Validate(), &ErrNoMainOutputBus,
         "configuration must have at least one main output bus (audio or event)"},
        {"empty builder", Builder().Validate(), &ErrNoMainOutputBus,
         "configuration must have at least one main output bus (audio or event)"},
        {"33 channels", Builder().AddAudioBus("Wide \"Out\"", Direction::Output, 33).Validate(),
         &ErrChannelCountTooHigh, "channel count exceeds maximum: 33 exceeds 32 for bus \"Wide \\\"Out\\\"\""},
        {"0 channels", Builder().AddAudioBus("Out", Direction::Output, 0).Validate(), &ErrInvalidChannelCount,
         "invalid channel count 0 for bus \"Out\""},
        {"negative channels on a later bus",
         Builder().AddAudioBus("Out", Direction::Output, 2).AddAudioBus("Side", Direction::Input, -4).Validate(),
         &ErrInvalidChannelCount, "invalid channel count -4 for bus \"Side\""},
        {"collected errors come first and are joined",
         Builder().AddError(Error("first")).AddError(ErrBusNotFound).AddAudioBus("in", Direction::Input, 0).Validate(),
         &ErrBusNotFound, "builder errors: first\nbus not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.status.ok());
        EXPECT_EQ(c.status.message(), c.message);
        // For the joined case this finds ErrBusNotFound although it is the second of the two
        // errors.
        EXPECT_TRUE(is(c.status, *c.sentinel));
    }
}

TEST(Bus, ValidConfigurations) {
    struct Case {
        const char* what;
        Builder builder;
    };
    // Both ends of the audio channel range, 1 and 32, are allowed. Event buses pass with 0 or 99
    // channels, and a main event output is enough without an audio one. std::move takes the
    // builder's contents before the temporary ends with its initializer.
    Case cases[] = {
        {"main event output, no audio output",
         std::move(Builder().AddAudioBus("in", Direction::Input, 2).AddEventBus("notes", Direction::Output, 0))},
        {"32 channels", std::move(Builder().AddAudioBus("wide", Direction::Output, 32))},
        {"1 channel", std::move(Builder().AddAudioBus("mono", Direction::Output, 1))},
        {"event channel counts are not checked",
         std::move(Builder().AddAudioBus("out", Direction::Output, 2).AddEventBus("e", Direction::Input, 99))},
    };
    for (Case& c : cases) {
        EXPECT_TRUE(c.builder.Validate().ok()) << c.what << ": " << c.builder.Validate().message();
        // Building follows validation on the same builder, so Validate must not use it up.
        EXPECT_TRUE(c.builder.TryBuild().ok()) << c.what;
    }
}

TEST(Bus, MustBuildThrowsOnInvalidConfiguration) {
    // The channel count is fine here; what makes it throw is the lack of a main output.
    EXPECT_THROW(Builder().AddAudioBus("in", Direction::Input, 2).MustBuild(), std::logic_error);
    // TryBuild reports the same kind of failure as a value: 40 channels exceed the limit of 32,
    // and the sentinel can still be recognised in the result's error.
    Result<Configuration> r = Builder().AddAudioBus("x", Direction::Output, 40).TryBuild();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is(r.error(), ErrChannelCountTooHigh));
}

}  // namespace
}  // namespace tessel::bus
