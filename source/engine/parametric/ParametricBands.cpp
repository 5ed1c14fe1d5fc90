/*
 * Splits the transform's bins into adjoining bands once, in the constructor; the frequency queries
 * derive from those edges and the sample rate.
 */
#include "ParametricBands.h"

#include <algorithm>
#include <cmath>

ParametricBands::ParametricBands(double sampleRate) : rate(sampleRate)
{
    // DC has no direction of its own: it shares the first band with bin 1.
    int bin = 2;
    edges[0] = 0;
    bands = 1;
    const int top = static_cast<int>(std::ceil(topBandFrom / binHz()));
    while (bin < numBins - 1 && bin < top && bands < maxBands - 1)
    {
        edges[static_cast<std::size_t>(bands++)] = bin;
        // Rounding alone would stall at 2 (2.3 rounds back to 2); bin 11 is the first to advance
        // by two, to 13.
        bin = std::max(bin + 1, static_cast<int>(std::lround(bin * widthRatio)));
    }
    // The last step may overshoot Nyquist at low rates; clamping keeps at least one bin in the
    // last band.
    edges[static_cast<std::size_t>(bands++)] = std::min(bin, numBins - 1);
    edges[static_cast<std::size_t>(bands)] = numBins;
}

double ParametricBands::lowHz(int band) const
{
    return band == 0 ? 0.0 : (firstBin(band) - 0.5) * binHz();
}

double ParametricBands::highHz(int band) const
{
    return band == bands - 1 ? 0.5 * rate : (endBin(band) - 0.5) * binHz();
}

double ParametricBands::centreHz(int band) const
{
    return 0.5 * (firstBin(band) + endBin(band) - 1) * binHz();
}
