#pragma once

#include "BenchFilters.h"

#include <array>
#include <vector>

// Time-domain reference contender: eight FIR filters, four channels summed into each ear.
// Vectorised over output samples (one multiply-add sweep per tap), which needs no
// reassociation of the sums.
class DirectFir
{
  public:
    DirectFir(const BenchFilters& filters, int maxBlock);

    void process(const float* const* in, float* const* out, int numSamples);

  private:
    const BenchFilters& filters;
    int taps;
    // Per channel: the last taps - 1 input samples, then the current block.
    std::array<std::vector<float>, 4> history;
};
