#include "BinauralEngine.h"

#include "Avx2Dispatch.h"
#include "BuiltInFilterBank.h"
#include "SampleKernels.h"
#include "SpectrumKernels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float inverseFftScale = 0.0009765625f;       // 1 / 1024
constexpr float inverseTailFftScale = 0.000244140625f; // 1 / 4096
constexpr float crossfadeStep = 0.001953125f;          // 1 / 512
constexpr float turnToRadians = 6.2831855f;
constexpr auto relaxed = std::memory_order_relaxed;

// One step of the per-sample glide; a value close enough to its target takes it over exactly.
float glide(float current, float target)
{
    if (std::fabs(current - target) > BinauralEngine::glideThreshold)
        return static_cast<float>(BinauralEngine::glideKeep * current + BinauralEngine::glideTake * target);
    return target;
}

// The rotation and width matrix applied to n samples of X, Y and Z. The caller's input never
// lies in the engine's work block; saying so lets the loop vectorise without run-time checks.
[[gnu::always_inline]] inline void matrixLoop(const std::array<float, 9>& matrix, const float* __restrict x,
                                              const float* __restrict y, const float* __restrict z,
                                              float* __restrict toX, float* __restrict toY,
                                              float* __restrict toZ, int n)
{
    const auto [m0, m1, m2, m3, m4, m5, m6, m7, m8] = matrix;
    for (int i = 0; i < n; ++i)
    {
        toX[i] = m0 * x[i] + m1 * y[i] + m2 * z[i];
        toY[i] = m3 * x[i] + m4 * y[i] + m5 * z[i];
        toZ[i] = m6 * x[i] + m7 * y[i] + m8 * z[i];
    }
}

#ifdef ORVELLA_AVX2_KERNELS
[[gnu::target("avx2")]] void applyMatrixAvx2(const std::array<float, 9>& matrix, const float* x,
                                             const float* y, const float* z, float* toX, float* toY,
                                             float* toZ, int n)
{
    matrixLoop(matrix, x, y, z, toX, toY, toZ, n);
}
#endif

void applyMatrix(const std::array<float, 9>& matrix, const float* x, const float* y, const float* z,
                 float* toX, float* toY, float* toZ, int n)
{
#ifdef ORVELLA_AVX2_KERNELS
    if (Avx2Dispatch::available)
        return applyMatrixAvx2(matrix, x, y, z, toX, toY, toZ, n);
#endif
    matrixLoop(matrix, x, y, z, toX, toY, toZ, n);
}

// Adds partition k's products to the two sums (sets them afresh at k = 0): each channel's
// filter spectra of partition k against the delay line's spectrum from k slots before the
// newest (`newest`, in a line of `slots`). The head and the tail each call it with their own
// partition length.
//
// The ears of a left/right symmetric head hear W, X and Z through the same filters and Y
// through filters of opposite sign: for such a set (`mirrorImage`) one sum of W, X and Z and
// one of Y, taken together and apart after the last partition, give both ears with half the
// products. The built-in filters are such a set.
template<typename S, std::size_t Slots, std::size_t Partitions>
void sumPartition(const S (*line)[Slots], int newest, int slots,
                  const S (&filters)[FilterSet::numEars][FilterSet::numChannels][Partitions], int k, int channels,
                  bool mirrorImage, S (&sums)[FilterSet::numEars])
{
    const int slot = newest - k < 0 ? newest - k + slots : newest - k;
    std::array<const S*, FilterSet::numChannels> x{};
    std::array<const S*, FilterSet::numChannels> left{};
    std::array<const S*, FilterSet::numChannels> right{};
    for (int c = 0; c < channels; ++c)
    {
        x[c] = &line[c][slot];
        left[c] = &filters[0][c][k];
        right[c] = &filters[1][c][k];
    }
    if (mirrorImage)
        SpectrumKernels::sumMirrorImageProducts(x.data(), left.data(), channels, k > 0, k == slots - 1, sums[0],
                                                sums[1]);
    else
        SpectrumKernels::sumProductPairs(x.data(), left.data(), right.data(), channels, k > 0, sums[0], sums[1]);
}
} // namespace

