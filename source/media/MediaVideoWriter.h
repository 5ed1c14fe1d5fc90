#pragma once

#include "MediaAudioReader.h"
#include "VideoContainer.h"

#include <cstdint>
#include <string>

// A copy of a video with its sound replaced by the render's binaural stereo, written as the
// render goes: the input's first video stream copied untouched beside the stereo encoded as
// the container expects, the file's metadata and chapters copied, its other streams left out
// and named by leftOut(). Made through MediaSupport (BinauralVideoWriter in the media module).
//
// Say when the audio starts, write the samples in order, then finish. A writer destroyed
// unfinished closes its file as it is, for its owner to remove.
class MediaVideoWriter
{
  public:
    struct Settings
    {
        // Where the file is written, and in which container.
        std::string outputPath;
        VideoContainer container;
        int sampleRate = 48000;
        int bitrateKbps = 0;
        // The input's stream the stereo was rendered from: its language goes with the
        // stereo, and it is not among those left out.
        int audioStream = -1;
    };

    virtual ~MediaVideoWriter() = default;

    // The time of the stereo's first sample in the input's timeline (the time of the first
    // sample rendered, in the rendered stream's time base); before the first write.
    virtual void startAudioAt(std::int64_t time, MediaAudioReader::Rational timeBase) = 0;

    // Encodes and writes the next `count` samples of both ears, with the video up to them.
    // False when encoding, reading the video or writing failed (failure() says why).
    virtual bool writeAudio(const float* const* ears, int count) = 0;

    // Writes the encoder's last packets, the rest of the video and the container's index,
    // and closes the file. Returns an empty text on success, else the reason.
    virtual std::string finish() = 0;

    virtual std::string failure() const = 0;

    // The stereo samples written so far.
    virtual std::int64_t audioSamples() const = 0;

    // For a summary: "h264 video copied, AAC 192 kb/s".
    virtual std::string describe() const = 0;
    // The input's streams not copied ("stream 2 (subtitle, mov_text)", ...), one text; empty
    // when none was left out.
    virtual std::string leftOut() const = 0;
};
