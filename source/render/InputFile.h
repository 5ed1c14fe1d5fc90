#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens the B-format input and refuses, with the reason, anything the render cannot use.
class InputFile
{
  public:
    static constexpr int bFormatChannels = 4;

    // Returns nullptr and sets error when the file is missing, unreadable, not a WAV, AIFF
    // or FLAC file, or not four channels at a usable sample rate.
    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file, juce::String& error);
};
