#include "DecoderCrossfade.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Rises from 0 to 1 without a kink at either end; the two shares of a fade, smooth(t) and
// smooth(1 - t), always add up to one.
float smooth(float t)
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

DecoderCrossfade::~DecoderCrossfade()
{
    delete offered.exchange(nullptr);
    delete released.exchange(nullptr);
}

void DecoderCrossfade::choose(Decoder decoder)
{
    chosen.store(static_cast<int>(decoder), std::memory_order_release);
}

std::unique_ptr<ParametricDecoder> DecoderCrossfade::offer(std::unique_ptr<ParametricDecoder> decoder)
{
    return std::unique_ptr<ParametricDecoder>(offered.exchange(decoder.release(), std::memory_order_acq_rel));
}

std::unique_ptr<ParametricDecoder> DecoderCrossfade::collectReleased()
{
    return std::unique_ptr<ParametricDecoder>(released.exchange(nullptr, std::memory_order_acq_rel));
}

int DecoderCrossfade::fadeLengthAt(double sampleRate)
{
    return std::max(1, static_cast<int>(std::lround(fadeSeconds * sampleRate)));
}

int DecoderCrossfade::switchSamples(double sampleRate)
{
    return warmUpSamples + fadeLengthAt(sampleRate);
}

bool DecoderCrossfade::isSettled() const
{
    const bool waiting = offered.load(std::memory_order_acquire) != nullptr;
    const bool parametric = chosen.load(std::memory_order_acquire) == static_cast<int>(Decoder::parametric) &&
                            (current != nullptr || waiting);
    return parametric ? parametricHeard() && !waiting : fadePosition == 0;
}

// An offered decoder replaces the current one only while the linear decode alone is heard,
// and only once the out slot is free for the one it replaces (until then the linear decode
// goes on).
void DecoderCrossfade::takeOffered()
{
    if (fadePosition > 0 || offered.load(std::memory_order_acquire) == nullptr)
        return;
    if (current != nullptr)
    {
        if (released.load(std::memory_order_acquire) != nullptr)
            return;
        released.store(current.release(), std::memory_order_release);
    }
    current.reset(offered.exchange(nullptr, std::memory_order_acq_rel));
    running = false;
    fadeLength = fadeLengthAt(current->sampleRate());
}

void DecoderCrossfade::render(const float* const* rotated, int channels, float* const* ears, int n)
{
    // The choice before the offer: the control side offers a decoder before it chooses it.
    const bool wanted = chosen.load(std::memory_order_acquire) == static_cast<int>(Decoder::parametric);
    takeOffered();
    // A newer decoder waiting makes the current one stale: it fades out, and the newer one
    // follows once it has.
    const bool fadeIn = wanted && offered.load(std::memory_order_acquire) == nullptr;
    if (current == nullptr || (fadePosition == 0 && !fadeIn))
    {
        running = false;
        return;
    }
    if (!running)
    {
        current->reset();
        samplesRun = 0;
        running = true;
    }

    const float* in[4];
    for (int c = 0; c < 4; ++c)
        in[c] = c < channels ? rotated[c] : silence;
    float* parametric[2] = {parametricEars[0], parametricEars[1]};
    current->process(in, parametric, n);
    blend(parametric, ears, n, fadeIn);
    samplesRun += n;
}

void DecoderCrossfade::blend(const float* const* parametric, float* const* ears, int n, bool fadeIn)
{
    const float step = 1.0f / static_cast<float>(fadeLength);
    for (int i = 0; i < n; ++i)
    {
        if (fadeIn && samplesRun + i >= warmUpSamples)
            fadePosition = std::min(fadePosition + 1, fadeLength);
        else
            fadePosition = std::max(fadePosition - 1, 0);

        if (fadePosition == fadeLength)
        {
            ears[0][i] = parametric[0][i];
            ears[1][i] = parametric[1][i];
        }
        else if (fadePosition > 0)
        {
            const float share = smooth(static_cast<float>(fadePosition) * step);
            for (int e = 0; e < 2; ++e)
                ears[e][i] = (1.0f - share) * ears[e][i] + share * parametric[e][i];
        }
    }
}
