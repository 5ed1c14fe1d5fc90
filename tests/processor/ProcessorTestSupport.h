#pragma once

#include "LumarindAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A processor configured the way the format wrappers configure it: 4 inputs, 2 or 4
// outputs, prepared at a sample rate.
inline std::unique_ptr<LumarindAudioProcessor> makePreparedProcessor(double sampleRate = 48000.0,
                                                                     int numOutputs = 2, int blockSize = 512)
{
    auto processor = std::make_unique<LumarindAudioProcessor>();
    processor->setPlayConfigDetails(4, numOutputs, sampleRate, blockSize);
    processor->prepareToPlay(sampleRate, blockSize);
    return processor;
}

// Runs the processor over a whole multichannel signal in blocks of blockSize and returns
// what the host would hear: the buffer after each call, concatenated.
inline juce::AudioBuffer<float> processInBlocks(LumarindAudioProcessor& processor,
                                                const juce::AudioBuffer<float>& input, int blockSize)
{
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock(block, midi);
    }
    return output;
}

// The normalised value of every parameter, as hosts read it.
inline std::array<float, LumarindAudioProcessor::numParameters> parameterValues(LumarindAudioProcessor& processor)
{
    std::array<float, LumarindAudioProcessor::numParameters> values{};
    for (int i = 0; i < LumarindAudioProcessor::numParameters; ++i)
        values[static_cast<size_t>(i)] = processor.getParameters()[i]->getValue();
    return values;
}
