#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host-facing parameter that forwards everything to the processor's index-based parameter
// operations, so hosts, the generic editor and the processor agree on value and text.
class IndexedParameter : public juce::AudioProcessorParameterWithID
{
public:
    IndexedParameter(juce::AudioProcessor& owner, int index, const juce::String& parameterId);

    float getValue() const override;
    void setValue(float newValue) override;
    float getDefaultValue() const override;
    juce::String getName(int maximumStringLength) const override;
    juce::String getLabel() const override;
    juce::String getText(float value, int maximumStringLength) const override;
    float getValueForText(const juce::String& text) const override;

private:
    juce::AudioProcessor& processor;
    const int index;
};
