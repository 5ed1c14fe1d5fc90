/*
 * Fills a flat store of filters from a measurement set, either by copying fetched ear pairs
 * straight in or by combining several pairs first. Each pair lands in one scratch buffer that the
 * next fetch reuses, so it has to be stored or accumulated before then. Sums build up in a second
 * buffer that also carries W over into the Z step. The buffers are sized once in the constructor
 * and only overwritten later, so a pointer from filter() stays valid across design() while the
 * samples behind it change.
 */
#include "SofaFilterDesigner.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t bufferLength = SofaFilterDesigner::filterLength;
}

SofaFilterDesigner::SofaFilterDesigner()
    : filters(numEars * numChannels * bufferLength, 0.0f), fetched(numEars * bufferLength, 0.0f),
      accumulators(numEars * bufferLength, 0.0f)
{
}

int SofaFilterDesigner::design(const SofaHrirSet& set)
{
    partitions = partitionCountFor(set.irLength);
    if (set.measurementCount == 4)
        designDirect(set);
    else
        designDecode(set);
    return partitions;
}

const float* SofaFilterDesigner::filter(int ear, int channel) const
{
    // Ear 1, channel 2 starts (1 * 4 + 2) = 6 buffers into the store.
    return filters.data() +
           (static_cast<size_t>(ear) * numChannels + static_cast<size_t>(channel)) * bufferLength;
}

float* SofaFilterDesigner::filterData(int ear, int channel)
{
    return filters.data() +
           (static_cast<size_t>(ear) * numChannels + static_cast<size_t>(channel)) * bufferLength;
}

int SofaFilterDesigner::partitionCountFor(int irLength)
{
    const float samples = static_cast<float>(std::min(irLength, filterLength));
    // 513 samples give 513 / 512, rounded up to 2 partitions; 0 samples give 0, which the clamp
    // raises to 1.
    const auto count = static_cast<int>(std::ceil(samples / static_cast<float>(partitionLength)));
    return std::clamp(count, 1, maxPartitions);
}

void SofaFilterDesigner::designDirect(const SofaHrirSet& set)
{
    // Indexed by channel, so the position in this list decides which filter a measurement becomes.
    constexpr int azimuths[numChannels] = {0, 90, 180, 270};
    for (int channel = 0; channel < numChannels; ++channel)
    {
        fetch(set, azimuths[channel], 0);
        storeFetched(channel);
    }
}

void SofaFilterDesigner::designDecode(const SofaHrirSet& set)
{
    // W: the four horizontal directions, each counted twice, then a quarter of the sum.
    clearAccumulators();
    // Float sums depend on the order of their terms, so reordering these directions can change the
    // last bits of W.
    for (const int az : {0, 180, 90, 270})
    {
        fetch(set, az, 0);
        accumulateFetched(2.0f);
    }
    scaleAccumulators(0.25);
    storeAccumulators(0);

    // Z continues from W: 2 h(0, 90) - W.
    for (float& a : accumulators)
        a = -a;
    fetch(set, 0, 90);
    accumulateFetched(2.0f);
    storeAccumulators(3);

    // These follow Z because each call clears the accumulators, and Z still needs W in them.
    storeDifference(set, 0, 180, 1);
    storeDifference(set, 90, 270, 2);
}

// X and Y: h(az, 0) - h(opposite, 0), accumulated as 2h - 2h and halved.
void SofaFilterDesigner::storeDifference(const SofaHrirSet& set, int azimuth, int opposite, int channel)
{
    clearAccumulators();
    fetch(set, azimuth, 0);
    accumulateFetched(2.0f);
    fetch(set, opposite, 0);
    accumulateFetched(-2.0f);
    scaleAccumulators(0.5);
    storeAccumulators(channel);
}

void SofaFilterDesigner::fetch(const SofaHrirSet& set, int az, int el)
{
    // The left ear fills the first half and the right ear the second, as the ear * bufferLength
    // offsets in the store methods expect.
    set.fetchNearest(fetched.data(), fetched.data() + bufferLength, az, el, 1.0f);
}

void SofaFilterDesigner::clearAccumulators()
{
    std::fill(accumulators.begin(), accumulators.end(), 0.0f);
}

void SofaFilterDesigner::accumulateFetched(float factor)
{
    // adding -2h is the same float operation as subtracting 2h
    for (size_t i = 0; i < accumulators.size(); ++i)
        accumulators[i] += factor * fetched[i];
}

void SofaFilterDesigner::scaleAccumulators(double factor)
{
    for (float& a : accumulators)
        a = static_cast<float>(static_cast<double>(a) * factor);
}

void SofaFilterDesigner::storeAccumulators(int channel)
{
    // The accumulators are copied, not consumed, which lets designDecode go on from W after
    // storing it.
    for (int ear = 0; ear < numEars; ++ear)
        std::copy_n(accumulators.data() + static_cast<size_t>(ear) * bufferLength, bufferLength,
                    filterData(ear, channel));
}

void SofaFilterDesigner::storeFetched(int channel)
{
    for (int ear = 0; ear < numEars; ++ear)
        std::copy_n(fetched.data() + static_cast<size_t>(ear) * bufferLength, bufferLength,
                    filterData(ear, channel));
}
