#pragma once

#include "BinauralEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

// Shared fixtures of the engine tests: signals, filters, block-wise rendering and comparisons.
namespace enginetest
{
constexpr int frame = BinauralEngine::partitionSize;
constexpr int latency = BinauralEngine::latencySamples;
// Long enough for a full step of every glide to snap to its target.
constexpr int settleSamples = 8 * frame;

struct Signal
{
    std::array<std::vector<float>, 4> channels;

    explicit Signal(int length)
    {
        for (auto& c : channels)
            c.assign(static_cast<size_t>(length), 0.0f);
    }
    int length() const { return static_cast<int>(channels[0].size()); }
};

inline Signal randomSignal(int length, unsigned seed)
{
    Signal s(length);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (auto& c : s.channels)
        for (float& v : c)
            v = dist(rng);
    return s;
}

// A copy of s with every sample before `from` and from `to` on set to zero.
inline Signal window(const Signal& s, int from, int to)
{
    Signal w = s;
    for (auto& c : w.channels)
        for (int i = 0; i < w.length(); ++i)
            if (i < from || i >= to)
                c[static_cast<size_t>(i)] = 0.0f;
    return w;
}

struct Stereo
{
    std::array<std::vector<float>, 2> ears;
};

// Time-domain filters [ear][channel], partitions x 512 taps each.
struct FilterTaps
{
    int partitions = 1;
    std::array<std::array<std::vector<float>, 4>, 2> taps;
};

inline FilterTaps randomFilters(int partitions, unsigned seed)
{
    FilterTaps f;
    f.partitions = partitions;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    const int length = partitions * frame;
    for (auto& ear : f.taps)
        for (auto& filter : ear)
        {
            filter.resize(static_cast<size_t>(length));
            for (int t = 0; t < length; ++t)
                filter[static_cast<size_t>(t)] = 0.1f * dist(rng) * std::exp(-t / (0.3f * length));
        }
    return f;
}

inline void loadPendingFilters(BinauralEngine& engine, const FilterTaps& f)
{
    for (int c = 0; c < 4; ++c)
        engine.storeFilter(f.taps[0][c].data(), f.taps[1][c].data(), c, f.partitions);
    engine.pendingPartitions = f.partitions;
    engine.newFiltersPending = true;
}

// Renders the samples [from, to) of s into out, in calls whose sizes cycle through plan
// (0 allowed, at most 8192).
inline void renderRange(BinauralEngine& engine, const Signal& s, Stereo& out, int from, int to,
                        const std::vector<int>& plan, int numChannels = 4)
{
    for (auto& ear : out.ears)
        ear.resize(static_cast<size_t>(s.length()));
    size_t next = 0;
    for (int pos = from; pos < to;)
    {
        const int n = std::min(plan[next++ % plan.size()], to - pos);
        const float* in[4];
        for (int c = 0; c < 4; ++c)
            in[c] = s.channels[c].data() + pos;
        float* o[2] = {out.ears[0].data() + pos, out.ears[1].data() + pos};
        engine.renderBlock(in, o, numChannels, n);
        pos += n;
    }
}

inline Stereo render(BinauralEngine& engine, const Signal& s, const std::vector<int>& plan = {frame},
                     int numChannels = 4)
{
    Stereo out;
    renderRange(engine, s, out, 0, s.length(), plan, numChannels);
    return out;
}

inline std::unique_ptr<BinauralEngine> makeEngine()
{
    return std::make_unique<BinauralEngine>();
}

// Bitwise-equal samples [from, to) of both ears (+0 and -0 count as equal).
inline void expectSameOutput(const Stereo& actual, const Stereo& expected, int from, int to)
{
    for (int e = 0; e < 2; ++e)
        for (int i = from; i < to; ++i)
        {
            const auto k = static_cast<size_t>(i);
            if (actual.ears[e][k] != expected.ears[e][k])
            {
                ADD_FAILURE() << "ear " << e << " differs first at sample " << i << ": " << actual.ears[e][k]
                              << " instead of " << expected.ears[e][k];
                return;
            }
        }
}

inline float peak(const std::vector<float>& v)
{
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}
} // namespace enginetest
