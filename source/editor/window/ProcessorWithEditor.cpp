#include "ProcessorWithEditor.h"

#include "LumarindAudioProcessorEditor.h"

juce::AudioProcessorEditor* ProcessorWithEditor::createEditor()
{
    return new LumarindAudioProcessorEditor(*this);
}

bool ProcessorWithEditor::hasEditor() const
{
    return true;
}
