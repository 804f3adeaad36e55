/*
 * Drives the audio side of the plug-in bridge with made-up host blocks and checks what reaches the
 * processor, the parameter registry and the host's event list. A test typically builds a Rig,
 * starts it, fills a ProcessBlock with parameter changes and events, and calls process(). The
 * recording processor keeps one Piece per audio call, across blocks, so the way a block was split
 * at its parameter offsets can be read back afterwards. Further groups cover setup, bus mapping,
 * program selection, observer entries and error texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "tests/bridge/audio_rig.h"

namespace audiotest {
namespace {

using testhost::Direction;
using testhost::ProcessBlock;
namespace v = tessel::vst3;

// One parameter point for the host to deliver. The offset counts from the block start and may be
// negative or past the end, and the value may leave 0..1 or be NaN, because the tests feed such
// input on purpose.
struct Change {
    uint32_t id;
    int32_t offset;
    double value;
};

// Points are added in the order listed, without sorting, so a test can present them to the bridge
// out of time order.
void addChanges(ProcessBlock& block, const std::vector<Change>& changes) {
    for (const auto& c : changes) block.inputChanges().add(c.id, c.offset, c.value);
}

std::vector<int32_t> lengths(const std::vector<Piece>& pieces) {
    std::vector<int32_t> out;
    for (const auto& p : pieces) out.push_back(p.numSamples);
    return out;
}

// ---- Sample-accurate split ----

struct SplitCase {
    const char* name;
    std::vector<Change> changes;
    // Expected piece lengths. They add up to the 512-sample block: cuts at 100 and 300 give 100,
    // 200 and 212.
    std::vector<int32_t> pieces;
    std::vector<std::pair<double, double>> seen;  // gain, mix in each piece
    // The registry's gain once the block is over, which includes changes at or past the block end
    // that no piece has seen.
    double gainAfter;
};

class AudioSplit : public ::testing::TestWithParam<SplitCase> {};

// In these cases each distinct offset strictly between 0 and 512 starts a new piece, and its
// change is in force before that piece runs. Offsets of 0 or less apply ahead of the audio and
// offsets of 512 or more after it, so neither kind adds a cut.
TEST_P(AudioSplit, PiecesAndValuesAtEachPiece) {
    const SplitCase& tc = GetParam();
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    addChanges(block, tc.changes);
    ASSERT_TRUE(rig.process(block).ok());

    EXPECT_EQ(lengths(rig.proc->pieces()), tc.pieces);
    // Asserted rather than expected, because the loop below indexes the pieces by the size of the
    // expected list.
    ASSERT_EQ(rig.proc->pieces().size(), tc.seen.size());
    for (size_t i = 0; i < tc.seen.size(); ++i) {
        EXPECT_DOUBLE_EQ(rig.proc->pieces()[i].watched[0], tc.seen[i].first) << "piece " << i;
        EXPECT_DOUBLE_EQ(rig.proc->pieces()[i].watched[1], tc.seen[i].second) << "piece " << i;
    }
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kGain).first, tc.gainAfter);
    // The context shows the whole block again once the split is done.
    const auto* ctx = rig.audio.CurrentContext();
    // If the views were left on the last piece, the 100 and 300 split would show 212 here instead
    // of 512.
    EXPECT_EQ(ctx->NumSamples(), 512);
    ASSERT_EQ(ctx->Output.size(), 2u);
    EXPECT_EQ(ctx->Output[0].size(), 512u);
    EXPECT_EQ(ctx->Buses->OutputBuses[0].Channels.size(), 2u);
}

// Two points at offset 200 make a single cut, with 0.9 applied over 0.2. For the change at 512 the
// only piece still sees gain 0 while the registry ends at 0.4, so late changes are kept for what
// follows and not lost. An unknown ID moves no value but cuts the block all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioSplit,
    ::testing::Values(
        SplitCase{"changes_at_100_and_300", {{kGain, 100, 0.25}, {kGain, 300, 0.75}}, {100, 200, 212},
                  {{0, 0}, {0.25, 0}, {0.75, 0}}, 0.75},
        SplitCase{"two_changes_at_0_applied_together", {{kGain, 0, 0.3}, {kMix, 0, 0.6}}, {512}, {{0.3, 0.6}}, 0.3},
        SplitCase{"change_at_N_after_the_audio", {{kGain, 512, 0.4}}, {512}, {{0, 0}}, 0.4},
        SplitCase{"change_beyond_N_after_the_audio", {{kGain, 9000, 0.4}}, {512}, {{0, 0}}, 0.4},
        SplitCase{"negative_offset_before_the_audio", {{kGain, -5, 0.4}}, {512}, {{0.4, 0}}, 0.4},
        SplitCase{"same_offset_twice_last_wins", {{kGain, 200, 0.2}, {kGain, 200, 0.9}}, {200, 312},
                  {{0, 0}, {0.9, 0}}, 0.9},
        // Queues arrive gain first; the mix change at 100 still comes first.
        SplitCase{"sorted_across_queues", {{kGain, 300, 0.7}, {kMix, 100, 0.2}}, {100, 200, 212},
                  {{0, 0}, {0, 0.2}, {0.7, 0.2}}, 0.7},
        SplitCase{"one_sample_piece", {{kGain, 511, 0.5}}, {511, 1}, {{0, 0}, {0.5, 0}}, 0.5},
        SplitCase{"unregistered_id_still_splits", {{999, 256, 0.5}}, {256, 256}, {{0, 0}, {0, 0}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioSplitViews, EachPieceSeesItsOwnSamples) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    for (int32_t c = 0; c < 2; ++c) {
        auto out = block.samples(Direction::Output, 0, c);
        // The span has to reach beyond the 512 samples processed, because out[512] is read at the
        // end as a guard value; -1 differs from the 0.5 the processor writes.
        std::fill(out.begin(), out.end(), -1.0f);
    }
    addChanges(block, {{kGain, 100, 0.25}, {kGain, 300, 0.75}});
    ASSERT_TRUE(rig.process(block).ok());

    const float* base = block.samples(Direction::Output, 0, 0).data();
    const std::vector<int32_t> starts{0, 100, 300};
    ASSERT_EQ(rig.proc->pieces().size(), starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const Piece p = rig.proc->pieces()[i];
        // Comparing addresses shows that the processor writes straight into the host's buffer at
        // the piece's start, not into a copy.
        EXPECT_EQ(p.outputs.at(0).data, base + starts[i]);
        EXPECT_EQ(channelLengths(p.inputs), (std::vector<size_t>{size_t(p.numSamples), size_t(p.numSamples)}));
        EXPECT_EQ(p.inputBusChannels, std::vector<size_t>{2});
        EXPECT_EQ(p.outputBusChannels, std::vector<size_t>{2});
    }
    // The pieces wrote exactly the block: nothing past sample 512.
    auto out = block.samples(Direction::Output, 0, 1);
    EXPECT_EQ(std::count(out.begin(), out.begin() + 512, 0.5f), 512);
    EXPECT_EQ(out[512], -1.0f);
}

TEST(AudioSplitViews, ReportsEachAppliedChangeToTheObserver) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    // Listed out of order on purpose: the observer entries have to follow sample order across both
    // parameters. The point at 9000 lies past the block, yet it is still applied after the audio
    // and reported with its original offset.
    addChanges(block, {{kGain, 300, 0.75}, {kMix, 100, 0.25}, {kMix, 9000, 1.0}});
    ASSERT_TRUE(rig.process(block).ok());
    const auto seen = rig.proc->observed("IAudioProcessor.process.parameter");
    ASSERT_EQ(seen.size(), 3u);
    const std::vector<std::tuple<int64_t, int64_t, double>> want{{kMix, 100, 0.25}, {kGain, 300, 0.75}, {kMix, 9000, 1.0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].ints[0], std::get<0>(want[i]));
        EXPECT_EQ(seen[i].ints[1], std::get<1>(want[i]));
        EXPECT_EQ(seen[i].ints[2], 0);
        EXPECT_DOUBLE_EQ(seen[i].value, std::get<2>(want[i]));
    }
}

// ---- Input events ----

TEST(AudioEvents, EventReachesItsPieceRelativeToThePiece) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    addChanges(block, {{kGain, 100, 0.25}, {kGain, 300, 0.75}});
    // The cuts make the pieces [0, 100), [100, 300) and [300, 512). The note at 150 lands in the
    // second with offset 150 - 100 = 50. The one at 300 lies on a boundary and belongs to the
    // piece that starts there, so its offset is 0.
    block.inputEvents().noteOn(0, 60, 0.5f, 150);
    block.inputEvents().noteOn(0, 61, 0.5f, -1);   // never delivered
    block.inputEvents().noteOff(0, 62, 0.5f, 512);  // never delivered
    block.inputEvents().noteOff(0, 63, 0.5f, 300);  // first sample of the third piece
    ASSERT_TRUE(rig.process(block).ok());

    const auto& pieces = rig.proc->pieces();
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(pieces[0].events.empty());
    ASSERT_EQ(pieces[1].events.size(), 1u);
    EXPECT_EQ(pieces[1].events[0].Offset, 50);
    EXPECT_EQ(pieces[1].events[0].Data1, 60);
    ASSERT_EQ(pieces[2].events.size(), 1u);
    EXPECT_EQ(pieces[2].events[0].Offset, 0);
    EXPECT_EQ(pieces[2].events[0].Type, midi::EventType::NoteOff);
}

TEST(AudioEvents, ConvertsNotesAndSkipsTheRest) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(256);
    block.inputEvents().noteOn(0x105, 300, 1.0f, 20, 77);  // low 8 bits: channel 5, note 44
    // A readable event of a kind that is neither note-on nor note-off; it has to be passed over
    // without ending the scan, since the note-off after it is still expected.
    v::Event poly{};
    poly.type = v::kPolyPressureEvent;
    poly.sampleOffset = 5;
    block.inputEvents().add(poly);
    block.inputEvents().noteOff(2, 60, 0.0f, 10);
    block.inputEvents().noteOn(1, 64, 0.5f, 30);
    // Indices count the added events from 0, the poly pressure event included, so 3 is the note-on
    // at offset 30.
    block.inputEvents().failEventAt(3);  // the last one cannot be read
    ASSERT_TRUE(rig.process(block).ok());

    ASSERT_EQ(rig.proc->pieces().size(), 1u);
    const auto ev = rig.proc->pieces()[0].events;
    // Four events went in; the poly pressure event and the unreadable note are left out.
    ASSERT_EQ(ev.size(), 2u);
    // The queue orders by offset.
    EXPECT_EQ(ev[0].String(), "NoteOff{ch:2, note:60, vel:0, offset:10}");
    EXPECT_EQ(ev[1].String(), "NoteOn{ch:5, note:44, vel:127, offset:20}");
}

struct VelocityCase {
    float host;
    int midi;
};

class AudioVelocityIn : public ::testing::TestWithParam<VelocityCase> {};

// Host velocities are scaled by 127 and rounded, with the result held to 0..127: 0.003 * 127 =
// 0.381 becomes 0, 1.5 becomes 127 and -0.2 becomes 0. NaN has its own case because ordinary
// comparisons against the limits are false for it.
TEST_P(AudioVelocityIn, HostVelocityBecomesMidiVelocity) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(64);
    block.inputEvents().noteOn(0, 60, GetParam().host, 0);
    // Placed one sample later so that the queue, which orders by offset, returns the note-on first
    // and the indices below are certain.
    block.inputEvents().noteOff(0, 60, GetParam().host, 1);
    ASSERT_TRUE(rig.process(block).ok());
    const auto ev = rig.proc->pieces().at(0).events;
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].Data2, GetParam().midi);
    EXPECT_EQ(ev[1].Data2, GetParam().midi);
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioVelocityIn,
                         ::testing::Values(VelocityCase{0.5f, 64},  // 63.5 rounds away from zero
                                           VelocityCase{0.003f, 0}, VelocityCase{1.0f, 127}, VelocityCase{0.0f, 0},
                                           VelocityCase{100.0f / 127.0f, 100}, VelocityCase{1.5f, 127},
                                           VelocityCase{-0.2f, 0},
                                           VelocityCase{std::numeric_limits<float>::quiet_NaN(), 0}));

// ---- Output notes ----

TEST(AudioOutputNotes, ConvertedWithThePieceStart) {
    Rig<> rig(StereoWithNoteOutput());
    // Each entry pairs the index of a piece with a note to emit there, whose offset counts from
    // the start of that piece. The third piece starts at 300, so offset 10 has to reach the host
    // as 310, while 99 in the first piece stays 99. The entries are listed in reverse, but the
    // pieces run in time order and the note-off is sent first.
    rig.emit({{2, Note(midi::EventType::NoteOn, 10, 3, 60, 127)},
              {0, Note(midi::EventType::NoteOff, 99, 15, 127, 0)}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    addChanges(block, {{kGain, 100, 0.25}, {kGain, 300, 0.75}});
    ASSERT_TRUE(rig.process(block).ok());

    const auto sent = block.outputEvents().events();
    ASSERT_EQ(sent.size(), 2u);
    const v::Event& off = sent[0];
    EXPECT_EQ(off.type, v::kNoteOffEvent);
    EXPECT_EQ(off.sampleOffset, 99);
    EXPECT_EQ(off.noteOff.channel, 15);
    EXPECT_EQ(off.noteOff.pitch, 127);
    EXPECT_EQ(off.noteOff.velocity, 0.0f);
    // Notes from the processor carry no host note ID, and -1 is how VST3 marks that.
    EXPECT_EQ(off.noteOff.noteId, -1);
    EXPECT_EQ(off.noteOff.tuning, 0.0f);
    const v::Event& on = sent[1];
    EXPECT_EQ(on.type, v::kNoteOnEvent);
    EXPECT_EQ(on.busIndex, 0);
    EXPECT_EQ(on.sampleOffset, 310);
    EXPECT_EQ(on.ppqPosition, 0.0);
    EXPECT_EQ(on.flags, 0);
    EXPECT_EQ(on.noteOn.channel, 3);
    EXPECT_EQ(on.noteOn.pitch, 60);
    // Velocity is divided by 127 on the way out, so 127 becomes exactly 1 and the 0 of the
    // note-off stays 0.
    EXPECT_EQ(on.noteOn.velocity, 1.0f);
    EXPECT_EQ(on.noteOn.tuning, 0.0f);
    EXPECT_EQ(on.noteOn.length, 0);
    EXPECT_EQ(on.noteOn.noteId, -1);
    // The queue has to be empty after sending, or the same notes could go out again later.
    EXPECT_EQ(rig.audio.CurrentContext()->Events().outputQueue.Len(), 0u);
}

struct OutputFilterCase {
    const char* name;
    midi::Event event;
    // Whether the host's list is expected to receive the event.
    bool sent;
};

class AudioOutputFilter : public ::testing::TestWithParam<OutputFilterCase> {};

// The block is one piece of 100 samples, so valid offsets run from 0 to 99.
TEST_P(AudioOutputFilter, OnlyValidNotesInsideThePieceAreSent) {
    Rig<> rig(StereoWithNoteOutput());
    rig.emit({{0, GetParam().event}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(100);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.outputEvents().size(), GetParam().sent ? 1u : 0u);
    // Checked for both outcomes: a rejected event is removed from the queue too, so it cannot turn
    // up in a later block.
    EXPECT_EQ(rig.audio.CurrentContext()->Events().outputQueue.Len(), 0u);
}

// Each rejected case breaks one limit and keeps the other fields valid, so a failing case points
// at one check. The accepted case sits on the upper limit of offset, channel, note and velocity
// together.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioOutputFilter,
    ::testing::Values(OutputFilterCase{"valid_last_sample", Note(midi::EventType::NoteOn, 99, 15, 127, 127), true},
                      OutputFilterCase{"negative_offset", Note(midi::EventType::NoteOn, -1, 0, 60, 100), false},
                      OutputFilterCase{"offset_at_length", Note(midi::EventType::NoteOn, 100, 0, 60, 100), false},
                      OutputFilterCase{"note_above_127", Note(midi::EventType::NoteOff, 0, 0, 128, 0), false},
                      OutputFilterCase{"velocity_above_127", Note(midi::EventType::NoteOn, 0, 0, 60, 128), false},
                      OutputFilterCase{"channel_above_15", Note(midi::EventType::NoteOn, 0, 16, 60, 100), false},
                      OutputFilterCase{"control_change", Note(midi::EventType::ControlChange, 0, 0, 7, 100), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioOutputNotes, PieceLengthBoundsTheOffset) {
    Rig<> rig(StereoWithNoteOutput());
    // In the first piece [0, 100) an offset of 150 lies outside it.
    rig.emit({{0, Note(midi::EventType::NoteOn, 150, 0, 60, 100)}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    // An offset of 150 would fit the 512-sample block, so this tells a check against the piece's
    // 100 samples from one against the block length.
    addChanges(block, {{kGain, 100, 0.25}});
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.outputEvents().size(), 0u);
}

struct NoteRouteCase {
    const char* name;
    bool noteBus;
    // Has no effect when noteBus is false, since the plain stereo configuration is used then.
    bool active;
    bool hostList;
};

class AudioOutputRoute : public ::testing::TestWithParam<NoteRouteCase> {};

TEST_P(AudioOutputRoute, NothingSentWithoutAnActiveNoteBusAndAHostList) {
    const auto& tc = GetParam();
    Rig<> rig(tc.noteBus ? StereoWithNoteOutput(tc.active) : StereoBuses());
    rig.emit({{0, Note(midi::EventType::NoteOn, 0, 0, 60, 100)}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(64);
    // Only the pointer handed to the bridge is cleared; the block's own list object stays, so its
    // size can still be read below.
    if (!tc.hostList) block.data().outputEvents = nullptr;
    ASSERT_TRUE(rig.process(block).ok());
    // One note is emitted, so the expected count is 1 when all three conditions hold and 0
    // otherwise.
    EXPECT_EQ(block.outputEvents().size(), size_t(tc.noteBus && tc.active && tc.hostList));
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioOutputRoute,
                         ::testing::Values(NoteRouteCase{"active_bus", true, true, true},
                                           NoteRouteCase{"no_note_bus", false, false, true},
                                           NoteRouteCase{"inactive_bus", true, false, true},
                                           NoteRouteCase{"null_host_list", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioOutputNotes, AddEventFailureOrMissingSlotIsHarmless) {
    Rig<> rig(StereoWithNoteOutput());
    rig.emit({{0, Note(midi::EventType::NoteOn, 0, 0, 60, 100)}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(64);
    // The host refuses the event. The block still succeeds, and the count of 1 shows that the
    // bridge does not try the same note again.
    block.outputEvents().setAddEventResult(v::kResultFalse);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.outputEvents().addEventCalls(), 1);
    // Slot numbers count from the three FUnknown entries, followed by getEventCount and getEvent,
    // which puts addEvent at 5. With that entry gone the block must still succeed and the call
    // count must stay at 1.
    block.outputEvents().clearSlot(5);  // addEvent
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.outputEvents().addEventCalls(), 1);
    EXPECT_EQ(rig.audio.CurrentContext()->Events().outputQueue.Len(), 0u);
}

// ---- Transport ----

TEST(AudioTransport, EachPieceAdjustedFromTheBlockValues) {
    Rig<> rig;
    // The maximum block size is raised so that a 24000-sample block fits.
    rig.start(48000, 32768);
    ProcessBlock block(ProcessBlock::Config{{2}, {2}, 32768});
    block.setNumSamples(24000);
    block.setPlaying(120, 4.0, 96000);
    block.context().state |= v::kContTimeValid;
    block.context().continousTimeSamples = 1000;
    // At 120 beats per minute and 48000 Hz a quarter note lasts 24000 samples. The piece at 12000
    // is therefore at 96000 + 12000 = 108000 samples and 4.0 + 0.5 quarter notes, and the one at
    // 20000 is at 116000 and 4.0 + 20000 / 24000. Both are counted from the block's own values,
    // not from the piece before, so no rounding builds up.
    addChanges(block, {{kGain, 12000, 0.5}, {kGain, 20000, 0.6}});
    ASSERT_TRUE(rig.process(block).ok());
    // The second block has the same host position and no changes. Its single piece has to show
    // 96000 again, which proves that the adjustments made for the earlier pieces did not leak into
    // the next block.
    block.nextBlock();
    block.setNumSamples(24000);
    ASSERT_TRUE(rig.process(block).ok());

    const auto& p = rig.proc->pieces();
    ASSERT_EQ(p.size(), 4u);
    const std::vector<std::tuple<int64_t, int64_t, double>> want{
        {96000, 1000, 4.0}, {108000, 13000, 4.5}, {116000, 21000, 4.0 + 20000.0 / 24000.0}, {96000, 1000, 4.0}};
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(p[i].transport.ProjectTimeSamples, std::get<0>(want[i])) << i;
        EXPECT_EQ(p[i].transport.ContinuousTimeSamples, std::get<1>(want[i])) << i;
        EXPECT_DOUBLE_EQ(p[i].transport.ProjectTimeMusic, std::get<2>(want[i])) << i;
        EXPECT_EQ(p[i].transport.Tempo, 120.0);
        EXPECT_EQ(p[i].sampleRate, 48000.0);
    }
    // Once the split is done the context is back at the block's start position.
    EXPECT_EQ(rig.audio.CurrentContext()->Transport.ProjectTimeSamples, 96000);
}

// Positions at the end of the host's range stay there in later pieces.
TEST(AudioTransport, PositionsNearTheEndOfTheRangeDoNotOverflow) {
    Rig<> rig;
    rig.start(48000, 512);
    ProcessBlock block(ProcessBlock::Config{{2}, {2}, 512});
    block.setNumSamples(512);
    // Adding the piece start of 300 would pass the largest 64-bit value by 200, and signed
    // overflow is undefined in C++, so the sum has to stop at the maximum. The continuous time
    // starts at the maximum and has no room at all.
    block.setPlaying(120, 4.0, INT64_MAX - 100);
    block.context().state |= v::kContTimeValid;
    block.context().continousTimeSamples = INT64_MAX;
    addChanges(block, {{kGain, 300, 0.5}});
    ASSERT_TRUE(rig.process(block).ok());
    const auto& p = rig.proc->pieces();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].transport.ProjectTimeSamples, INT64_MAX);
    EXPECT_EQ(p[1].transport.ContinuousTimeSamples, INT64_MAX);
    EXPECT_EQ(rig.audio.CurrentContext()->Transport.ProjectTimeSamples, INT64_MAX - 100);
}

struct TransportCase {
    const char* name;
    // The host's state flags, which decide which of the positions may move.
    uint32_t state;
    double tempo;
    int64_t samples;  // expected ProjectTimeSamples of the piece at 12000
    double music;     // expected ProjectTimeMusic
};

class AudioTransportAdjust : public ::testing::TestWithParam<TransportCase> {};

// The piece under test starts at 12000 of 24000 samples. The sample position needs only the
// playing flag to advance. The musical position also needs its own valid flag and a valid tempo
// above zero, and then moves by 12000 / 48000 * 120 / 60 = 0.5.
TEST_P(AudioTransportAdjust, SecondPiece) {
    const auto& tc = GetParam();
    Rig<> rig;
    rig.start(48000, 32768);
    ProcessBlock block(ProcessBlock::Config{{2}, {2}, 32768});
    block.setNumSamples(24000);
    block.context().state = tc.state;
    block.context().tempo = tc.tempo;
    block.context().projectTimeMusic = 4.0;
    block.context().projectTimeSamples = 96000;
    addChanges(block, {{kGain, 12000, 0.5}});
    ASSERT_TRUE(rig.process(block).ok());
    ASSERT_EQ(rig.proc->pieces().size(), 2u);
    EXPECT_EQ(rig.proc->pieces()[1].transport.ProjectTimeSamples, tc.samples);
    EXPECT_DOUBLE_EQ(rig.proc->pieces()[1].transport.ProjectTimeMusic, tc.music);
}

// The flags that must all be set for the musical position to advance within a block.
constexpr uint32_t kAllTime = v::kPlaying | v::kTempoValid | v::kProjectTimeMusicValid;

// Each case after the first removes one condition. Without tempo the sample position still reaches
// 108000 while the musical one stays at 4.0; when stopped, neither moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioTransportAdjust,
    ::testing::Values(TransportCase{"playing", kAllTime, 120, 108000, 4.5},
                      TransportCase{"stopped", v::kTempoValid | v::kProjectTimeMusicValid, 120, 96000, 4.0},
                      TransportCase{"no_tempo", v::kPlaying | v::kProjectTimeMusicValid, 120, 108000, 4.0},
                      TransportCase{"zero_tempo", kAllTime, 0, 108000, 4.0},
                      // Without a valid musical time the field stays 0.
                      TransportCase{"no_musical_time", v::kPlaying | v::kTempoValid, 120, 108000, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioTransport, CopiesOnlyTheValidFields) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(64);
    v::ProcessContext& pc = block.context();
    // All the values differ and none is zero, so a field copied without its valid flag, or into
    // the wrong place, shows up in the checks below.
    pc.tempo = 90;
    pc.timeSigNumerator = 7;
    pc.timeSigDenominator = 8;
    pc.projectTimeMusic = 3;
    pc.barPositionMusic = 2;
    pc.cycleStartMusic = 1;
    pc.cycleEndMusic = 5;
    pc.projectTimeSamples = 1234;
    pc.continousTimeSamples = 4321;
    pc.samplesToNextClock = 17;

    // With no flag set the same numbers are still in the context, but they count as invalid.
    pc.state = 0;
    ASSERT_TRUE(rig.process(block).ok());
    pc.state = v::kPlaying | v::kRecording | v::kCycleActive | v::kTempoValid | v::kTimeSigValid |
               v::kProjectTimeMusicValid | v::kBarPositionValid | v::kCycleValid | v::kContTimeValid | v::kClockValid;
    ASSERT_TRUE(rig.process(block).ok());
    block.setNullContext();
    block.rewire();
    block.setNumSamples(64);
    ASSERT_TRUE(rig.process(block).ok());

    // Pieces pile up over the three calls: index 0 had no flags, index 1 had all of them, index 2
    // had no context.
    ASSERT_EQ(rig.proc->pieces().size(), 3u);
    const auto none = rig.proc->pieces()[0].transport;
    EXPECT_FALSE(none.IsPlaying || none.IsRecording || none.IsCycling || none.HasTempo || none.HasTimeSignature ||
                 none.HasMusicalTime || none.HasBarPosition || none.HasCycle || none.HasContinuousTime);
    EXPECT_EQ(none.Tempo, 0);
    EXPECT_EQ(none.TimeSigNumerator, 0);
    EXPECT_EQ(none.ProjectTimeMusic, 0);
    EXPECT_EQ(none.BarPositionMusic, 0);
    EXPECT_EQ(none.CycleEndMusic, 0);
    EXPECT_EQ(none.ContinuousTimeSamples, 0);
    EXPECT_EQ(none.SamplesToNextClock, 0);
    EXPECT_EQ(none.ProjectTimeSamples, 1234);  // always copied

    const auto all = rig.proc->pieces()[1].transport;
    EXPECT_TRUE(all.IsPlaying && all.IsRecording && all.IsCycling && all.HasTempo && all.HasTimeSignature &&
                all.HasMusicalTime && all.HasBarPosition && all.HasCycle && all.HasContinuousTime);
    EXPECT_EQ(all.Tempo, 90);
    EXPECT_EQ(all.TimeSigNumerator, 7);
    EXPECT_EQ(all.TimeSigDenominator, 8);
    EXPECT_EQ(all.ProjectTimeMusic, 3);
    EXPECT_EQ(all.BarPositionMusic, 2);
    EXPECT_EQ(all.CycleStartMusic, 1);
    EXPECT_EQ(all.CycleEndMusic, 5);
    EXPECT_EQ(all.ContinuousTimeSamples, 4321);
    EXPECT_EQ(all.SamplesToNextClock, 17);

    const auto nullContext = rig.proc->pieces()[2].transport;
    EXPECT_FALSE(nullContext.IsPlaying);
    // Both earlier blocks carried 1234, so a zero here means the transport is reset and not
    // carried over when the host gives no context.
    EXPECT_EQ(nullContext.ProjectTimeSamples, 0);
}

// ---- Parameter collection ----

TEST(AudioChanges, CoalescedAtTheCapacityLimit) {
    Rig<> rig;
    rig.start(48000, 128);  // the change array holds 128 points
    ProcessBlock block;
    block.setNumSamples(256);
    // Two points more than the array can hold. The points at 128 and 129 find it full and are
    // merged into a stored point of the same parameter, which gives a coalesced count of 2 and
    // leaves 129 with value 0.129 in the last place. The final value of the parameter therefore
    // survives the overflow.
    for (int32_t i = 0; i < 130; ++i) block.inputChanges().add(kGain, i, i / 1000.0);
    ASSERT_TRUE(rig.process(block).ok());

    const auto* ctx = rig.audio.CurrentContext();
    ASSERT_EQ(ctx->ChangeCapacity(), 128u);
    EXPECT_EQ(ctx->ChangeCount(), 128);
    EXPECT_EQ(ctx->CoalescedCount(), 2);
    EXPECT_EQ(ctx->DroppedCount(), 0);
    const auto last = ctx->ParameterChanges().back();
    EXPECT_EQ(last.SampleOffset, 129);
    EXPECT_DOUBLE_EQ(last.Value, 0.129);
    // The first piece already knows the count, so all changes are collected before any audio runs.
    EXPECT_EQ(rig.proc->pieces().front().coalescedCount, 2);
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kGain).first, 0.129);
}

TEST(AudioChanges, DroppedWhenNoStoredPointMatches) {
    Rig<> rig;
    rig.start(48000, 128);
    ProcessBlock block;
    block.setNumSamples(256);
    for (int32_t i = 0; i < 128; ++i) block.inputChanges().add(kGain, i, 0.25);
    // Gain has filled all 128 places, so no stored mix point exists that could take over these
    // values. Both are dropped and mix keeps its 0.0. The chained add() puts the second point into
    // the same queue.
    block.inputChanges().add(kMix, 5, 0.5).add(6, 0.75);
    ASSERT_TRUE(rig.process(block).ok());
    const auto* ctx = rig.audio.CurrentContext();
    EXPECT_EQ(ctx->CoalescedCount(), 0);
    EXPECT_EQ(ctx->DroppedCount(), 2);
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kMix).first, 0.0);

    // Counters start afresh in the next block.
    block.nextBlock();
    block.setNumSamples(256);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(ctx->ChangeCount(), 0);
    EXPECT_EQ(ctx->DroppedCount(), 0);
}

TEST(AudioChanges, UnreadablePointsAndNullQueuesAreSkipped) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    block.inputChanges().addNullQueue();
    // Index 0 is the point at 100, which becomes unreadable. The point at 200 in the same queue
    // still counts, so the block is cut once, into 200 and 312.
    block.inputChanges().add(kGain, 100, 0.25).add(200, 0.5).failPointAt(0);
    // Without getPoint this queue contributes nothing: there is no cut at 300 and mix stays at 0.
    block.inputChanges().add(kMix, 300, 0.75).clearSlot(5);  // no getPoint
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(lengths(rig.proc->pieces()), (std::vector<int32_t>{200, 312}));
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kGain).first, 0.5);
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kMix).first, 0.0);
}

TEST(AudioChanges, NullHostChangeTablesMeanNoChanges) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    block.inputChanges().add(kGain, 100, 0.25);
    // The first block has a change list whose function table is gone, the second has no list at
    // all. Each has to run as one whole piece, although a point at 100 was added.
    block.inputChanges().clearTable();
    ASSERT_TRUE(rig.process(block).ok());
    block.data().inputParameterChanges = nullptr;
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(lengths(rig.proc->pieces()), (std::vector<int32_t>{512, 512}));
}

// ---- Audio buffers ----

struct BusCase {
    const char* name;
    // Alters the host block or the bus configuration after the rig has started and before the
    // block is processed.
    std::function<void(ProcessBlock&, bus::Configuration&)> arrange;
    size_t inputs;                        // flat input channels
    // A bus that is not mapped keeps its place with 0 channels, so later buses keep their index.
    std::vector<size_t> inputBusChannels;  // per configured input bus
};

class AudioBuses : public ::testing::TestWithParam<BusCase> {};

TEST_P(AudioBuses, MapsFullyGivenBusesOnly) {
    bus::Builder b;
    b.AddAudioBus("Main In", bus::Direction::Input, 2);
    b.AddAudioBus("Side In", bus::Direction::Input, 2, bus::Type::Auxiliary);
    b.AddAudioBus("Out", bus::Direction::Output, 2);
    // Shared with the rig, so that a case which switches a bus off changes the same configuration
    // the bridge works with.
    auto config = std::make_shared<bus::Configuration>(b.MustBuild());
    Rig<> rig(config);
    rig.start();
    ProcessBlock block({2, 2}, {2});
    GetParam().arrange(block, *config);
    block.rewire();
    block.setNumSamples(128);
    ASSERT_TRUE(rig.process(block).ok());
    ASSERT_EQ(rig.proc->pieces().size(), 1u);
    EXPECT_EQ(rig.proc->pieces()[0].inputs.size(), GetParam().inputs);
    EXPECT_EQ(rig.proc->pieces()[0].inputBusChannels, GetParam().inputBusChannels);
    EXPECT_EQ(rig.proc->pieces()[0].outputs.size(), 2u);
}

// A bus is mapped whole or not at all. One null channel pointer takes both channels of the first
// bus away, leaving 2 flat channels and the layout {0, 2}; a reported count of 1 against the
// configured 2 does the same to the second bus.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioBuses,
    ::testing::Values(
        BusCase{"all_given", [](ProcessBlock&, bus::Configuration&) {}, 4, {2, 2}},
        BusCase{"null_channel_pointer",
                [](ProcessBlock& b, bus::Configuration&) { b.setNullChannel(Direction::Input, 0, 1); }, 2, {0, 2}},
        BusCase{"other_channel_count",
                [](ProcessBlock& b, bus::Configuration&) { b.setReportedChannels(Direction::Input, 1, 1); }, 2, {2, 0}},
        BusCase{"inactive_bus",
                [](ProcessBlock&, bus::Configuration& c) {
                    // ASSERT_TRUE needs a function returning void and leaves only this lambda when
                    // it fails.
                    ASSERT_TRUE(c.SetBusActive(bus::MediaType::Audio, bus::Direction::Input, 0, false).ok());
                },
                2, {0, 2}},
        BusCase{"null_bus_array", [](ProcessBlock& b, bus::Configuration&) { b.setNullBuses(Direction::Input); }, 0,
                {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioBusesCount, HostWithFewerBusesMapsThoseItHas) {
    bus::Builder b;
    b.AddAudioBus("Main In", bus::Direction::Input, 2);
    b.AddAudioBus("Side In", bus::Direction::Input, 2, bus::Type::Auxiliary);
    b.AddAudioBus("Out", bus::Direction::Output, 2);
    Rig<> rig(std::make_shared<bus::Configuration>(b.MustBuild()));
    rig.start();
    // The host offers one input bus where the plug-in has two; the second is listed with 0
    // channels and nothing is read past the host's array.
    ProcessBlock block({2}, {2});
    block.setNumSamples(64);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(rig.proc->pieces().at(0).inputs.size(), 2u);
    EXPECT_EQ(rig.proc->pieces().at(0).inputBusChannels, (std::vector<size_t>{2, 0}));
}

TEST(AudioBusesCount, NoAudioBeforeTheFirstSetup) {
    Rig<> rig;
    // Processing is switched on without any setup. The processor is still called for the full 64
    // samples, but with no channels and a sample rate of 0.
    ASSERT_TRUE(rig.audio.SetProcessing(true).ok());
    ProcessBlock block;
    block.setNumSamples(64);
    ASSERT_TRUE(rig.process(block).ok());
    ASSERT_EQ(rig.proc->pieces().size(), 1u);
    EXPECT_EQ(rig.proc->pieces()[0].inputs.size(), 0u);
    EXPECT_EQ(rig.proc->pieces()[0].outputs.size(), 0u);
    EXPECT_EQ(rig.proc->pieces()[0].sampleRate, 0.0);
    EXPECT_EQ(rig.proc->pieces()[0].numSamples, 64);
    EXPECT_FALSE(rig.audio.CurrentContext()->Buses.has_value());
    // These are the sizes in place from construction, before a setup has chosen others.
    EXPECT_EQ(rig.audio.CurrentContext()->ChangeCapacity(), 8192u);
    EXPECT_EQ(rig.audio.CurrentContext()->WorkBuffer().size(), 8192u);
}

// ---- Gating and sample size ----

// Until processing is on the processor sees nothing and the host gets a
// silent block; a processed block clears the silence flags again.
TEST(AudioGate, NothingIsProcessedUntilProcessingIsOn) {
    Rig<> rig;
    // Uses setup() and not start(), so that processing is still off for the first block.
    ASSERT_TRUE(rig.setup().ok());
    ProcessBlock block;
    block.setNumSamples(64);
    // Old content in the buffer shows that the bridge writes zeros itself and does not leave the
    // samples as they are.
    block.fill(Direction::Output, 0, 0, 7.0f);
    addChanges(block, {{kGain, 10, 0.5}});
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.samples(Direction::Output, 0, 0)[0], 0.0f);
    // One bit per channel, so 3 marks both channels of the stereo output as silent.
    EXPECT_EQ(block.data().outputs[0].silenceFlags, 3u);
    EXPECT_EQ(rig.proc->count(CallKind::ProcessAudio), 0);
    EXPECT_TRUE(rig.proc->observed("IAudioProcessor.process").empty());
    // The change at 10 is not applied either while processing is off.
    EXPECT_EQ(rig.proc->registry()->GetNormalized(kGain).first, 0.0);

    ASSERT_TRUE(rig.audio.SetProcessing(true).ok());
    // The same block still carries its change at 10, so this call is split into 10 and 54 samples.
    // That is where the two audio calls counted at the end come from; the last block, with
    // processing off again, adds none.
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.samples(Direction::Output, 0, 0)[0], 0.5f);
    EXPECT_EQ(block.data().outputs[0].silenceFlags, 0u);

    ASSERT_TRUE(rig.audio.SetProcessing(false).ok());
    block.fill(Direction::Output, 0, 0, 7.0f);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(block.samples(Direction::Output, 0, 0)[0], 0.0f);
    EXPECT_EQ(rig.proc->count(CallKind::ProcessAudio), 2);
}

TEST(AudioGate, SixtyFourBitSamplesAreRefused) {
    Rig<> rig;
    rig.start();
    ProcessBlock block;
    block.setSampleSize(v::kSample64);
    block.setNumSamples(64);
    const Status st = rig.process(block);
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(is(st, bridge::ErrUnsupportedSampleSize));
    EXPECT_EQ(rig.proc->count(CallKind::ProcessAudio), 0);
    // The call is observed although it is refused, so the observer is told before the sample size
    // is checked.
    EXPECT_EQ(rig.proc->observed("IAudioProcessor.process").size(), 1u);
}

TEST(AudioGate, CanProcessOnly32BitSamples) {
    Rig<> rig;
    EXPECT_EQ(rig.audio.CanProcessSampleSize(v::kSample32), v::kResultTrue);
    EXPECT_EQ(rig.audio.CanProcessSampleSize(v::kSample64), v::kResultFalse);
    EXPECT_EQ(rig.audio.CanProcessSampleSize(-1), v::kResultFalse);
}

TEST(AudioGate, ProcessingStateProcessorCanRefuse) {
    Rig<ProcessingStateRecorder> rig;
    rig.proc->failWith(CallKind::SetProcessing, Error("refused"));
    // A refusal by the processor has to leave the bridge's own state off, or it would go on to
    // send audio to a processor that did not start.
    EXPECT_FALSE(rig.audio.SetProcessing(true).ok());
    EXPECT_FALSE(rig.audio.Processing());
    rig.proc->clearFaults();
    EXPECT_TRUE(rig.audio.SetProcessing(true).ok());
    EXPECT_TRUE(rig.audio.Processing());
    std::vector<bool> states;
    for (const auto& c : rig.proc->callsOf(CallKind::SetProcessing)) states.push_back(c.state);
    // The processor was asked for true both times: the refused attempt is recorded too, and the
    // retry is not skipped.
    EXPECT_EQ(states, (std::vector<bool>{true, true}));
}

// ---- Bus arrangements ----

struct ArrangementCase {
    int32_t channels;
    v::SpeakerArrangement arrangement;
};

class AudioSpeakers : public ::testing::TestWithParam<ArrangementCase> {};

TEST_P(AudioSpeakers, ArrangementOfChannelCount) {
    EXPECT_EQ(bridge::SpeakerArrangementFor(GetParam().channels), GetParam().arrangement);
}

// In each case the number of set bits equals the channel count, up to the 64 bits available: 9
// gives 0x1FF, and 100 stays at all ones. 64 needs a case of its own because shifting a 64-bit
// value by its full width is undefined in C++.
INSTANTIATE_TEST_SUITE_P(Cases, AudioSpeakers,
                         ::testing::Values(ArrangementCase{0, 0}, ArrangementCase{1, 0x80000}, ArrangementCase{2, 3},
                                           ArrangementCase{3, 7}, ArrangementCase{4, 0x33}, ArrangementCase{5, 0x37},
                                           ArrangementCase{6, 0x3F}, ArrangementCase{7, 0x637},
                                           ArrangementCase{8, 0x63F}, ArrangementCase{9, 0x1FF},
                                           ArrangementCase{63, 0x7FFFFFFFFFFFFFFFull},
                                           ArrangementCase{64, ~0ull}, ArrangementCase{100, ~0ull}));

TEST(AudioSpeakersNegative, NegativeCountIsAFailure) {
    EXPECT_THROW(bridge::SpeakerArrangementFor(-1), std::invalid_argument);
}

struct SetArrangementCase {
    const char* name;
    std::vector<v::SpeakerArrangement> ins;
    std::vector<v::SpeakerArrangement> outs;
    bool ok;
    bool nullIns = false;
    // The marker is -2 because -1 is itself a count that one case passes.
    int32_t numIns = -2;  // -2: the vector's size
};

class AudioArrangements : public ::testing::TestWithParam<SetArrangementCase> {};

// The rig has one stereo input and one stereo output bus. Both the number of buses and each
// arrangement must match exactly; a different layout is refused and not adapted to.
TEST_P(AudioArrangements, OnlyThePluginsOwnAreAccepted) {
    const auto& tc = GetParam();
    Rig<> rig;
    const int32_t numIns = tc.numIns == -2 ? int32_t(tc.ins.size()) : tc.numIns;
    const auto st = rig.audio.SetBusArrangements(tc.nullIns ? nullptr : tc.ins.data(), numIns, tc.outs.data(),
                                                 int32_t(tc.outs.size()));
    EXPECT_EQ(st.ok(), tc.ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioArrangements,
    ::testing::Values(SetArrangementCase{"stereo", {v::kStereo}, {v::kStereo}, true},
                      SetArrangementCase{"mono_input", {v::kMono}, {v::kStereo}, false},
                      SetArrangementCase{"mono_output", {v::kStereo}, {v::kMono}, false},
                      SetArrangementCase{"extra_input_bus", {v::kStereo, v::kStereo}, {v::kStereo}, false},
                      SetArrangementCase{"no_input_bus", {}, {v::kStereo}, false},
                      SetArrangementCase{"negative_count", {v::kStereo}, {v::kStereo}, false, false, -1},
                      SetArrangementCase{"null_array", {v::kStereo}, {v::kStereo}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioArrangementsGet, ReportsEachBus) {
    Rig<> rig;
    v::SpeakerArrangement arr = 0;
    ASSERT_TRUE(rig.audio.GetBusArrangement(v::kInput, 0, &arr).ok());
    EXPECT_EQ(arr, v::kStereo);
    // Cleared so that the second query cannot pass on the value left by the first.
    arr = 0;
    ASSERT_TRUE(rig.audio.GetBusArrangement(v::kOutput, 0, &arr).ok());
    EXPECT_EQ(arr, v::kStereo);
    const Status missing = rig.audio.GetBusArrangement(v::kOutput, 1, &arr);
    EXPECT_TRUE(is(missing, bus::ErrBusNotFound));
    EXPECT_FALSE(rig.audio.GetBusArrangement(v::kInput, 0, nullptr).ok());
}

// ---- Setup ----

struct CapacityCase {
    int32_t maxBlock;
    // Expected capacity of the change array: the block size held between 128 and 16384, so 1 gives
    // 128 and 20000 gives 16384. The work buffers follow the block size without these limits.
    size_t changes;
};

class AudioSetupSizes : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(AudioSetupSizes, ChangeArrayAndWorkBuffers) {
    Rig<> rig;
    ASSERT_TRUE(rig.setup(44100, GetParam().maxBlock).ok());
    const auto* ctx = rig.audio.CurrentContext();
    EXPECT_EQ(ctx->ChangeCapacity(), GetParam().changes);
    EXPECT_EQ(rig.audio.CurrentContext()->WorkBuffer().size(), size_t(GetParam().maxBlock));
    EXPECT_EQ(rig.audio.CurrentContext()->TempBuffer().size(), size_t(GetParam().maxBlock));
    EXPECT_EQ(lastInitialize(*rig.proc), (std::pair<double, int32_t>{44100, GetParam().maxBlock}));
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioSetupSizes,
                         ::testing::Values(CapacityCase{1, 128}, CapacityCase{128, 128}, CapacityCase{1000, 1000},
                                           CapacityCase{16384, 16384}, CapacityCase{20000, 16384}));

TEST(AudioSetup, NonPositiveBlockSizeKeepsThePreviousOne) {
    Rig<> rig;
    ASSERT_TRUE(rig.setup(48000, 512).ok());
    // Only the block size is ignored; the rate is still taken over, which is why the last call
    // ends with 88200 and 512.
    ASSERT_TRUE(rig.setup(96000, 0).ok());
    ASSERT_TRUE(rig.setup(88200, -4).ok());
    EXPECT_EQ(rig.core.maxBlockSize, 512);
    EXPECT_EQ(lastInitialize(*rig.proc), (std::pair<double, int32_t>{88200, 512}));
    EXPECT_EQ(rig.audio.CurrentContext()->ChangeCapacity(), 512u);
    EXPECT_EQ(rig.audio.SampleRate(), 88200.0);
}

TEST(AudioSetup, RefusedSetupKeepsTheOldContextRateAndBlockSize) {
    Rig<> rig;
    ASSERT_TRUE(rig.setup(48000, 512).ok());
    // The address is kept to show that a refused setup leaves the very same context in use, not an
    // equal new one.
    auto* before = rig.audio.CurrentContext();
    rig.proc->failWith(CallKind::Initialize, Error("refused"));
    const Status st = rig.setup(96000, 1024);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(rig.audio.CurrentContext(), before);
    EXPECT_EQ(before->ChangeCapacity(), 512u);
    EXPECT_EQ(rig.audio.SampleRate(), 48000.0);
    EXPECT_EQ(rig.core.maxBlockSize, 512);
}

TEST(AudioSetup, CachesTheBusConfiguration) {
    Rig<> rig;
    EXPECT_EQ(rig.core.busConfig, nullptr);
    ASSERT_TRUE(rig.setup().ok());
    EXPECT_EQ(rig.core.busConfig, rig.proc->GetBuses());
    EXPECT_EQ(rig.audio.CurrentContext()->Buses->BusConfig, rig.proc->GetBuses());
}

TEST(AudioSetup, OutputEventCapacityFromTheProcessor) {
    Rig<OutputCapacityProcessor> rig(StereoWithNoteOutput());
    rig.proc->capacity = 2048;
    ASSERT_TRUE(rig.setup(48000, 4096).ok());
    // The processor is asked with the maximum block size, so it can scale its answer.
    EXPECT_EQ(rig.proc->askedWith, 4096);
    EXPECT_GE(rig.audio.CurrentContext()->Events().outputQueue.Capacity(), 2048u);
}

TEST(AudioSetup, DeactivateResetsCountersAndQueues) {
    Rig<> rig;  // no note bus: emitted notes stay queued
    rig.emit({{1, Note(midi::EventType::NoteOn, 0, 0, 60, 100)}});
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    addChanges(block, {{kGain, 100, 0.25}});
    // Offset 200 lies in the second piece, the last one to run, so its event is still in the input
    // queue after the block. The emitted note has index 1 and belongs to the same piece. Both
    // queues and the change count thus hold something to reset.
    block.inputEvents().noteOn(0, 60, 0.5f, 200);
    ASSERT_TRUE(rig.process(block).ok());
    auto* ctx = rig.audio.CurrentContext();
    ASSERT_EQ(ctx->ChangeCount(), 1);
    ASSERT_EQ(ctx->Events().inputQueue.Len(), 1u);
    ASSERT_EQ(ctx->Events().outputQueue.Len(), 1u);
    {
        // The core mutex is held by the caller around the reset, and the inner scope releases it
        // before the checks.
        std::lock_guard lock(rig.core.mu);
        rig.audio.ResetForDeactivate();
    }
    EXPECT_EQ(ctx->ChangeCount(), 0);
    EXPECT_EQ(ctx->Events().inputQueue.Len(), 0u);
    EXPECT_EQ(ctx->Events().outputQueue.Len(), 0u);
}

TEST(AudioSetup, LatencyAndTailAsUnsigned) {
    Rig<> rig;
    rig.proc->setLatency(256);
    // -1 wraps to 0xFFFFFFFF, the value VST3 uses for an endless tail.
    rig.proc->setTail(-1);
    EXPECT_EQ(rig.audio.GetLatencySamples(), 256u);
    EXPECT_EQ(rig.audio.GetTailSamples(), 0xFFFFFFFFu);
}

// ---- Automation and factory programs ----

TEST(AudioAutomation, ReportedForRegisteredFiniteValuesClamped) {
    Rig<ProgramProcessor> rig;
    rig.start();
    ProcessBlock block;
    block.setNumSamples(512);
    // All four offsets cut the block, giving 100, 100, 100, 100 and 112 samples, but only two
    // changes are reported. 1.5 is held to 1.0 first, while the NaN and the unregistered ID 999
    // are left out.
    addChanges(block, {{kGain, 100, 1.5}, {kMix, 200, std::nan("")}, {999, 300, 0.5}, {kMix, 400, 0.25}});
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(timeline(*rig.proc),
              (std::vector<std::string>{"process 100", "automation 1 1.000000", "process 100", "process 100",
                                        "process 100", "automation 2 0.250000", "process 112"}));
    EXPECT_DOUBLE_EQ(rig.proc->registry()->GetNormalized(kGain).first, 1.0);
}

// Starts each test with factory programs installed and processing already on, so a selection made
// through the controller path has to wait for the audio side.
class AudioPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        rig.withPrograms();
        rig.start();
        block.setNumSamples(512);
    }
    // A single atomic holds two things: the pending program as index plus one, and the processing
    // bit. Program 2 waiting while processing runs reads as the bit combined with 3; the bit alone
    // means that nothing is waiting.
    int32_t selection() const { return rig.core.programs->selection.load(); }
    // Spreads the indices 0 to 3 evenly over 0..1, so program 2 is 0.666...
    static double programValue(int32_t i) { return i / 3.0; }

    Rig<ProgramProcessor> rig;
    ProcessBlock block;
};

TEST_F(AudioPrograms, SelectionWhileProcessingWaitsForTheNextBlock) {
    ASSERT_TRUE(rig.core.programs->selectFromController(programValue(2)).ok());
    EXPECT_EQ(selection(), bridge::kSelectionProcessing | 3);
    // Selecting must not load the program at once while processing is on; the load shows up in the
    // timeline only after the next block begins.
    EXPECT_TRUE(timeline(*rig.proc).empty());
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(timeline(*rig.proc), (std::vector<std::string>{"program 2", "process 512"}));
    EXPECT_EQ(selection(), bridge::kSelectionProcessing);
}

TEST_F(AudioPrograms, HostChangeCarriesTheSelectionAtItsOffset) {
    ASSERT_TRUE(rig.core.programs->selectFromController(programValue(2)).ok());
    // The host sends back the same program as a parameter change. That change takes over the
    // waiting selection, so the program is loaded at 200 and not also at the start of the block.
    addChanges(block, {{kProgramParam, 200, programValue(2)}});
    ASSERT_TRUE(rig.process(block).ok());
    // Applied once, between the pieces, and not reported as automation.
    EXPECT_EQ(timeline(*rig.proc), (std::vector<std::string>{"process 200", "program 2", "process 312"}));
    EXPECT_EQ(selection(), bridge::kSelectionProcessing);
}

TEST_F(AudioPrograms, OtherHostProgramChangeLeavesTheSelectionPending) {
    ASSERT_TRUE(rig.core.programs->selectFromController(programValue(2)).ok());
    addChanges(block, {{kProgramParam, 100, programValue(1)}});
    ASSERT_TRUE(rig.process(block).ok());
    // Program 1 from the host is applied at 100 but does not match the waiting program 2, which
    // therefore stays pending. The next block carries no program change and loads it before its
    // audio.
    EXPECT_EQ(selection(), bridge::kSelectionProcessing | 3);
    block.nextBlock();
    block.setNumSamples(512);
    ASSERT_TRUE(rig.process(block).ok());
    EXPECT_EQ(timeline(*rig.proc),
              (std::vector<std::string>{"process 100", "program 1", "process 412", "program 2", "process 512"}));
    EXPECT_EQ(selection(), bridge::kSelectionProcessing);
}

TEST_F(AudioPrograms, SetProcessingMovesTheProcessingBitOnly) {
    ASSERT_TRUE(rig.core.programs->selectFromController(programValue(3)).ok());
    ASSERT_TRUE(rig.audio.SetProcessing(false).ok());
    // Program 3 is stored as 4. Switching processing off clears the bit and keeps the waiting
    // program, and switching it on sets the bit again around the same number.
    EXPECT_EQ(selection(), 4);
    ASSERT_TRUE(rig.audio.SetProcessing(true).ok());
    EXPECT_EQ(selection(), bridge::kSelectionProcessing | 4);
}

// ---- Observer and messages ----

TEST(AudioObserver, LabelsAndValues) {
    Rig<> rig;
    const v::SpeakerArrangement stereo[] = {v::kStereo};
    v::SpeakerArrangement arr = 0;
    ASSERT_TRUE(rig.audio.SetBusArrangements(stereo, 1, stereo, 1).ok());
    ASSERT_TRUE(rig.audio.GetBusArrangement(v::kOutput, 0, &arr).ok());
    rig.audio.CanProcessSampleSize(v::kSample64);
    rig.audio.GetLatencySamples();
    rig.audio.GetTailSamples();
    vst3::ProcessSetup setup{v::kOffline, v::kSample32, 256, 44100};
    ASSERT_TRUE(rig.audio.SetupProcessing(&setup).ok());
    ASSERT_TRUE(rig.audio.SetProcessing(true).ok());
    // Two output buses against one input, so that the two bus counts in the observer entry can be
    // told apart.
    ProcessBlock block({2}, {2, 2});
    block.setNumSamples(200);
    addChanges(block, {{kMix, 50, 0.125}});
    ASSERT_TRUE(rig.process(block).ok());
    ASSERT_TRUE(rig.audio.SetProcessing(false).ok());
    // Not observed: a null setup, null process data, process while stopped.
    EXPECT_FALSE(rig.audio.SetupProcessing(nullptr).ok());
    EXPECT_FALSE(rig.audio.Process(nullptr).ok());
    // Succeeds because a stopped block is answered with silence, yet it leaves no entry.
    ASSERT_TRUE(rig.process(block).ok());
    // Refused for its null array and not listed either: the expected entries hold a single
    // setBusArrangements.
    EXPECT_FALSE(rig.audio.SetBusArrangements(nullptr, 1, stereo, 1).ok());

    struct Want {
        std::string method;
        // The meaning depends on the method: for process it is the sample count, then the input
        // and output bus counts; for setupProcessing the block size, mode and sample size, with
        // the rate in value.
        std::array<int64_t, 3> ints;
        double value;
    };
    const std::vector<Want> want{
        {"IAudioProcessor.setBusArrangements", {1, 1, 0}, 0},
        {"IAudioProcessor.getBusArrangement", {1, 0, 0}, 0},
        {"IAudioProcessor.canProcessSampleSize", {1, 0, 0}, 0},
        {"IAudioProcessor.getLatencySamples", {0, 0, 0}, 0},
        {"IAudioProcessor.getTailSamples", {0, 0, 0}, 0},
        {"IAudioProcessor.setupProcessing", {256, v::kOffline, v::kSample32}, 44100},
        {"IAudioProcessor.setProcessing", {1, 0, 0}, 0},
        {"IAudioProcessor.process", {200, 1, 2}, 0},
        {"IAudioProcessor.process.parameter", {kMix, 50, 0}, 0.125},
        {"IAudioProcessor.setProcessing", {0, 0, 0}, 0},
    };
    const auto& got = rig.proc->observed();
    // The sizes must agree before the loop indexes both lists, and this also catches an extra
    // entry from the calls that should stay unobserved.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].method, want[i].method) << i;
        EXPECT_EQ(got[i].ints, want[i].ints) << want[i].method;
        EXPECT_EQ(got[i].value, want[i].value) << want[i].method;
    }
}

struct MessageCase {
    const char* name;
    // Runs on a fresh rig and returns the failure whose text is checked, so each case does its own
    // setup.
    std::function<Status(Rig<>&)> call;
    std::string message;
};

class AudioMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(AudioMessages, Text) {
    Rig<> rig;
    const Status st = GetParam().call(rig);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.message(), GetParam().message);
}

// Each layer puts its own step in front of the cause: "device busy" gains "initialize processor: "
// and then "setup processing: ". The texts are compared whole, so a changed prefix fails here.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioMessages,
    ::testing::Values(
        MessageCase{"nil_process_data", [](Rig<>& r) { return r.audio.Process(nullptr); }, "process: nil process data"},
        MessageCase{"unsupported_sample_size",
                    [](Rig<>& r) {
                        r.start();
                        ProcessBlock block;
                        block.setSampleSize(v::kSample64);
                        return r.process(block);
                    },
                    "process: host requested an unsupported sample size"},
        MessageCase{"initialize_fails",
                    [](Rig<>& r) {
                        r.proc->failWith(CallKind::Initialize, Error("device busy"));
                        return r.setup();
                    },
                    "setup processing: initialize processor: device busy"},
        MessageCase{"nil_process_setup", [](Rig<>& r) { return r.audio.SetupProcessing(nullptr); },
                    "setup processing: nil process setup"},
        // The bridge makes a context at construction, so no host call
        // reaches this one; its text is fixed all the same.
        MessageCase{"processing_not_set_up", [](Rig<>&) { return Status(bridge::ErrProcessingNotSetUp); },
                    "process: processing not set up"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioMessagesWrap, InitializeErrorStaysReachable) {
    Rig<> rig;
    const Error cause("device busy");
    rig.proc->failWith(CallKind::Initialize, cause);
    // The cause is found by identity through both layers of wrapping, so callers can test for it
    // without reading the text.
    EXPECT_TRUE(is(rig.setup(), cause));
}

}  // namespace
}  // namespace audiotest
