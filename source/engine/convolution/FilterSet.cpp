/*
 * Compares the two ears of a filter set and copies the part of a set that is in use. Both methods
 * split the partition count into head and tail the same way, so they touch only the spectra that
 * count covers.
 */
#include "FilterSet.h"

namespace
{
template<typename S>
bool equalBins(const S& a, const S& b, float sign)
{
    // Equality is exact: a rounding difference in one bin, or a NaN, is enough for the ears not to
    // count as mirrored.
    for (int k = 0; k < S::numBins; ++k)
        if (a.re[k] != sign * b.re[k] || a.im[k] != sign * b.im[k])
            return false;
    return true;
}
} // namespace

bool FilterSet::isMirrorImage(int partitions) const
{
    const int head = headPartitionsOf(partitions);
    const int tail = tailPartitionsOf(partitions);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float sign = channel == 2 ? -1.0f : 1.0f;
        for (int p = 0; p < head; ++p)
            if (!equalBins(spectra[0][channel][p], spectra[1][channel][p], sign))
                return false;
        for (int p = 0; p < tail; ++p)
            if (!equalBins(tailSpectra[0][channel][p], tailSpectra[1][channel][p], sign))
                return false;
    }
    return true;
}

void FilterSet::copyInto(FilterSet& target, int partitions) const
{
    // Partitions of target beyond this count keep what they held, so the count has to travel with
    // the copy.
    const int head = headPartitionsOf(partitions);
    const int tail = tailPartitionsOf(partitions);
    for (int ear = 0; ear < numEars; ++ear)
        for (int channel = 0; channel < numChannels; ++channel)
        {
            std::copy_n(spectra[ear][channel], head, target.spectra[ear][channel]);
            std::copy_n(tailSpectra[ear][channel], tail, target.tailSpectra[ear][channel]);
        }
}
