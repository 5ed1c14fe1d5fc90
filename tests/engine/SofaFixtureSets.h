#pragma once

// In-memory SofaHrirSet builders for tests that need no file.

#include "SofaHrirSet.h"

#include <functional>
#include <vector>

namespace sofa_fixture
{
struct Direction
{
    float azimuth;
    float elevation;
    float distance;
};

// A loaded-looking set (fileId nonzero) with zero delays whose sample n of ear of
// measurement m is sample(m, ear, n).
inline SofaHrirSet memorySet(const std::vector<Direction>& directions, int irLength,
                             const std::function<float(int, int, int)>& sample, uint32_t rate = 48000)
{
    SofaHrirSet set;
    set.fileId = 65536;
    set.irLength = irLength;
    set.sampleRate = rate;
    set.responseRate = rate;
    set.measurementCount = static_cast<int32_t>(directions.size());
    set.delays.assign(2 * directions.size(), 0);
    for (const Direction& d : directions)
    {
        set.azimuth.push_back(d.azimuth);
        set.elevation.push_back(d.elevation);
        set.distance.push_back(d.distance);
    }
    set.impulseResponses.reserve(2 * directions.size() * static_cast<size_t>(irLength));
    for (int m = 0; m < set.measurementCount; ++m)
        for (int ear = 0; ear < 2; ++ear)
            for (int n = 0; n < irLength; ++n)
                set.impulseResponses.push_back(sample(m, ear, n));
    return set;
}

// Response (m, ear) is the constant 100 m + ear + 1, so a fetched buffer tells its source.
inline SofaHrirSet labelledSet(const std::vector<Direction>& directions, int irLength)
{
    return memorySet(directions, irLength,
                     [](int m, int ear, int) { return static_cast<float>(100 * m + ear + 1); });
}
} // namespace sofa_fixture
