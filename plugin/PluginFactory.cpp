#include "ProcessorHandOff.h"
#include "ProcessorWithEditor.h"

// Every format wrapper obtains its processor here.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new ProcessorWithEditor();
    ProcessorHandOff::leave(processor);
    return processor;
}
