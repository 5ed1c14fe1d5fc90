#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class MediaAudioReader;
class MediaVideoWriter;

// The render's stereo handed to a MediaVideoWriter as a writer of float samples, so that
// the render writes a video's sound as it writes an audio file. The sound starts where the
// rendered stream's first sample was: the reader knows that time once it has read that sample,
// which it has by the first write.
class VideoSoundWriter : public juce::AudioFormatWriter
{
  public:
    VideoSoundWriter(MediaVideoWriter& video, const MediaAudioReader& rendered);

    bool write(const int** samples, int count) override;

  private:
    MediaVideoWriter& video;
    const MediaAudioReader& rendered;
    bool started = false;
};
