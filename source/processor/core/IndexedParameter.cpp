/*
 * Keeps no copy of the parameter's value: reads and writes go through the stored processor
 * reference and index, so the owner must outlive this object. Text conversion is the exception,
 * needing no index or current value.
 */
#include "IndexedParameter.h"

#include "LumarindAudioProcessor.h"

#include <algorithm>

// The legacy index-based operations are the processor's own interface; JUCE marks them
// deprecated only to steer new code towards parameter objects like this one.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

IndexedParameter::IndexedParameter(juce::AudioProcessor& owner, int indexInProcessor,
                                   const juce::String& parameterId)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(parameterId, 1),
                                          owner.getParameterName(indexInProcessor)),
      processor(owner), index(indexInProcessor)
{
}

float IndexedParameter::getValue() const
{
    return processor.getParameter(index);
}

void IndexedParameter::setValue(float newValue)
{
    processor.setParameter(index, newValue);
}

float IndexedParameter::getDefaultValue() const
{
    return processor.getParameterDefaultValue(index);
}

juce::String IndexedParameter::getName(int maximumStringLength) const
{
    return processor.getParameterName(index).substring(0, maximumStringLength);
}

juce::String IndexedParameter::getLabel() const
{
    return {};
}

// Formats the value passed in, not the current one, so a host can label a position without setting
// it.
juce::String IndexedParameter::getText(float value, int maximumStringLength) const
{
    return LumarindAudioProcessor::parameterValueToText(value).substring(0, maximumStringLength);
}

float IndexedParameter::getValueForText(const juce::String& text) const
{
    const float value = text.trim().getFloatValue();
    // NaN needs its own test because std::clamp would let it through: "nan" gives the default,
    // "1.5" gives 1, and text with no leading number parses as 0.
    return std::isnan(value) ? getDefaultValue() : std::clamp(value, 0.0f, 1.0f);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
