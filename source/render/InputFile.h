#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Opens the B-format input and refuses, with the reason, anything the render cannot use.
class InputFile
{
  public:
    static constexpr int bFormatChannels = 4;

    // Which readers are tried, and which formats a refusal names. The renderer's are JUCE's
    // basic formats, as it has always opened its input; the Standalone app's player names
    // its own: WAV (RF64 included), AIFF, FLAC and Ogg Vorbis.
    enum class Formats
    {
        renderer,
        player
    };

    // Returns nullptr and sets error when the file is missing, unreadable, not of one of the
    // formats, or not four channels at a usable sample rate.
    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file, juce::String& error,
                                                         Formats formats = Formats::renderer);
};
