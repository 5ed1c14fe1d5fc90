// Saved states come from project files: any bytes at all must leave the processor with
// finite, in-range settings and finite audio.
#include "LumarindAudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LumarindAudioProcessor processor;
    processor.setPlayConfigDetails(4, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    processor.setStateInformation(data, static_cast<int>(size));

    for (int i = 0; i < LumarindAudioProcessor::numParameters; ++i)
    {
        const float value = processor.getParameter(i);
        if (!(value >= 0.0f && value <= 1.0f))
            std::abort();
    }

    juce::AudioBuffer<float> buffer(4, 1024);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 1024; ++i)
            buffer.setSample(c, i, (i % 64 == c) ? 1.0f : 0.0f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            if (!std::isfinite(buffer.getSample(c, i)))
                std::abort();
    return 0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
