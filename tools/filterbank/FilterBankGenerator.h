#pragma once

#include "FilterShaper.h"

#include <ostream>
#include <vector>

// Designs the fifteen built-in tables: three decoding methods at five sample rates, all from
// one head model. Only the left ear is designed; the right ear is its mirror image (same W,
// X and Z, negated Y), which makes the symmetries of a symmetric head exact by construction.
class FilterBankGenerator
{
  public:
    static constexpr int numTypes = 3;
    static const std::vector<int>& sampleRates();

    FilterBankGenerator();

    // tables()[type * number of bands + band - 1]: 4096 values, [ear][channel][tap].
    const std::vector<std::vector<float>>& tables() const { return bank; }

    // One line per table: level gain, left W peak, left energies and the energy shares lost
    // before tap 0, to the fades and after the last tap.
    void printSummary(std::ostream& out) const;

  private:
    static std::vector<float> mirrored(const FilterShaper::Filters& left);

    std::vector<std::vector<float>> bank;
    std::vector<FilterShaper::Filters> designs;
};
