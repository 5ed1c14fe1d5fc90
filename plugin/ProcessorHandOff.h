#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// JUCE's LV2 wrapper keeps the processor it makes to itself, but our LV2 entry points need it
// to report parameter values to hosts. The wrapper makes its processor through
// createPluginFilter() on the thread that instantiates the plug-in, so the factory leaves each
// new processor here for that thread, and the entry points take it right after JUCE's
// instantiate returns.
namespace ProcessorHandOff
{
void leave(juce::AudioProcessor* processor);
// The processor last left on this thread, or null; the slot is empty afterwards.
juce::AudioProcessor* take();
} // namespace ProcessorHandOff
