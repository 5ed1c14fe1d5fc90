#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class BinauralVideoWriter;
class FfmpegAudioReader;

// The render's stereo handed to a BinauralVideoWriter as a writer of float samples, so that
// the render writes a video's sound as it writes an audio file. The sound starts where the
// rendered stream's first sample was: the reader knows that time once it has read that sample,
// which it has by the first write.
class VideoSoundWriter : public juce::AudioFormatWriter
{
  public:
    VideoSoundWriter(BinauralVideoWriter& video, const FfmpegAudioReader& rendered);

    bool write(const int** samples, int count) override;

  private:
    BinauralVideoWriter& video;
    const FfmpegAudioReader& rendered;
    bool started = false;
};
