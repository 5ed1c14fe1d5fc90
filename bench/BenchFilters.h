#pragma once

#include <array>
#include <vector>

// The filters and the input every contender of the throughput comparison runs on.
struct BenchFilters
{
    int partitions = 1;
    // [ear][channel], partitions x 512 taps each.
    std::array<std::array<std::vector<float>, 4>, 2> taps;

    int length() const { return static_cast<int>(taps[0][0].size()); }
};

// One partition: the engine's initial built-in table. More: decaying noise, fixed seed.
BenchFilters makeBenchFilters(int partitions);

// Four channels of noise, `length` samples each, fixed seed.
std::array<std::vector<float>, 4> makeBenchInput(int length);

constexpr double benchSampleRate = 48000.0;
