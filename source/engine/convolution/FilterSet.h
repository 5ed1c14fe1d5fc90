#pragma once

#include "Spectrum.h"

#include <algorithm>

// One complete set of decoding filters as partition spectra, indexed [ear][channel][partition]
// (ear 0 left; channel 0 to 3 W, X, Y, Z). A set lives on the heap and is referenced by
// pointer, so that handing a prepared set to the engine is a pointer exchange.
//
// A set's length counts 512-tap partitions, up to 100. The first 8 (the head, 4096 taps) are
// kept as 512-tap spectra; whatever lies beyond is kept as 2048-tap spectra (the tail, its last
// partition zero-padded), which the engine convolves once every four frames: a long set then
// reads about a fifth of the spectra a frame that it would in 512-tap partitions.
struct FilterSet
{
    static constexpr int numEars = 2;
    static constexpr int numChannels = 4;
    static constexpr int maxPartitions = 100;
    static constexpr int partitionSize = 512;
    static constexpr int headPartitions = 8;
    static constexpr int tailPartitionSize = 2048;
    static constexpr int partitionsPerTailPartition = tailPartitionSize / partitionSize;
    static constexpr int maxTailPartitions =
        (maxPartitions - headPartitions + partitionsPerTailPartition - 1) / partitionsPerTailPartition;

    // How a set of `partitions` 512-tap partitions divides into head and tail.
    static constexpr int headPartitionsOf(int partitions) { return std::min(partitions, headPartitions); }
    static constexpr int tailPartitionsOf(int partitions)
    {
        const int beyondHead = std::max(partitions - headPartitions, 0);
        return (beyondHead + partitionsPerTailPartition - 1) / partitionsPerTailPartition;
    }

    Spectrum spectra[numEars][numChannels][headPartitions];
    LongSpectrum tailSpectra[numEars][numChannels][maxTailPartitions];

    // Whether the first `partitions` partitions of the two ears are mirror images of each
    // other, as those of a left/right symmetric head are: the same filters for W, X and Z,
    // filters of opposite sign for Y (which points left).
    bool isMirrorImage(int partitions) const;

    // Copies the spectra of the first `partitions` partitions into `target`.
    void copyInto(FilterSet& target, int partitions) const;
};
