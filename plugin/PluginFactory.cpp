#include "LumarindAudioProcessor.h"

// Every format wrapper obtains its processor here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LumarindAudioProcessor();
}
