/*
 * Cuts a filter into 512-tap head and 2048-tap tail partitions and transforms each into its place
 * in the set, leaving partitions beyond the count as they were.
 */
#include "FilterSetWriter.h"

#include <algorithm>

void FilterSetWriter::store(FilterSet& set, int ear, int channel, const float* taps, int partitions)
{
    const int count = std::clamp(partitions, 0, FilterSet::maxPartitions);
    for (int p = 0; p < FilterSet::headPartitionsOf(count); ++p)
    {
        std::copy_n(taps + p * FilterSet::partitionSize, FilterSet::partitionSize, stagingFrame);
        headFft.forward(stagingFrame, set.spectra[ear][channel][p]);
    }

    const int headTaps = FilterSet::headPartitions * FilterSet::partitionSize;
    const int tapCount = count * FilterSet::partitionSize;
    for (int p = 0; p < FilterSet::tailPartitionsOf(count); ++p)
    {
        const int first = headTaps + p * FilterSet::tailPartitionSize;
        const int length = std::min(FilterSet::tailPartitionSize, tapCount - first);
        std::copy_n(taps + first, length, longStagingFrame);
        // The frame is reused, so taps of the previous partition would remain behind a short one.
        // With 9 partitions, tapCount is 4608 and first is 4096: 512 taps are copied and 1536
        // zeroed.
        std::fill(longStagingFrame + length, longStagingFrame + FilterSet::tailPartitionSize, 0.0f);
        tailFft.forward(longStagingFrame, set.tailSpectra[ear][channel][p]);
    }
}
