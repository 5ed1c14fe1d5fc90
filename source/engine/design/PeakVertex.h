#pragma once

// Where a sampled peak really lies: the vertex of the parabola through the largest sample
// `best` and its two neighbours, read through `at(index)`. Where the three do not bend down
// (a flat top) the sample itself.
template<class At>
double peakVertex(const At& at, int best)
{
    const double a = at(best - 1), b = at(best), d = at(best + 1);
    const double denominator = a - 2.0 * b + d;
    return best + (denominator < 0.0 ? 0.5 * (a - d) / denominator : 0.0);
}
