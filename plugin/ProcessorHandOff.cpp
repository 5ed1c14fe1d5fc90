#include "ProcessorHandOff.h"

#include <utility>

namespace
{
thread_local juce::AudioProcessor* leftProcessor = nullptr;
}

void ProcessorHandOff::leave(juce::AudioProcessor* processor)
{
    leftProcessor = processor;
}

juce::AudioProcessor* ProcessorHandOff::take()
{
    return std::exchange(leftProcessor, nullptr);
}
