#pragma once

#include "RenderOptions.h"

#include "LumarindAudioProcessor.h"

// Brings a processor into the settings a command line asks for, the way the plug-in gets
// them: a saved state through setStateInformation, then each explicit option as the
// editor's dials and lists set it. Unlike the plug-in, a setting that cannot be honoured
// (an unreadable state, a SOFA file that does not load) is an error, not a silent fallback.
class ProcessorSetup
{
  public:
    // Returns an empty text on success, else the reason the settings cannot be used.
    static juce::String apply(const RenderOptions& options, LumarindAudioProcessor& processor);

    // A short description of the decoder the processor was heard through and of its filters
    // or responses, for the summary.
    static juce::String describeDecoder(LumarindAudioProcessor& processor);

  private:
    static juce::String describeFilters(LumarindAudioProcessor& processor);
    static juce::String describeResponses(LumarindAudioProcessor& processor);
    static juce::String applyState(const juce::File& file, LumarindAudioProcessor& processor);
    static void applyParameters(const RenderOptions& options, LumarindAudioProcessor& processor);
    static juce::String applyFilters(const RenderOptions& options, LumarindAudioProcessor& processor);
};
