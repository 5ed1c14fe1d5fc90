#include "ZitaConvolverPeer.h"

#include <algorithm>
#include <sched.h>

#if ZITA_CONVOLVER_MAJOR_VERSION != 4
#error "the zita-convolver peer is written for zita-convolver 4"
#endif

ZitaConvolverPeer::ZitaConvolverPeer(const BenchFilters& filters, int longestPartition)
    : convolver(std::make_unique<Convproc>())
{
    const auto length = static_cast<uint32_t>(filters.length());
    const auto longest = static_cast<uint32_t>(longestPartition);
    if (convolver->configure(4, 2, length, period, period, longest, 1.0f) != 0)
        return;
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t e = 0; e < 2; ++e)
            if (convolver->impdata_create(c, e, 1, const_cast<float*>(filters.taps[e][c].data()), 0,
                                          static_cast<int32_t>(length)) != 0)
                return;
    // Priority and policy apply to the helper threads: ordinary ones, as the engine's caller's.
    started = convolver->start_process(0, SCHED_OTHER) == 0;
}

ZitaConvolverPeer::~ZitaConvolverPeer()
{
    if (started)
        convolver->stop_process();
    convolver->cleanup();
}

bool ZitaConvolverPeer::running() const
{
    return started && convolver->state() == Convproc::ST_PROC;
}

void ZitaConvolverPeer::process(const float* const* in, float* const* out, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(numSamples - done, period - fill);
        for (uint32_t c = 0; c < 4; ++c)
            std::copy_n(in[c] + done, n, convolver->inpdata(c) + fill);
        for (uint32_t e = 0; e < 2; ++e)
            std::copy_n(convolver->outdata(e) + fill, n, out[e] + done);
        fill += n;
        done += n;
        if (fill == period)
        {
            // Synchronous: the period's output is complete when process returns.
            convolver->process(true);
            fill = 0;
        }
    }
}
