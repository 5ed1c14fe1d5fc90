#include "LumarindAudioProcessor.h"
#include "ProcessorHandOff.h"

// Every format wrapper obtains its processor here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new LumarindAudioProcessor();
    ProcessorHandOff::leave(processor);
    return processor;
}
