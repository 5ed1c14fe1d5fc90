#pragma once

#include "AmbisonicsDeclaration.h"
#include "SampleStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

class MediaAudioReader;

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

    // What orvella-render reads: the samples, what the input declares about its Ambisonics,
    // and which stream of which container it is, for anything but a WAV, AIFF or FLAC file.
    struct Media
    {
        std::unique_ptr<SampleStream> samples;
        std::optional<AmbisonicsDeclaration> declaration;
        // Empty for a file JUCE's readers open; else, e.g., "stream 1 (aac) of a
        // mov,mp4,m4a,3gp,3g2,mj2 container" or "a WAV stream".
        juce::String description;
        // The samples' reader when FFmpeg reads them (its time base and start time), else null.
        MediaAudioReader* ffmpeg = nullptr;
    };

    // A file that JUCE's readers open is read as open() reads it, sample for sample; any
    // other goes to FFmpeg (MP4/MOV, MKV/WebM, Ogg Opus, ...), which reads its first 4-channel
    // audio stream, or `stream` (numbered as FFmpeg and ffprobe number streams), through the
    // media module, loaded then. Returns nothing and sets error when the file cannot be
    // rendered, or needs the module and it is missing.
    static std::optional<Media> openMedia(const juce::File& file, std::optional<int> stream,
                                          juce::String& error);

    // A stream on a file descriptor (standard input, as messages call it): a WAV stream, read as a file of
    // the same samples is read, or any other stream FFmpeg reads without seeking (Ogg, Matroska, ...),
    // through the media module as openMedia() reads a file.
    static std::optional<Media> openPipe(int descriptor, std::optional<int> stream, juce::String& error);
};
