#include "BenchFilters.h"

#include "BuiltInFilterBank.h"

#include <cmath>
#include <random>

BenchFilters makeBenchFilters(int partitions)
{
    BenchFilters f;
    f.partitions = partitions;
    const int length = partitions * BuiltInFilterBank::numTaps;
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int e = 0; e < 2; ++e)
        for (int c = 0; c < 4; ++c)
        {
            auto& filter = f.taps[e][c];
            filter.resize(static_cast<size_t>(length));
            if (partitions == 1)
            {
                const float* table =
                    BuiltInFilterBank::initialTable() + (e * 4 + c) * BuiltInFilterBank::numTaps;
                filter.assign(table, table + BuiltInFilterBank::numTaps);
                continue;
            }
            for (int t = 0; t < length; ++t)
                filter[static_cast<size_t>(t)] = 0.05f * dist(rng) * std::exp(-t / (0.3f * length));
        }
    return f;
}

std::array<std::vector<float>, 4> makeBenchInput(int length)
{
    std::array<std::vector<float>, 4> input;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (auto& channel : input)
    {
        channel.resize(static_cast<size_t>(length));
        for (float& v : channel)
            v = dist(rng);
    }
    return input;
}
