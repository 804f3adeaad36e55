/*
 * Changes a stream's tempo by overlap-add, without resampling. Input queues in inputFifo; each
 * step searches a window for the offset that best matches the saved tail, crossfades the tail into
 * it, copies the middle of the sequence, saves a new tail and drops input in proportion to the
 * tempo. The settings calls derive the lengths that processFrames relies on, and because these
 * depend on one another, a change to one has to run through setTempo again.
 */
#include "engine/overlap_stretcher.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/extensions.h"
#include "engine/global_new.h"
#include "engine/overlap_stretcher_avx2.h"
#include "engine/overlap_stretcher_sse.h"

namespace pitchengine {

// Offsets tried by the quick search, one row per pass from coarse to fine. Rows after the first
// are relative to the best offset so far, and a 0 ends a row.
const int OverlapStretcher::quickSearchOffsets[4][24] = {
    {124,  186,  248,  310,  372,  434,  496,  558,  620,  682,  744,  806,
     868,  930,  992,  1054, 1116, 1178, 1240, 1302, 1364, 1426, 1488, 0},
    {-100, -75, -50, -25, 25, 50, 75, 100, 0},
    {-20, -15, -10, -5, 5, 10, 15, 20, 0},
    {-4, -3, -2, -1, 1, 2, 3, 4, 0},
};

void OverlapStretcher::operator delete(void* memory) { ::operator delete(memory); }

void* OverlapStretcher::operator new(std::size_t) {
  throw std::runtime_error(
      "OverlapStretcher: create instances through newInstance, not a plain new-expression");
}

OverlapStretcher* OverlapStretcher::newInstance() {
  switch (kernelForm()) {
    case KernelForm::Avx2:
      return newFromGlobalAllocator<OverlapStretcherAVX2>();
    case KernelForm::Sse:
      return newFromGlobalAllocator<OverlapStretcherSSE>();
    case KernelForm::Plain:
      break;
  }
  return newFromGlobalAllocator<OverlapStretcher>();
}

OverlapStretcher::OverlapStretcher() : PipeStage(nullptr), outputFifo(2), inputFifo(2) {
  outputPipe = &outputFifo;
  // A constructor that throws never reaches its destructor, so the raw buffers have to be released
  // here.
  try {
    setParameters(44100, 0, 0, 8);
    setTempo(1.0f);
  } catch (...) {
    ::operator delete(tailBuffer);
    ::operator delete(referenceBlock);
    throw;
  }
}

OverlapStretcher::~OverlapStretcher() {
  ::operator delete(tailBuffer);
  ::operator delete(referenceBlock);
}

// A rate or overlap of zero or less keeps the current value, whereas a sequence or seek window of
// zero or less makes that length automatic, following the tempo.
void OverlapStretcher::setParameters(int rate, int sequenceMs, int seekWindowMs, int overlapMs) {
  if (rate > 0) sampleRate = rate;
  if (overlapMs > 0) overlapMillis = overlapMs;
  if (sequenceMs > 0) {
    sequenceMillis = sequenceMs;
    autoSequence = 0;
  } else {
    autoSequence = 1;
  }
  if (seekWindowMs > 0) {
    seekWindowMillis = seekWindowMs;
    autoSeekWindow = 0;
  } else {
    autoSeekWindow = 1;
  }
  updateSequenceTiming();

  // Ends up a multiple of 8 and at least 16: 44100 Hz and 10 ms give 441, then 440.
  int n = sampleRate * overlapMillis / 1000;
  if (n < 17) n = 16;
  n -= n % 8;
  applyOverlapLength(n);

  // Repeats the timing because the two-overlap floor above was applied with the previous
  // overlapLength, and skipPerStep and inputNeeded depend on the new one.
  setTempo(tempo);
}

// An automatic length is reported as 0, the value that selects automatic in setParameters, so the
// results can be passed back. Null pointers are skipped.
void OverlapStretcher::getParameters(int* rate, int* sequenceMs, int* seekWindowMs,
                                     int* overlapMs) const {
  if (rate) *rate = sampleRate;
  if (sequenceMs) *sequenceMs = autoSequence ? 0 : sequenceMillis;
  if (seekWindowMs) *seekWindowMs = autoSeekWindow ? 0 : seekWindowMillis;
  if (overlapMs) *overlapMs = overlapMillis;
}

void OverlapStretcher::updateSequenceTiming() {
  const double t = tempo;
  if (autoSequence) {
    // Slower tempos get longer sequences, held between 50 and 125 ms: tempo 0.5 gives 125, 1 gives
    // 100 and 2 gives 50.
    const double x = 150.0 - 50.0 * t;
    sequenceMillis = x < 50.0 ? 50 : static_cast<int>((x < 125.0 ? x : 125.0) + 0.5);
  }
  if (autoSeekWindow) {
    // Held between 15 and 25 ms; tempo 1 gives 21.67, which rounds to 22.
    const double y = 28.333333333333332 - 6.666666666666667 * t;
    seekWindowMillis = y < 15.0 ? 15 : static_cast<int>((y < 25.0 ? y : 25.0) + 0.5);
  }
  sequenceFrames = sampleRate * sequenceMillis / 1000;
  seekFrames = sampleRate * seekWindowMillis / 1000;
  // A step writes overlapLength + max(0, sequenceFrames - 2 * overlapLength)
  // frames and advances by tempo * (sequenceFrames - overlapLength). Below two
  // overlaps the output is no longer 1 / tempo times the input (the stream
  // grows until a FIFO overflows), and below one overlap the new tail lies
  // before the input. Such settings run with a sequence of two overlaps; the
  // default overlap with the automatic lengths never gets here.
  if (sequenceFrames < 2 * overlapLength) sequenceFrames = 2 * overlapLength;
}

void OverlapStretcher::applyOverlapLength(int n) {
  const int previous = overlapLength;
  overlapLength = n;
  // A shorter overlap keeps the tail, whose first n frames still follow on from the last output. A
  // longer one needs frames the tail does not hold, so the tail is zeroed and primed again from
  // the input.
  if (n > previous) {
    if (tailBuffer == nullptr) {
      tailBuffer = static_cast<float*>(::operator new(kTailBytes));
      std::memset(tailBuffer, 0, kTailBytes);
    }
    // Eight bytes a frame is room for two float channels, whatever the channel count.
    std::memset(tailBuffer, 0, static_cast<std::size_t>(n) * 8);
    tailFilled = 0;
    if (referenceBlock == nullptr) {
      referenceBlock = ::operator new(kReferenceBytes);
      std::memset(referenceBlock, 0, kReferenceBytes);
    }
    // Rounds the address up to a multiple of 16. referenceBlock keeps the original pointer, which
    // is the one that must be freed.
    weightedReference = reinterpret_cast<float*>(
        (reinterpret_cast<uintptr_t>(referenceBlock) + 15) & ~uintptr_t{15});
  }
}

void OverlapStretcher::setTempo(float t) {
  tempo = t;
  updateSequenceTiming();
  skipPerStep = t * static_cast<float>(sequenceFrames - overlapLength);
  skipFraction = 0.0f;
  const int whole = static_cast<int>(skipPerStep + 0.5f);
  const int a = whole + overlapLength;
  // Covers a whole sequence at the furthest offset and, at high tempos, the skip that ends the
  // step. At 44100 Hz, tempo 1 and the default lengths, the sequence is 4410, the overlap 352 and
  // the window 970, so the skip is 4058 and 5380 frames are needed.
  inputNeeded = (a > sequenceFrames ? a : sequenceFrames) + seekFrames;
}

void OverlapStretcher::setChannels(int c) {
  if (c == channelCount) return;
  channelCount = c;
  outputFifo.setChannels(static_cast<uint32_t>(c));
  inputFifo.setChannels(static_cast<uint32_t>(c));
}

void OverlapStretcher::putFrames(const float* samples, uint32_t count) {
  inputFifo.putFrames(samples, count);
  processFrames();
}

void OverlapStretcher::clearTail() {
  if (tailFilled) {
    std::memset(tailBuffer, 0, static_cast<std::size_t>(overlapLength) * 8);
    tailFilled = 0;
  }
}

// Leaves finished output in place, unlike clear. The tail goes too, or the next input would be
// crossfaded with the old material.
void OverlapStretcher::clearInput() {
  inputFifo.clear();
  clearTail();
}

void OverlapStretcher::clear() {
  outputFifo.clear();
  inputFifo.clear();
  clearTail();
}

void OverlapStretcher::processFrames() {
  const uint32_t ch = static_cast<uint32_t>(channelCount);
  const uint32_t overlap = static_cast<uint32_t>(overlapLength);
  // Primes the tail with the first frames of a stream. They are not lost: they come out in the
  // first step's crossfade.
  if (!tailFilled) {
    if (inputFifo.availableFrames() < overlap) return;
    std::memcpy(tailBuffer, inputFifo.readPointer(), sizeof(float) * ch * overlap);
    inputFifo.receiveFrames(overlap);
    tailFilled = 1;
  }
  while (inputFifo.availableFrames() >= static_cast<uint32_t>(inputNeeded)) {
    const float* in = inputFifo.readPointer();
    const int offset = findBestOffset(in);
    const float* start = in + ch * static_cast<uint32_t>(offset);

    float* out = outputFifo.writePointer(overlap);
    if (channelCount == 2) {
      crossfadeStereo(out, start);
    } else {
      crossfadeMono(out, start);
    }
    outputFifo.putFrames(overlap);

    // The first overlap was just crossfaded and the last becomes the next tail, so neither belongs
    // to the middle. With 4410 and 352 this is 3706, and the step emits 4058 frames, as many as it
    // consumes at tempo 1.
    const int middle = sequenceFrames - 2 * overlapLength;
    if (middle > 0) {
      outputFifo.putFrames(start + ch * overlap, static_cast<uint32_t>(middle));
    }

    // Must precede receiveFrames, because start points into the input that call releases.
    std::memcpy(tailBuffer, start + ch * static_cast<uint32_t>(sequenceFrames - overlapLength),
                sizeof(float) * ch * overlap);
    tailFilled = 1;

    // The fraction carries over, so a skip of 100.25 drops 100 frames three times and then 101.
    // The chosen offset plays no part, which keeps the search from shifting the tempo.
    const float s = skipPerStep + skipFraction;
    const int whole = static_cast<int>(s);
    inputFifo.receiveFrames(static_cast<uint32_t>(whole));
    skipFraction = s - static_cast<float>(whole);
  }
}

// The weight is 0 at frame 0 and peaks mid-overlap, where the crossfade mixes both signals most
// evenly: with n = 16, frame 1 weighs 15 and frame 8 weighs 64.
void OverlapStretcher::prepareReferenceStereo() {
  const int n = overlapLength;
  for (int i = 0; i < n; ++i) {
    const float w = static_cast<float>(i) * static_cast<float>(n - i);
    weightedReference[2 * i] = tailBuffer[2 * i] * w;
    weightedReference[2 * i + 1] = tailBuffer[2 * i + 1] * w;
  }
}

void OverlapStretcher::prepareReferenceMono() {
  const int n = overlapLength;
  for (int i = 0; i < n; ++i) {
    const float w = static_cast<float>(i) * static_cast<float>(n - i);
    weightedReference[i] = tailBuffer[i] * w;
  }
}

int OverlapStretcher::findBestOffset(const float* in) {
  if (channelCount == 2) {
    return quickSearch ? findBestOffsetStereoQuick(in) : findBestOffsetStereo(in);
  }
  return quickSearch ? findBestOffsetMonoQuick(in) : findBestOffsetMono(in);
}

double OverlapStretcher::correlateMono(const float* a, const float* r) const {
  double sum = 0.0;
  // Frame 0 is left out because its weight in the reference is 0.
  for (int i = 1; i < overlapLength; ++i) sum += static_cast<double>(a[i] * r[i]);
  return sum;
}

double OverlapStretcher::correlateStereo(const float* a, const float* r) const {
  double sum = 0.0;
  for (int i = 1; i < overlapLength; ++i) {
    const float frame = a[2 * i] * r[2 * i] + a[2 * i + 1] * r[2 * i + 1];
    sum += static_cast<double>(frame);
  }
  return sum;
}

// Candidate c starts c frames into the input given, so scores[c] belongs to offset + c in
// fullSearchWith.
void OverlapStretcher::scoreStereoCandidates(const float* in, int count, double* scores) const {
  for (int c = 0; c < count; ++c) scores[c] = correlateStereo(in + 2 * c, weightedReference);
}

void OverlapStretcher::scoreMonoCandidates(const float* in, int count, double* scores) const {
  for (int c = 0; c < count; ++c) scores[c] = correlateMono(in + c, weightedReference);
}

int OverlapStretcher::fullSearchWith(const float* in, bool stereo) {
  // Scored a run at a time, so that the vector forms can score several
  // candidates in one pass; the choice is made in offset order as before.
  constexpr int kRun = 128;
  double scores[kRun];
  const int channels = stereo ? 2 : 1;
  double best = -2147483648.0;
  int chosen = 0;
  for (int offset = 0; offset < seekFrames; offset += kRun) {
    // The last run may be short: a window of 970 makes seven runs of 128 and one of 74.
    const int count = seekFrames - offset < kRun ? seekFrames - offset : kRun;
    const float* at = in + channels * offset;
    if (stereo) {
      scoreStereoCandidates(at, count, scores);
    } else {
      scoreMonoCandidates(at, count, scores);
    }
    for (int c = 0; c < count; ++c) {
      // The strict comparison keeps the earliest of equal scores, so silence yields offset 0.
      if (scores[c] > best) {
        best = scores[c];
        chosen = offset + c;
      }
    }
  }
  return chosen;
}

int OverlapStretcher::findBestOffsetStereo(const float* in) {
  // The tail changes with each step, so its weighted copy has to be rebuilt before scoring.
  prepareReferenceStereo();
  const int chosen = fullSearchWith(in, true);
  finishSearch();
  return chosen;
}

int OverlapStretcher::findBestOffsetMono(const float* in) {
  prepareReferenceMono();
  const int chosen = fullSearchWith(in, false);
  finishSearch();
  return chosen;
}

// Scores a few offsets instead of the whole window. If the first row settles on 310, the second
// tries 210 to 410 in steps of 25, skipping 310 itself, and the last two narrow it further.
int OverlapStretcher::quickSearchWith(const float* in, bool stereo) {
  double best = -2147483648.0;
  int chosen = 0;
  int centre = 0;
  for (const auto& row : quickSearchOffsets) {
    for (int k = 0; k < 24 && row[k] != 0; ++k) {
      const int candidate = centre + row[k];
      // Each row ascends, so the rest of it would lie beyond the window too.
      if (candidate >= seekFrames) break;
      // Refinement around offset 0 (no row-0 candidate won) would probe
      // before the input; such candidates are skipped.
      if (candidate < 0) continue;
      const double score = stereo ? correlateStereo(in + 2 * candidate, weightedReference)
                                  : correlateMono(in + candidate, weightedReference);
      if (score > best) {
        best = score;
        chosen = candidate;
      }
    }
    // best carries over between rows, so the centre stays put unless a refinement scored strictly
    // higher.
    centre = chosen;
  }
  return chosen;
}

int OverlapStretcher::findBestOffsetStereoQuick(const float* in) {
  prepareReferenceStereo();
  const int chosen = quickSearchWith(in, true);
  finishSearch();
  return chosen;
}

int OverlapStretcher::findBestOffsetMonoQuick(const float* in) {
  prepareReferenceMono();
  const int chosen = quickSearchWith(in, false);
  finishSearch();
  return chosen;
}

// The two weights add up to 1. Frame 0 is pure tail, continuing the last output, and at n = 16 the
// final frame is 15/16 input, leading into the middle that follows at full level.
void OverlapStretcher::crossfadeStereo(float* out, const float* in) const {
  const int n = overlapLength;
  const float scale = 1.0f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float fadeOut = static_cast<float>(n - i) * scale;
    const float fadeIn = static_cast<float>(i) * scale;
    out[2 * i] = tailBuffer[2 * i] * fadeOut + in[2 * i] * fadeIn;
    out[2 * i + 1] = tailBuffer[2 * i + 1] * fadeOut + in[2 * i + 1] * fadeIn;
  }
}

// The same fade as in stereo, but divided once after the weighted sum, so equal samples can round
// differently.
void OverlapStretcher::crossfadeMono(float* out, const float* in) const {
  const int n = overlapLength;
  for (int i = 0; i < n; ++i) {
    out[i] = (static_cast<float>(n - i) * tailBuffer[i] + static_cast<float>(i) * in[i]) /
             static_cast<float>(n);
  }
}

}  // namespace pitchengine