static_assert(BinauralEngine::ringSamples % BinauralEngine::partitionSize == 0,
              "frames are added to the ring in whole partitions without wrapping");
static_assert(BuiltInFilterBank::numTaps == BinauralEngine::partitionSize);

BinauralEngine::BinauralEngine()
    // Left unset: every partition is written before it is read (the delay lines are cleared
    // as far as a set reaches whenever one is switched in), and the 8 MB of the filter sets and
    // the delay lines would otherwise be written through once per instance, most of it never
    // used again with short filters.
    : inputSpectra(std::make_unique_for_overwrite<Spectrum[][headPartitions]>(numInputChannels)),
      tailInputSpectra(std::make_unique_for_overwrite<LongSpectrum[][maxTailPartitions]>(numInputChannels)),
      activeFilters(std::make_unique_for_overwrite<FilterSet>()),
      pendingFilters(std::make_unique_for_overwrite<FilterSet>())
{
    for (auto& buffer : timeBuffers)
        buffer.assign(maxFilterTaps, 0.0f);

    std::copy_n(BuiltInFilterBank::initialTable(), BuiltInFilterBank::tableSize, &builtInStaging[0][0][0]);
    for (int c = 0; c < numInputChannels; ++c)
    {
        for (int e = 0; e < numEars; ++e)
            std::copy_n(builtInStaging[e][c], partitionSize, timeBuffers[e].data());
        storeFilter(timeBuffers[0].data(), timeBuffers[1].data(), c, 1);
        for (int e = 0; e < numEars; ++e)
            activeFilters->spectra[e][c][0] = pendingFilters->spectra[e][c][0];
    }
    activeMirrorImage = activeFilters->isMirrorImage(1);
}

void BinauralEngine::renderBlock(const float* const* in, float* const* out, int numChannels, int numSamples)
{
    const int n = std::clamp(numSamples, 0, maxBlockSamples);
    const int channels = std::clamp(numChannels, 0, numInputChannels);

    runGainStage(in[0], n);
    runMatrixStage(in, n);

    int consumed = 0;
    while (inputFill + (n - consumed) >= partitionSize)
    {
        const int take = partitionSize - inputFill;
        processFrame(consumed, take, channels);
        consumed += take;
    }
    const int rest = n - consumed;
    for (int c = 0; c < channels; ++c)
        std::copy_n(workBlock[c] + consumed, rest, frameBuffer[c] + inputFill);
    inputFill += rest;

    deliverOutput(out, n);
    const float* rotated[numInputChannels] = {workBlock[0], workBlock[1], workBlock[2], workBlock[3]};
    decoders.render(rotated, channels, out, n);
}

// A glide step that changes nothing has reached a fixed point of the glide (the target, or a
// value so close to a target of 1 or more that 0.005 of the difference rounds away), so every
// later sample of the call would see the same value: the rest of the call runs with it
// in a plain loop.
void BinauralEngine::runGainStage(const float* in, int n)
{
    const float target = wGainTarget.load(relaxed);
    float* w = workBlock[0];
    int i = 0;
    while (i < n)
    {
        const float next = glide(wGainCurrent, target);
        const bool stationary = next == wGainCurrent;
        wGainCurrent = next;
        w[i] = in[i] * next;
        ++i;
        if (stationary)
            break;
    }
    SampleKernels::multiply(in + i, wGainCurrent, w + i, n - i);
}

