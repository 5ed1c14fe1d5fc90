/*
 * Resamples a whole measurement set in two stages: a plan fixes one lead, the part of it the
 * delays can take up and the new length, then signals and delays are written from that plan. Every
 * measurement gets the same lead and the same deduction, so time differences survive up to
 * rounding. The size check sits between the stages, so an oversized result is refused before the
 * output is allocated.
 */
#include "SofaSetResampler.h"

#include "Resampler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

namespace
{
struct Plan
{
    size_t lead = 0;      // output samples put ahead of every response
    int64_t absorbed = 0; // of which the delays give up
    size_t outputLength = 0;
};

// Zeros at the start of a response leave room for its ringing, so the response with the fewest
// decides for the set. If every response is silent, the result stays at the largest size_t.
size_t fewestLeadingZeros(const SofaHrirSet& set)
{
    // silent responses do not ring, so they do not count
    size_t fewest = std::numeric_limits<size_t>::max();
    const auto length = static_cast<size_t>(set.irLength);
    for (size_t start = 0; start < set.impulseResponses.size(); start += length)
    {
        const float* x = set.impulseResponses.data() + start;
        const size_t zeros =
            static_cast<size_t>(std::find_if(x, x + length, [](float v) { return v != 0.0f; }) - x);
        if (zeros < length)
            fewest = std::min(fewest, zeros);
    }
    return fewest;
}

int64_t scaledDelay(int32_t delay, uint32_t from, uint32_t to)
{
    // Multiplying in double avoids integer overflow: 10 samples at 44100 Hz become 21.77 at 96000
    // Hz, rounded to 22.
    return static_cast<int64_t>(std::llround(static_cast<double>(delay) * to / from));
}

Plan makePlan(const SofaHrirSet& source, const Resampler& resampler, uint32_t targetRate)
{
    Plan plan;
    plan.lead = resampler.leadFor(fewestLeadingZeros(source));
    plan.outputLength = plan.lead + resampler.outputLength(static_cast<size_t>(source.irLength));
    // fetchNearest treats negative delays as 0, so that is what they can give up
    int64_t smallestDelay = std::numeric_limits<int64_t>::max();
    for (const int32_t d : source.delays)
        smallestDelay =
            std::min(smallestDelay, std::max<int64_t>(0, scaledDelay(d, source.responseRate, targetRate)));
    // With a lead of 80 and a smallest delay of 30, every delay drops by 30 and the set starts 50
    // samples later.
    plan.absorbed = std::min(static_cast<int64_t>(plan.lead), smallestDelay);
    return plan;
}

void resampleInto(const SofaHrirSet& source, const Resampler& resampler, const Plan& plan,
                  uint32_t targetRate, SofaHrirSet& target)
{
    const auto inputLength = static_cast<size_t>(source.irLength);
    const size_t numSignals = 2 * static_cast<size_t>(source.measurementCount);

    target.impulseResponses.resize(numSignals * plan.outputLength);
    target.delays.resize(source.delays.size());
    target.azimuth = source.azimuth;
    target.elevation = source.elevation;
    target.distance = source.distance;

    resampler.process(source.impulseResponses.data(), inputLength, target.impulseResponses.data(),
                      plan.outputLength, numSignals, static_cast<double>(source.responseRate) / targetRate,
                      plan.lead);
    for (size_t i = 0; i < source.delays.size(); ++i)
    {
        // One negative delay in the set makes absorbed 0, so this subtraction never pushes a delay
        // from zero or above to below zero.
        const int64_t delay = scaledDelay(source.delays[i], source.responseRate, targetRate) - plan.absorbed;
        target.delays[i] = static_cast<int32_t>(std::clamp<int64_t>(delay, INT32_MIN, INT32_MAX));
    }

    target.fileId = source.fileId;
    target.irLength = static_cast<int32_t>(plan.outputLength);
    target.sampleRate = source.sampleRate;
    target.measurementCount = source.measurementCount;
    target.responseRate = targetRate;
}
} // namespace

int resampleSofaSet(const SofaHrirSet& source, uint32_t targetRate, SofaHrirSet& target,
                    int32_t* addedLatency)
{
    // Clearing before the checks leaves target empty on every early failure.
    target.clear();
    if (addedLatency != nullptr)
        *addedLatency = 0;
    if (source.isEmpty() || source.measurementCount <= 0 || source.irLength <= 0 ||
        source.responseRate == 0 || targetRate == 0)
        return -1;
    try
    {
        if (source.responseRate == targetRate)
        {
            target = source;
            return 0;
        }
        const Resampler resampler(source.responseRate, targetRate);
        const Plan plan = makePlan(source, resampler, targetRate);
        const size_t numSignals = 2 * static_cast<size_t>(source.measurementCount);
        // Dividing the limit instead of multiplying the length avoids overflow; numSignals is at
        // least 2 after the checks above.
        if (plan.outputLength > static_cast<size_t>(INT32_MAX) ||
            plan.outputLength > SofaHrirSet::maxTotalSamples / numSignals)
            return -1;
        resampleInto(source, resampler, plan, targetRate, target);
        if (addedLatency != nullptr)
            *addedLatency = static_cast<int32_t>(static_cast<int64_t>(plan.lead) - plan.absorbed);
    }
    catch (const std::bad_alloc&)
    {
        // The allocation may fail after some vectors were filled, so the partial result is
        // dropped; *addedLatency is still 0 here.
        target.clear();
        return -1;
    }
    return 0;
}
