#pragma once

#include "LumarindAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <random>

// Uniform noise on every channel, reproducible from the seed.
inline juce::AudioBuffer<float> makeNoise(int channels, int length, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    juce::AudioBuffer<float> signal(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample(c, i, uniform(random));
    return signal;
}

// Runs any processor over a whole signal in blocks, as a host would, and returns the buffer
// contents after each call, concatenated. firstBlockMidi goes with the first block.
inline juce::AudioBuffer<float> renderInBlocks(juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                               int blockSize, const juce::MidiBuffer& firstBlockMidi = {})
{
    juce::AudioBuffer<float> output(input);
    juce::MidiBuffer midi(firstBlockMidi);
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, input.getNumSamples() - start);
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        processor.processBlock(block, midi);
        midi.clear();
    }
    return output;
}

// What the processor itself renders in this process for the same configuration: the
// reference every format must reproduce sample for sample.
inline juce::AudioBuffer<float> renderInProcess(const juce::AudioBuffer<float>& input, int numOutputs, int blockSize,
                                                const juce::MidiBuffer& firstBlockMidi = {})
{
    LumarindAudioProcessor processor;
    processor.setPlayConfigDetails(4, numOutputs, 48000.0, blockSize);
    processor.prepareToPlay(48000.0, blockSize);
    return renderInBlocks(processor, input, blockSize, firstBlockMidi);
}

// True when the first numChannels channels of two renderings hold the same samples; the
// first difference is reported.
inline ::testing::AssertionResult sameSamples(const juce::AudioBuffer<float>& actual,
                                              const juce::AudioBuffer<float>& expected, int numChannels)
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (actual.getSample(c, i) != expected.getSample(c, i))
                return ::testing::AssertionFailure() << "channel " << c << " sample " << i << ": "
                                                     << actual.getSample(c, i) << " instead of "
                                                     << expected.getSample(c, i);
    return ::testing::AssertionSuccess();
}
