#include "DirectFir.h"

#include <algorithm>

DirectFir::DirectFir(const BenchFilters& filtersToUse, int maxBlock)
    : filters(filtersToUse), taps(filtersToUse.length())
{
    for (auto& h : history)
        h.assign(static_cast<size_t>(taps - 1 + maxBlock), 0.0f);
}

void DirectFir::process(const float* const* in, float* const* out, int numSamples)
{
    for (int e = 0; e < 2; ++e)
        std::fill_n(out[e], numSamples, 0.0f);

    const int past = taps - 1;
    for (int c = 0; c < 4; ++c)
    {
        float* h = history[c].data();
        std::copy_n(in[c], numSamples, h + past);
        const float* x = h + past;
        for (int e = 0; e < 2; ++e)
        {
            const float* coefficients = filters.taps[e][c].data();
            float* y = out[e];
            for (int k = 0; k < taps; ++k)
            {
                const float hk = coefficients[k];
                const float* xk = x - k;
                for (int i = 0; i < numSamples; ++i)
                    y[i] += hk * xk[i];
            }
        }
        std::copy_n(h + numSamples, past, h);
    }
}
