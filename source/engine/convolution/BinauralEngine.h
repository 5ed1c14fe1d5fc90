#pragma once

#include "DecoderCrossfade.h"
#include "FilterSet.h"
#include "FilterSetWriter.h"
#include "RealFft.h"
#include "SofaFilters.h"
#include "Spectrum.h"
#include "SpectrumKernels.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// Turns four B-format channels (W, X, Y, Z; X front, Y left, Z up, W at FuMa weighting)
// into two ear signals: a gliding rotation and width stage, then a partitioned overlap-add FFT
// convolution with eight filters, a one-frame crossfade whenever a new filter set is switched
// in, and an output ring that delays everything by exactly 512 samples. When a parametric
// decoder is chosen (decoders), it runs beside the convolution on the same rotated block, and
// the ears come from it, or from both during a switch.
//
// The first 4096 taps of the filters (the head) run in 512-tap partitions, one frame of 512
// samples at a time. Taps from 4096 on (the tail) run in 2048-tap partitions over segments
// of four frames: a segment's spectra are taken in the first frame of the next segment, its
// products are summed over the four frames of that segment, and its output, complete at the
// end of that segment, is due one frame later (taps 4096 on reach no earlier than eight frames
// after the input). The work spreads over the frames; the result is the same convolution.
//
// renderBlock and prepareFilters belong to the audio thread. The rotation and width setters
// may run on any thread, also concurrently with each other and with renderBlock: every value
// they share is a lock-free atomic, so each one arrives whole. renderBlock reads the targets
// once per call. Two setters racing each other may leave targets that mix their values until
// the next change, as unsynchronised parameter writes always could.
class BinauralEngine
{
  public:
    static constexpr int numInputChannels = FilterSet::numChannels;
    static constexpr int numEars = FilterSet::numEars;
    static constexpr int partitionSize = 512;
    static constexpr int fftSize = Spectrum::fftSize;
    static constexpr int numBins = Spectrum::numBins;
    static constexpr int maxPartitions = FilterSet::maxPartitions;
    static constexpr int maxFilterTaps = maxPartitions * partitionSize;
    static constexpr int headPartitions = FilterSet::headPartitions;
    static constexpr int maxTailPartitions = FilterSet::maxTailPartitions;
    static constexpr int tailSegment = FilterSet::tailPartitionSize;
    static constexpr int framesPerSegment = FilterSet::partitionsPerTailPartition;
    static constexpr int tailFftSize = LongSpectrum::fftSize;
    static constexpr int maxBlockSamples = 8192;
    static constexpr int latencySamples = partitionSize;

    // Between calls the ring holds 1024 - inputFill samples not yet read (the finished
    // samples plus the stored tail of the last frame). A call of n samples with a fill f
    // completes at most (f + n) / 512 frames before reading, each storing a tail 512 further
    // on, so the last tail ends 1024 - f + 512 * ((f + n) / 512) <= 1024 + n samples after
    // the read position: 9216 samples for the longest call, never overtaking unread output.
    static constexpr int ringSamples = 2 * partitionSize + maxBlockSamples;

    static constexpr double glideThreshold = 0.00001;
    static constexpr double glideKeep = 0.995;
    static constexpr double glideTake = 0.005;

    BinauralEngine();
    BinauralEngine(const BinauralEngine&) = delete;
    BinauralEngine& operator=(const BinauralEngine&) = delete;

    // in: four channels W, X, Y, Z, all read whatever numChannels is; out: left and right.
    // Processes and writes min(numSamples, 8192) samples; the first numChannels channels
    // (at most 4) are convolved. in and out may point to the same memory.
    void renderBlock(const float* const* in, float* const* out, int numChannels, int numSamples);

    // Builds pendingFilters and raises newFiltersPending; the next completed frame
    // crossfades to them. useSofa 1 takes the installed SOFA filters (silence when none is
    // installed), any other value the built-in table in builtInStaging.
    void prepareFilters(int useSofa);

    // Stores a pair of time-domain filters (left, right; partitions x 512 taps each) as
    // partition spectra of channel `channel` in pendingFilters, through filterWriter.
    void storeFilter(const float* left, const float* right, int channel, int partitions);

    // Angles in turns (1 turn = 360 degrees): yaw turns X toward Y, pitch Z toward X,
    // roll Y toward Z, applied in that order about the fixed axes.
    void setYaw(float turns);
    void setPitch(float turns);
    void setRoll(float turns);
    // 1 keeps the full sound field, 0 collapses it onto W (raised by about 3 dB).
    void setWidth(float w);
    void updateRotation();

