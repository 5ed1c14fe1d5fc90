#pragma once

#include "BenchFilters.h"

#include <zita-convolver.h>

#include <memory>

// zita-convolver as a contender: one Convproc with the four channels as inputs and the two
// ears as outputs, the eight filters in partitions from 512 samples (the processing period)
// up to `longestPartition`. With all partitions of the period's size, zita-convolver convolves
// inside process() on the calling thread and starts no helper thread. Longer partitions, like
// the engine's 2048-tap ones for taps from 4096 on, run on its helper threads; process() waits
// for them every period (its synchronous mode), and the benchmark counts the process's CPU
// time, so their work counts as the engine's own does. Blocks of any size reach it through a
// 512-sample collecting buffer, which gives it the engine's latency.
class ZitaConvolverPeer
{
  public:
    static constexpr int period = 512;
    static constexpr int latencySamples = period;

    ZitaConvolverPeer(const BenchFilters& filters, int longestPartition);
    ~ZitaConvolverPeer();
    ZitaConvolverPeer(const ZitaConvolverPeer&) = delete;
    ZitaConvolverPeer& operator=(const ZitaConvolverPeer&) = delete;

    // False unless the convolver was configured and runs.
    bool running() const;

    void process(const float* const* in, float* const* out, int numSamples);

  private:
    std::unique_ptr<Convproc> convolver;
    bool started = false;
    // Samples of the current period collected so far; meanwhile the previous period's output,
    // still in the convolver's output buffers, is delivered.
    int fill = 0;
};
