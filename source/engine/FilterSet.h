#pragma once

#include "Spectrum.h"

// One complete set of decoding filters as partition spectra, indexed [ear][channel][partition]
// (ear 0 left; channel 0 to 3 W, X, Y, Z). A set lives on the heap and is referenced by
// pointer, so that handing a prepared set to the engine is a pointer exchange.
struct FilterSet
{
    static constexpr int numEars = 2;
    static constexpr int numChannels = 4;
    static constexpr int maxPartitions = 100;

    Spectrum spectra[numEars][numChannels][maxPartitions];

    // Whether the first `partitions` partitions of the two ears are mirror images of each
    // other, as those of a left/right symmetric head are: the same filters for W, X and Z,
    // filters of opposite sign for Y (which points left).
    bool isMirrorImage(int partitions) const;
};
