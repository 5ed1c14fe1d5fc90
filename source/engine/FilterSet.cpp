#include "FilterSet.h"

namespace
{
bool equalBins(const Spectrum& a, const Spectrum& b, float sign)
{
    for (int k = 0; k < Spectrum::numBins; ++k)
        if (a.re[k] != sign * b.re[k] || a.im[k] != sign * b.im[k])
            return false;
    return true;
}
} // namespace

bool FilterSet::isMirrorImage(int partitions) const
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const float sign = channel == 2 ? -1.0f : 1.0f;
        for (int p = 0; p < partitions; ++p)
            if (!equalBins(spectra[0][channel][p], spectra[1][channel][p], sign))
                return false;
    }
    return true;
}
