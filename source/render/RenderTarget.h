#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Where a render's stereo goes and how it is finished: an audio file, a WAV stream on a
// pipe, or a video whose audio it becomes. The render writes through writer(), then either
// commits the target or drops it (destroying an uncommitted target removes what it wrote to
// a file).
class RenderTarget
{
  public:
    virtual ~RenderTarget() = default;

    virtual juce::AudioFormatWriter& writer() = 0;

    // What is written, for the summary ("WAV, 24-bit", "MP4: h264 video copied, AAC 192 kb/s").
    virtual juce::String describeFormat() const = 0;

    // Finishes what was written, checks it and puts it in place. Returns an empty text on
    // success, else the reason.
    virtual juce::String commit(juce::int64 expectedSamples) = 0;

    // Why writing failed, when the target knows more than that it failed (a pipe's reader
    // that closed it, a video whose packets could not be read); empty otherwise.
    virtual juce::String writeFailure() const = 0;
};
