#include "JuceConvolutionPeer.h"

JuceConvolutionPeer::JuceConvolutionPeer(const BenchFilters& filters, int maxBlock) : scratch(2, maxBlock)
{
    using juce::dsp::Convolution;
    for (int c = 0; c < 4; ++c)
    {
        auto& convolution = convolutions[static_cast<size_t>(c)];
        convolution = std::make_unique<Convolution>(Convolution::NonUniform{headSize});
        juce::AudioBuffer<float> response(2, filters.length());
        for (int e = 0; e < 2; ++e)
            response.copyFrom(e, 0, filters.taps[e][c].data(), filters.length());
        convolution->loadImpulseResponse(std::move(response), benchSampleRate, Convolution::Stereo::yes,
                                         Convolution::Trim::no, Convolution::Normalise::no);
        // prepare() runs the queued load on this thread and installs the resulting engine,
        // so the response is in place before the first block.
        convolution->prepare({benchSampleRate, static_cast<juce::uint32>(maxBlock), 2});
    }
}

bool JuceConvolutionPeer::loaded(int expectedLength) const
{
    for (const auto& convolution : convolutions)
        if (convolution->getCurrentIRSize() != expectedLength)
            return false;
    return true;
}

void JuceConvolutionPeer::process(const float* const* in, float* const* out, int numSamples)
{
    const auto n = static_cast<size_t>(numSamples);
    for (int e = 0; e < 2; ++e)
        juce::FloatVectorOperations::clear(out[e], numSamples);
    for (int c = 0; c < 4; ++c)
    {
        const float* both[2] = {in[c], in[c]};
        const juce::dsp::AudioBlock<const float> input(both, 2, n);
        juce::dsp::AudioBlock<float> output(scratch.getArrayOfWritePointers(), 2, n);
        convolutions[static_cast<size_t>(c)]->process(
            juce::dsp::ProcessContextNonReplacing<float>(input, output));
        for (int e = 0; e < 2; ++e)
            juce::FloatVectorOperations::add(out[e], scratch.getReadPointer(e), numSamples);
    }
}
