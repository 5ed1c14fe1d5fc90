#pragma once

#include "LumarindAudioProcessor.h"

// The processor as the plug-in's formats create it: the same processor, with its window.
// The window lives here rather than in the processor so that everything that only processes
// audio (the renderer, the benchmarks, the processor's tests) links no GUI code.
class ProcessorWithEditor final : public LumarindAudioProcessor
{
  public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
};