void BinauralEngine::runMatrixStage(const float* const* in, int n)
{
    std::array<float, 9> target;
    for (size_t k = 0; k < target.size(); ++k)
        target[k] = rotationTarget[k].load(relaxed);

    const float* x = in[1];
    const float* y = in[2];
    const float* z = in[3];
    float* toX = workBlock[1];
    float* toY = workBlock[2];
    float* toZ = workBlock[3];

    int i = 0;
    while (i < n)
    {
        std::array<float, 9> next;
        for (size_t k = 0; k < next.size(); ++k)
            next[k] = glide(rotationCurrent[k], target[k]);
        const bool stationary = next == rotationCurrent;
        rotationCurrent = next;
        const auto& m = rotationCurrent;
        toX[i] = m[0] * x[i] + m[1] * y[i] + m[2] * z[i];
        toY[i] = m[3] * x[i] + m[4] * y[i] + m[5] * z[i];
        toZ[i] = m[6] * x[i] + m[7] * y[i] + m[8] * z[i];
        ++i;
        if (stationary)
            break;
    }
    applyMatrix(rotationCurrent, x + i, y + i, z + i, toX + i, toY + i, toZ + i, n - i);
}

void BinauralEngine::processFrame(int consumed, int take, int channels)
{
    const bool withTail = activeTailPartitions > 0;
    if (withTail && tailPhase == 0)
        transformTailSegment(channels);
    for (int c = 0; c < channels; ++c)
    {
        std::copy_n(workBlock[c] + consumed, take, frameBuffer[c] + inputFill);
        fft.forward(frameBuffer[c], inputSpectra[c][currentSlot]);
    }
    if (withTail)
        gatherTailFrame(channels);
    convolveFrame(*activeFilters, FilterSet::headPartitionsOf(activePartitions), channels, activeMirrorImage);
    inverseTransform();
    // A frame without channels adds nothing to the ring, as the head's silent sums do.
    if (withTail && channels > 0)
        addTailSlice();

    if (newFiltersPending)
        switchFilters(channels);
    else
        addFirstHalf();
    storeTail();

    // A set switched in this frame starts its own tail here (or has none).
    if (activeTailPartitions > 0)
        convolveTail(channels);
    if (++currentSlot == FilterSet::headPartitionsOf(activePartitions))
        currentSlot = 0;
    if (++tailPhase == framesPerSegment)
        tailPhase = 0;
    inputFill = 0;
}

void BinauralEngine::convolveFrame(const FilterSet& filters, int partitions, int channels, bool mirrorImage)
{
    if (channels == 0)
    {
        // Nothing refreshes the sums: deliver a silent frame rather than repeat the last one.
        std::fill_n(accumSpectrum, numEars, Spectrum{});
        return;
    }
    for (int k = 0; k < partitions; ++k)
        sumPartition(inputSpectra.get(), currentSlot, partitions, filters.spectra, k, channels, mirrorImage,
                     accumSpectrum);
}

// The segment completed in the frames before goes into the delay line of the tail.
void BinauralEngine::transformTailSegment(int channels)
{
    if (++currentTailSlot == activeTailPartitions)
        currentTailSlot = 0;
    for (int c = 0; c < channels; ++c)
        tailFft.forward(tailFrame[c], tailInputSpectra[c][currentTailSlot]);
}

void BinauralEngine::gatherTailFrame(int channels)
{
    for (int c = 0; c < channels; ++c)
        std::copy_n(frameBuffer[c], partitionSize, tailFrame[c] + tailPhase * partitionSize);
}

// The tail's share of this frame's output, in the first half so that a switch fades it out
// together with the head's.
void BinauralEngine::addTailSlice()
{
    for (int e = 0; e < numEars; ++e)
        SampleKernels::addTo(tailOutput[e] + tailPhase * partitionSize, ifftOut[e], partitionSize);
}

// Some of the tail's partitions each frame, each with the segment spectrum it meets; the last
// frame of a segment turns the finished sums into output. The segment's work is counted in
// partitions' products, its four forward transforms (in the first frame) as two, its two
// inverse ones (in the last) as two, and every frame takes a quarter of the count: the frames
// with the transforms take fewer products, so that no frame of the four stands out.
void BinauralEngine::convolveTail(int channels)
{
    constexpr int forwardUnits = 2;
    constexpr int inverseUnits = 2;
    const int partitions = activeTailPartitions;
    const int units = forwardUnits + partitions + inverseUnits;
    const auto partitionAt = [&](int phase)
    { return std::clamp(phase * units / framesPerSegment - forwardUnits, 0, partitions); };

    if (channels == 0)
        std::fill_n(tailAccum, numEars, LongSpectrum{});
    const int end = channels == 0 ? 0 : partitionAt(tailPhase + 1);
    for (int k = partitionAt(tailPhase); k < end; ++k)
        sumPartition(tailInputSpectra.get(), currentTailSlot, partitions, activeFilters->tailSpectra, k, channels,
                     activeMirrorImage, tailAccum);
    if (tailPhase == framesPerSegment - 1)
        finishTailSegment();
}