    // Input stage.
    alignas(64) float workBlock[numInputChannels][maxBlockSamples];
    std::array<std::atomic<float>, 9> rotationTarget{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // Starts at zero so that X, Y and Z fade in after construction.
    std::array<float, 9> rotationCurrent{};
    std::atomic<float> wGainTarget{1.0f};
    float wGainCurrent = 1.0f;

    // Convolution.
    alignas(64) float frameBuffer[numInputChannels][fftSize]{};
    alignas(64) float ifftOut[numEars][fftSize]{};
    alignas(64) float outputRing[numEars][ringSamples]{};
    // Frequency-domain delay line of the head, [channel][slot].
    std::unique_ptr<Spectrum[][headPartitions]> inputSpectra;
    Spectrum accumSpectrum[numEars]{};
    RealFft fft;
    // Partitions of 512 taps in the active and the pending set, head and tail together.
    int activePartitions = 1;
    int pendingPartitions = 1;
    int currentSlot = 0;

    // The tail: the segment being gathered (its second half stays zero), the delay line of
    // segment spectra [channel][slot], the sums being formed over the frames of a segment, and
    // the output of the last completed segment (tailOutput, due frame by frame over the next
    // four frames) with the half it leaves for the segment after (tailOverlap).
    alignas(64) float tailFrame[numInputChannels][tailFftSize]{};
    std::unique_ptr<LongSpectrum[][maxTailPartitions]> tailInputSpectra;
    LongSpectrum tailAccum[numEars]{};
    alignas(64) float tailIfftOut[numEars][tailFftSize]{};
    alignas(64) float tailOutput[numEars][tailSegment]{};
    alignas(64) float tailOverlap[numEars][tailSegment]{};
    LongRealFft tailFft;
    int activeTailPartitions = 0;
    int currentTailSlot = 0;
    // Which frame of the segment the next frame is, 0 to 3.
    int tailPhase = 0;
    int inputFill = 0;
    int ringReadPos = 0;
    int ringWritePos = partitionSize;

    // Filter sets: swapped, not copied, when the pending set is switched in. A set prepared
    // elsewhere is handed in the same way, by exchanging it with pendingFilters and then
    // setting pendingPartitions and newFiltersPending.
    std::unique_ptr<FilterSet> activeFilters;
    std::unique_ptr<FilterSet> pendingFilters;
    // Set from the active set's own spectra whenever a set is switched in (see sumPartition).
    bool activeMirrorImage = false;
    FilterSetWriter filterWriter;
    std::array<std::vector<float>, numEars> timeBuffers;
    bool newFiltersPending = false;
    float builtInStaging[numEars][numInputChannels][partitionSize]{};

    // The linear decode above or the parametric decoder, on the input stage's workBlock.
    DecoderCrossfade decoders;

    // The listener's own filters, prepared off the audio thread; prepareFilters(1) copies
    // them. Whoever replaces them must keep the audio thread out meanwhile (the processor
    // holds the host's callback lock for the exchange).
    std::unique_ptr<SofaFilters> sofaFilters;

    // Rotation state: yaw, pitch, roll at index 0, 1, 2.
    std::array<std::atomic<float>, 3> cosAngle{1.0f, 1.0f, 1.0f};
    std::array<std::atomic<float>, 3> sinAngle{0.0f, 0.0f, 0.0f};
    std::array<std::atomic<float>, 3> angleTurns{0.0f, 0.0f, 0.0f};
    std::atomic<float> widthScale{1.0f};

  private:
    static_assert(std::atomic<float>::is_always_lock_free);
    static_assert(numInputChannels <= SpectrumKernels::maxChannels);

    void setAngle(int index, float turns);
    void runGainStage(const float* in, int n);
    void runMatrixStage(const float* const* in, int n);
    void processFrame(int consumed, int take, int channels);
    void convolveFrame(const FilterSet& filters, int partitions, int channels, bool mirrorImage);
    void transformTailSegment(int channels);
    void gatherTailFrame(int channels);
    void addTailSlice();
    void convolveTail(int channels);
    void finishTailSegment();
    void restartTail(int channels, int tailPartitions);
    void inverseTransform();
    void addFirstHalf();
    void addFirstHalfWeighted(bool fadeIn);
    void storeTail();
    void switchFilters(int channels);
    void prepareBuiltInFilters();
    void prepareSofaFilters();
    void deliverOutput(float* const* out, int n);
};
