// The decoder choice: the linear decode or the parametric decoder, prepared off the audio
// thread by parametricPreparer.
#include "LumarindAudioProcessor.h"

void LumarindAudioProcessor::setDecoder(int index)
{
    idxDecoder = index == 1 ? 1 : 0;
    updateDecoder();
}

void LumarindAudioProcessor::updateDecoder()
{
    parametricPreparer.update();
}

juce::String LumarindAudioProcessor::waitForDecoder()
{
    return parametricPreparer.waitUntilPrepared();
}