// The first half of the segment's output is due over the next four frames, the second half
// over the four after, added to that segment's own.
void BinauralEngine::finishTailSegment()
{
    for (int e = 0; e < numEars; ++e)
    {
        tailFft.inverse(tailAccum[e], tailIfftOut[e], inverseTailFftScale);
        std::copy_n(tailOverlap[e], tailSegment, tailOutput[e]);
        SampleKernels::addTo(tailIfftOut[e], tailOutput[e], tailSegment);
        std::copy_n(tailIfftOut[e] + tailSegment, tailSegment, tailOverlap[e]);
    }
}

// Scaling the bins by 1/1024, a power of two, gives exactly the samples scaled afterwards.
void BinauralEngine::inverseTransform()
{
    for (int e = 0; e < numEars; ++e)
        fft.inverse(accumSpectrum[e], ifftOut[e], inverseFftScale);
}

void BinauralEngine::addFirstHalf()
{
    for (int e = 0; e < numEars; ++e)
        SampleKernels::addTo(ifftOut[e], outputRing[e] + ringWritePos, partitionSize);
}

void BinauralEngine::addFirstHalfWeighted(bool fadeIn)
{
    for (int e = 0; e < numEars; ++e)
        for (int i = 0; i < partitionSize; ++i)
        {
            const float rising = static_cast<float>(i) * crossfadeStep;
            outputRing[e][ringWritePos + i] += (fadeIn ? rising : 1.0f - rising) * ifftOut[e][i];
        }
}

void BinauralEngine::storeTail()
{
    ringWritePos += partitionSize;
    if (ringWritePos == ringSamples)
        ringWritePos = 0;
    for (int e = 0; e < numEars; ++e)
        std::copy_n(ifftOut[e] + partitionSize, partitionSize, outputRing[e] + ringWritePos);
}

// The old filters' first half fades out, the new filters' output of this frame alone fades in;
// the delay line restarts so that the new filters never see spectra the old set produced.
void BinauralEngine::switchFilters(int channels)
{
    addFirstHalfWeighted(false);

    const int partitions = std::clamp(pendingPartitions, 1, maxPartitions);
    for (int c = 0; c < channels; ++c)
    {
        auto& line = inputSpectra[c];
        if (currentSlot != 0)
            line[0] = line[currentSlot];
        std::fill(line + 1, line + FilterSet::headPartitionsOf(partitions), Spectrum{});
    }
    currentSlot = 0;
    const bool mirrorImage = pendingFilters->isMirrorImage(partitions);
    convolveFrame(*pendingFilters, 1, channels, mirrorImage);
    inverseTransform();
    addFirstHalfWeighted(true);

    std::swap(activeFilters, pendingFilters);
    activeMirrorImage = mirrorImage;
    activePartitions = partitions;
    restartTail(channels, FilterSet::tailPartitionsOf(partitions));
    newFiltersPending = false;
}

// The tail starts again with this frame as the first of a segment: it hears nothing from
// before the switch, and nothing the old set left in it is delivered.
void BinauralEngine::restartTail(int channels, int tailPartitions)
{
    activeTailPartitions = tailPartitions;
    currentTailSlot = 0;
    tailPhase = 0;
    if (tailPartitions == 0)
        return;
    for (int c = 0; c < numInputChannels; ++c)
    {
        float* segment = tailFrame[c];
        if (c < channels)
            std::copy_n(frameBuffer[c], partitionSize, segment);
        else
            std::fill_n(segment, partitionSize, 0.0f);
        std::fill(segment + partitionSize, segment + tailSegment, 0.0f);
        std::fill(tailInputSpectra[c], tailInputSpectra[c] + tailPartitions, LongSpectrum{});
    }
    std::fill_n(tailAccum, numEars, LongSpectrum{});
    for (int e = 0; e < numEars; ++e)
    {
        std::fill_n(tailOutput[e], tailSegment, 0.0f);
        std::fill_n(tailOverlap[e], tailSegment, 0.0f);
    }
}

