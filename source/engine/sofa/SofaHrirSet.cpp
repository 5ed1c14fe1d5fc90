#include "SofaHrirSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void SofaHrirSet::clear()
{
    // swap with empty vectors so the memory is really given back, not just the sizes reset
    std::vector<int32_t>().swap(delays);
    std::vector<float>().swap(azimuth);
    std::vector<float>().swap(elevation);
    std::vector<float>().swap(distance);
    std::vector<float>().swap(impulseResponses);
    fileId = 0;
    irLength = 0;
    sampleRate = 0;
    measurementCount = 0;
    responseRate = 0;
}

void SofaHrirSet::fetchNearest(float* left, float* right, int az, int el, float dist) const
{
    std::fill_n(left, timeBufferLength, 0.0f);
    std::fill_n(right, timeBufferLength, 0.0f);
    if (isEmpty() || measurementCount <= 0)
        return;

    const int m = nearestMeasurement(az, el, dist);
    const int delayLeft = clampDelay(delays[2 * static_cast<size_t>(m)]);
    const int delayRight = clampDelay(delays[2 * static_cast<size_t>(m) + 1]);
    placeResponse(left, m, 0, delayLeft);
    placeResponse(right, m, 1, delayRight);

    // a response cut at the buffer end would end in a step; a short fade hides it
    if (irLength > timeBufferLength - std::max(delayLeft, delayRight))
    {
        for (int k = 0; k < 10; ++k)
        {
            const float weight = static_cast<float>(k) / 10.0f;
            left[timeBufferLength - 1 - k] *= weight;
            right[timeBufferLength - 1 - k] *= weight;
        }
    }
}

int SofaHrirSet::nearestMeasurement(int az, int el, float dist) const
{
    // Plain summed distance in degrees without wrapping the azimuth; "<=" lets the highest
    // index win a tie, and a set with nothing within 1000 falls back to measurement 0.
    float best = 1000.0f;
    int bestIndex = 0;
    for (int m = 0; m < measurementCount; ++m)
    {
        const auto e = static_cast<float>(std::fabs(static_cast<double>(elevation[m]) - el));
        const auto a = static_cast<float>(std::fabs(static_cast<double>(azimuth[m]) - az));
        const auto r = static_cast<float>(std::fabs(static_cast<double>(distance[m]) - dist));
        const float d = e + a + r;
        if (d <= best)
        {
            best = d;
            bestIndex = m;
        }
    }
    return bestIndex;
}

void SofaHrirSet::placeResponse(float* buffer, int measurement, int ear, int delay) const
{
    const int count = std::min(irLength, timeBufferLength - delay);
    if (count <= 0)
        return;
    const float* source = impulseResponses.data() +
                          (2 * static_cast<size_t>(measurement) + ear) * static_cast<size_t>(irLength);
    std::memcpy(buffer + delay, source, static_cast<size_t>(count) * sizeof(float));
}

int SofaHrirSet::clampDelay(int32_t delay)
{
    // A negative onset would put samples before the buffer start; it can only come from a
    // broken file, so such a response simply starts at sample 0. Delays past the buffer end
    // leave that ear silent.
    return std::clamp<int32_t>(delay, 0, timeBufferLength);
}
