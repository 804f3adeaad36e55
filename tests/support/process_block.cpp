/*
 * Builds the data for one process call: it owns the audio buffers, parameter changes, events and
 * context, and keeps a ProcessData pointing into them. Each side, input and output, holds its
 * sample storage apart from the pointer arrays and bus records the plug-in sees. Setters that
 * change the shape store one setting and call rewire, which rebuilds all pointers from the
 * settings, so they can be called in any order. Sample contents survive a rewire.
 */
#include "tests/support/process_block.h"

#include <algorithm>
#include <stdexcept>

#include "tessel/vst3/constants.h"

namespace testhost {

using namespace tessel::vst3;

ProcessBlock::ProcessBlock(std::vector<int32_t> inputs, std::vector<int32_t> outputs, int32_t maxSamples)
    : ProcessBlock(Config{std::move(inputs), std::move(outputs), maxSamples}) {}

// A negative maxSamples becomes 0. Both sides must be set up before rewire, which indexes their
// arrays by bus.
ProcessBlock::ProcessBlock(Config config)
    : maxSamples_(std::max(config.maxSamples, 0)),
      inChanges(config.maxQueues, config.maxPointsPerQueue),
      outChanges(config.maxQueues, config.maxPointsPerQueue),
      inEvents(config.maxEvents),
      outEvents(config.maxEvents) {
    setUp(in, config.inputs);
    setUp(out, config.outputs);
    ctx.sampleRate = 48000;
    data_.numSamples = maxSamples_;
    rewire();
}

// A negative channel count gets no buffers but is still reported as given: channels {2, -1} store
// 2 and 0 buffers while the buses report 2 and -1.
void ProcessBlock::setUp(Side& s, const std::vector<int32_t>& channels) {
    s.channels = channels;
    s.reported = channels;
    s.buffers.resize(channels.size());
    s.pointers.resize(channels.size());
    s.pointers64.resize(channels.size());
    s.nulls.resize(channels.size());
    s.buses.resize(channels.size());
    for (size_t b = 0; b < channels.size(); ++b) {
        size_t n = size_t(std::max(channels[b], 0));
        s.buffers[b].assign(n, std::vector<float>(size_t(maxSamples_), 0.0f));
        s.nulls[b].assign(n, false);
    }
}

void ProcessBlock::ensure64() {
    for (Side* s : {&in, &out}) {
        // Double buffers are made on first need and then kept, so 32-bit use does not pay for them
        // and later calls do not wipe their samples.
        if (!s->buffers64.empty() || s->channels.empty()) continue;
        s->buffers64.resize(s->channels.size());
        for (size_t b = 0; b < s->channels.size(); ++b) {
            s->buffers64[b].assign(s->buffers[b].size(), std::vector<double>(size_t(maxSamples_), 0.0));
        }
    }
}

void ProcessBlock::rewire() {
    bool wide = sampleSize == kSample64;
    if (wide) ensure64();
    for (Direction dir : {Direction::Input, Direction::Output}) {
        Side& s = side(dir);
        for (size_t b = 0; b < s.channels.size(); ++b) {
            size_t stored = s.buffers[b].size();
            // The array covers both counts. With 2 stored channels and 4 reported, slots 2 and 3
            // stay null; with 1 reported, both pointers are there but the bus says 1.
            size_t slots = std::max(stored, size_t(std::max(s.reported[b], 0)));
            // Sized once per shape; later rewires reuse the arrays.
            s.pointers[b].assign(slots, nullptr);
            s.pointers64[b].assign(slots, nullptr);
            for (size_t c = 0; c < stored; ++c) {
                if (s.nulls[b][c]) continue;
                // An output channel shares memory only where the input has the same bus and
                // channel. With mono in and stereo out, output channel 0 uses the input's buffer
                // and channel 1 keeps its own.
                bool alias = inPlace && dir == Direction::Output && b < in.buffers.size() &&
                             c < in.buffers[b].size();
                if (wide) {
                    s.pointers64[b][c] = alias ? in.buffers64[b][c].data() : s.buffers64[b][c].data();
                } else {
                    s.pointers[b][c] = alias ? in.buffers[b][c].data() : s.buffers[b][c].data();
                }
            }
            AudioBusBuffers& abb = s.buses[b];
            abb.numChannels = s.reported[b];
            abb.silenceFlags = 0;
            if (wide) {
                abb.channelBuffers64 = s.pointers64[b].data();
            } else {
                abb.channelBuffers32 = s.pointers[b].data();
            }
        }
    }
    data_.processMode = kRealtime;
    data_.symbolicSampleSize = sampleSize;
    data_.numInputs = int32_t(in.buses.size());
    data_.numOutputs = int32_t(out.buses.size());
    // Only the array pointer becomes null; numInputs and numOutputs above still give the real bus
    // count.
    data_.inputs = in.nullBuses || in.buses.empty() ? nullptr : in.buses.data();
    data_.outputs = out.nullBuses || out.buses.empty() ? nullptr : out.buses.data();
    data_.inputParameterChanges = inChanges.iface();
    data_.outputParameterChanges = outChanges.iface();
    data_.inputEvents = inEvents.iface();
    data_.outputEvents = outEvents.iface();
    data_.processContext = nullContext ? nullptr : &ctx;
}

// Sets only the length the plug-in is told; buffers and pointers stay as they are, and rewire does
// not touch this value.
void ProcessBlock::setNumSamples(int32_t n) {
    if (n > maxSamples_) throw std::out_of_range("ProcessBlock: block longer than its buffers");
    data_.numSamples = n;
}

void ProcessBlock::setPlaying(double tempo, double projectTimeMusic, int64_t projectTimeSamples) {
    // Flags are added to the state, so any others set on the context remain.
    ctx.state |= kPlaying | kTempoValid | kProjectTimeMusicValid;
    ctx.tempo = tempo;
    ctx.projectTimeMusic = projectTimeMusic;
    ctx.projectTimeSamples = projectTimeSamples;
}

// The span covers the full maxSamples, not the current block length. A bad bus or channel throws
// from at(), negative ones too, since they turn into huge indexes. This is the side's own storage,
// so for channels shared by setInPlace the plug-in's output is found under Input.
std::span<float> ProcessBlock::samples(Direction dir, int32_t bus, int32_t channel) {
    return side(dir).buffers.at(size_t(bus)).at(size_t(channel));
}

std::span<double> ProcessBlock::samples64(Direction dir, int32_t bus, int32_t channel) {
    // Makes the storage if needed, so doubles can be filled in before setSampleSize switches to
    // them.
    ensure64();
    return side(dir).buffers64.at(size_t(bus)).at(size_t(channel));
}

void ProcessBlock::fill(Direction dir, int32_t bus, int32_t channel, float value) {
    auto s = samples(dir, bus, channel);
    std::fill(s.begin(), s.end(), value);
}

// Calls f with bus, channel and sample index for every stored float, including channels currently
// passed as null; the double buffers are not written.
void ProcessBlock::fill(Direction dir, const std::function<float(int32_t, int32_t, int32_t)>& f) {
    Side& s = side(dir);
    for (size_t b = 0; b < s.buffers.size(); ++b) {
        for (size_t c = 0; c < s.buffers[b].size(); ++c) {
            auto& buf = s.buffers[b][c];
            for (size_t i = 0; i < buf.size(); ++i) buf[i] = f(int32_t(b), int32_t(c), int32_t(i));
        }
    }
}

void ProcessBlock::setNullChannel(Direction dir, int32_t bus, int32_t channel, bool isNull) {
    side(dir).nulls.at(size_t(bus)).at(size_t(channel)) = isNull;
    rewire();
}

void ProcessBlock::setReportedChannels(Direction dir, int32_t bus, int32_t numChannels) {
    side(dir).reported.at(size_t(bus)) = numChannels;
    rewire();
}

// Any value but kSample64 wires the 32-bit pointers, while the value itself is passed on to the
// plug-in unchanged.
void ProcessBlock::setSampleSize(int32_t symbolicSampleSize) {
    sampleSize = symbolicSampleSize;
    rewire();
}

void ProcessBlock::setNullBuses(Direction dir, bool isNull) {
    side(dir).nullBuses = isNull;
    rewire();
}

void ProcessBlock::setNullContext(bool isNull) {
    nullContext = isNull;
    rewire();
}

void ProcessBlock::setInPlace(bool value) {
    inPlace = value;
    rewire();
}

// Audio, context and block length carry over; only changes and events are emptied. No rewire is
// needed, because the interface pointers in data_ stay the same.
void ProcessBlock::nextBlock() {
    inChanges.clear();
    outChanges.clear();
    inEvents.clear();
    outEvents.clear();
}

}  // namespace testhost
