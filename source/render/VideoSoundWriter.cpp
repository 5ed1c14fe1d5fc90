#include "VideoSoundWriter.h"

#include "MediaVideoWriter.h"

VideoSoundWriter::VideoSoundWriter(MediaVideoWriter& videoWriter, const MediaAudioReader& renderedStream)
    : juce::AudioFormatWriter(nullptr, "video sound", renderedStream.sampleRate(), 2, 32), video(videoWriter),
      rendered(renderedStream)
{
    usesFloatingPointData = true;
}

// A float writer is handed its float samples under the integer type.
bool VideoSoundWriter::write(const int** samples, int count)
{
    if (!started)
    {
        // A stream without timestamps starts where the container says, or at 0.
        video.startAudioAt(rendered.firstSampleTime().value_or(rendered.startTime().value_or(0)),
                           rendered.timeBase());
        started = true;
    }
    return video.writeAudio(reinterpret_cast<const float* const*>(samples), count);
}
