#pragma once

#include "BenchFilters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

// JUCE's own convolution as a contender: four stereo instances, one per B-format channel,
// each holding the left and right filter of that channel, summed per ear. Non-uniform
// partitioning with a 512-sample zero-latency head, as JUCE offers for long responses.
class JuceConvolutionPeer
{
  public:
    static constexpr int headSize = 512;

    JuceConvolutionPeer(const BenchFilters& filters, int maxBlock);

    // False unless every instance has its impulse response in place.
    bool loaded(int expectedLength) const;

    void process(const float* const* in, float* const* out, int numSamples);

  private:
    std::array<std::unique_ptr<juce::dsp::Convolution>, 4> convolutions;
    juce::AudioBuffer<float> scratch;
};
