/*
 * Prepares the buffers of a processing context and collects the parameter changes of a block. The
 * constructor and AttachBuses reserve the memory up front. For each block, changes are reset,
 * added and then sorted by offset, and ApplyParameterChange writes a value through to the
 * registry's parameter.
 */
#include "tessel/process/context.h"

#include <algorithm>
#include <utility>

#include "tessel/param/registry.h"

namespace tessel::process {
namespace {

// Bottom-up merge sort into preallocated space: stable like insertion sort
// but O(n log n), and unlike std::stable_sort it never asks for memory.
void stableSortByOffset(ParameterChange* data, ParameterChange* buffer, size_t n) {
    ParameterChange* from = data;
    ParameterChange* to = buffer;
    // Each pass merges neighbouring sorted runs of this width. Five points need widths 1, 2 and 4;
    // a run without a partner is simply copied, because mid and hi are capped at n.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) {
                // Taking from the left run on ties keeps arrival order.
                to[out++] = from[b].SampleOffset < from[a].SampleOffset ? from[b++] : from[a++];
            }
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        std::swap(from, to);
    }
    // After an odd number of passes, as with five points, the result lies in the buffer and must
    // be copied back.
    if (from != data) std::copy(from, from + n, data);
}

int32_t channelLength(const Channel& ch) { return int32_t(ch.size()); }

}  // namespace

Context::Context(int32_t maxBlockSize, int32_t changeCapacity, std::shared_ptr<param::Registry> params_)
    : workBuffer(size_t(std::max(maxBlockSize, 0))),
      tempBuffer(size_t(std::max(maxBlockSize, 0))),
      sampleIn(kSampleScratchSize),
      sampleOut(kSampleScratchSize),
      params(std::move(params_)),
      paramChanges(size_t(std::max(changeCapacity, 0))),
      sortBuffer(size_t(std::max(changeCapacity, 0))) {
    eventScratch.reserve(kEventScratchSize);
    dispatchScratch.reserve(kEventScratchSize);
}

void Context::AttachBuses(std::shared_ptr<bus::Configuration> config) {
    MultiBusContext view;
    view.Ctx = this;
    size_t totals[2] = {0, 0};
    if (config) {
        for (int32_t dir = 0; dir < 2; ++dir) {
            auto& records = dir == 0 ? view.InputBuses : view.OutputBuses;
            // The bus count is not asked for: the first index without a record ends the direction.
            for (int32_t i = 0;; ++i) {
                auto info = config->GetBusInfo(int32_t(bus::MediaType::Audio), dir, i);
                if (!info) break;
                BusBuffers record;
                const size_t channels = size_t(std::max(info->ChannelCount, 0));
                record.Channels.reserve(channels);
                // Moves the record out, so the channel count has to be read before this.
                record.BusInfo = std::move(*info);
                totals[dir] += channels;
                records.push_back(std::move(record));
            }
        }
    }
    view.BusConfig = std::move(config);
    // Room for the channels of all buses together, so that filling the lists later need not
    // allocate.
    Input.reserve(totals[0]);
    Output.reserve(totals[1]);
    Buses = std::move(view);
}

void Context::SetNumSamples(int32_t n) {
    numSamples = n > 0 ? n : 0;
    // Kept apart from the number so that a set length of 0 is not mistaken for an unset one.
    hasNumSamples = true;
}

int32_t Context::NumSamples() const {
    if (hasNumSamples) return numSamples;
    if (!Input.empty() && !Input.front().empty()) return channelLength(Input.front());
    if (!Output.empty()) return channelLength(Output.front());
    return 0;
}

void Context::ResetParameterChanges() {
    changeCount = 0;
    coalescedCount = 0;
    droppedCount = 0;
}

void Context::AddParameterChange(const ParameterChange& change) {
    if (size_t(changeCount) < paramChanges.size()) {
        paramChanges[size_t(changeCount++)] = change;
        return;
    }
    // The search runs backwards to hit the parameter's newest point; its earlier points stay as
    // they are.
    for (int32_t i = changeCount - 1; i >= 0; --i) {
        ParameterChange& stored = paramChanges[size_t(i)];
        if (stored.ParamID == change.ParamID) {
            stored.Value = change.Value;
            // The slot takes the new offset too, so the array can be out of order until
            // SortParameterChanges runs.
            stored.SampleOffset = change.SampleOffset;
            ++coalescedCount;
            return;
        }
    }
    ++droppedCount;
}

void Context::SortParameterChanges() {
    if (changeCount < 2) return;
    // Both arrays have the same fixed size, so the merge space suffices for any change count.
    stableSortByOffset(paramChanges.data(), sortBuffer.data(), size_t(changeCount));
}

bool Context::ApplyParameterChange(uint32_t paramID, int32_t sampleOffset, double value) {
    (void)sampleOffset;
    if (!params) return false;
    auto [param, ok] = params->GetOK(paramID);
    if (!ok || !param) return false;
    param->SetNormalized(value);
    return true;
}

}  // namespace tessel::process
