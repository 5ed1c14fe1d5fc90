#pragma once

#include "LumarindAudioProcessor.h"

// A saved plug-in state applied to a processor that renders a file, as orvella-render's
// --state and the Standalone app's export apply it. Unlike the plug-in, a state that cannot
// be honoured is an error here, not a silent fallback: a render is meant to sound as the
// settings it was given.
class SavedState
{
  public:
    // Applies `data` (the bytes of getStateInformation) through setStateInformation, as a host
    // restores a state; a SOFA set the state names is loaded before this returns. Returns an
    // empty text, or why the data is no saved Orvella state; `origin` names the state in that
    // message ("the state file /path").
    static juce::String apply(const juce::MemoryBlock& data, LumarindAudioProcessor& processor,
                              const juce::String& origin);

    // Empty, or why the filters the processor now selects cannot be used (a SOFA set that
    // names no file or did not load, where the plug-in would fall back to its built-in ones).
    static juce::String checkSofaSet(LumarindAudioProcessor& processor);
};