void BinauralEngine::deliverOutput(float* const* out, int n)
{
    const int first = std::min(n, ringSamples - ringReadPos);
    for (int e = 0; e < numEars; ++e)
    {
        float* ring = outputRing[e];
        std::copy_n(ring + ringReadPos, first, out[e]);
        std::fill_n(ring + ringReadPos, first, 0.0f);
        std::copy_n(ring, n - first, out[e] + first);
        std::fill_n(ring, n - first, 0.0f);
    }
    ringReadPos = (ringReadPos + n) % ringSamples;
}

void BinauralEngine::prepareFilters(int useSofa)
{
    if (useSofa == 1)
        prepareSofaFilters();
    else
        prepareBuiltInFilters();
    newFiltersPending = true;
}

void BinauralEngine::prepareSofaFilters()
{
    if (sofaFilters == nullptr)
    {
        // An empty set decodes to silence: one partition of zeros.
        pendingPartitions = 1;
        for (auto& ear : pendingFilters->spectra)
            for (auto& channel : ear)
                channel[0] = Spectrum{};
        return;
    }
    sofaFilters->copyInto(*pendingFilters);
    pendingPartitions = sofaFilters->partitionCount();
}

void BinauralEngine::prepareBuiltInFilters()
{
    pendingPartitions = 1;
    for (int c = 0; c < numInputChannels; ++c)
        storeFilter(builtInStaging[0][c], builtInStaging[1][c], c, 1);
}

void BinauralEngine::storeFilter(const float* left, const float* right, int channel, int partitions)
{
    filterWriter.store(*pendingFilters, 0, channel, left, partitions);
    filterWriter.store(*pendingFilters, 1, channel, right, partitions);
}

void BinauralEngine::setYaw(float turns)
{
    setAngle(0, turns);
}

void BinauralEngine::setPitch(float turns)
{
    setAngle(1, turns);
}

void BinauralEngine::setRoll(float turns)
{
    setAngle(2, turns);
}

void BinauralEngine::setAngle(int index, float turns)
{
    angleTurns[index].store(turns, relaxed);
    const float angle = turns * turnToRadians;
    cosAngle[index].store(std::cos(angle), relaxed);
    sinAngle[index].store(std::sin(angle), relaxed);
    updateRotation();
}

void BinauralEngine::setWidth(float w)
{
    widthScale.store(w, relaxed);
    wGainTarget.store(static_cast<float>(1.4142 - 0.4142 * w), relaxed);
    updateRotation();
}

// Rx(roll) * Ry(pitch) * Rz(yaw), scaled by the width.
void BinauralEngine::updateRotation()
{
    const float cy = cosAngle[0].load(relaxed);
    const float sy = sinAngle[0].load(relaxed);
    const float cp = cosAngle[1].load(relaxed);
    const float sp = sinAngle[1].load(relaxed);
    const float cr = cosAngle[2].load(relaxed);
    const float sr = sinAngle[2].load(relaxed);
    const float w = widthScale.load(relaxed);

    const float m[9] = {
        w * cy * cp,
        -w * sy * cp,
        w * sp, //
        w * (sr * sp * cy + cr * sy),
        w * (cy * cr - sr * sp * sy),
        -w * sr * cp, //
        w * (sr * sy - cr * sp * cy),
        w * (cr * sp * sy + cy * sr),
        w * cr * cp,
    };
    for (size_t k = 0; k < rotationTarget.size(); ++k)
        rotationTarget[k].store(m[k], relaxed);
}
