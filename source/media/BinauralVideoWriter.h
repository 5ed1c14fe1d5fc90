#pragma once

#include "FfmpegAudioReader.h"
#include "VideoContainer.h"

#include <cstdint>
#include <memory>
#include <string>

class VideoPacketReader;

// A copy of a video with its sound replaced by binaural stereo: the input's first video
// stream goes into the new container packet for packet, untouched (its timestamps, time
// base, codec parameters, side data such as a 360 projection, disposition and metadata),
// beside the stereo encoded as the container expects (AAC or Opus). The file's metadata and
// chapters are copied; its other streams (further audio, subtitles, data, attachments) are
// left out and named by leftOut().
//
// The stereo is timed as the audio it was rendered from: its first sample plays when the
// original's first sample did, whatever the encoder's priming. Video and audio packets are
// written interleaved as they are made, so memory stays bounded however long the video is.
//
// Create it, say when the audio starts, write the samples in order, then finish. A writer
// destroyed unfinished closes its file as it is, for its owner to remove.
class BinauralVideoWriter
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

    // Returns nullptr and sets error when the container cannot hold the video (its codec,
    // or its 360 projection), the encoder cannot encode at the rate, or the file cannot be
    // written.
    static std::unique_ptr<BinauralVideoWriter> create(std::unique_ptr<VideoPacketReader> video,
                                                       const Settings& settings, std::string& error);
    ~BinauralVideoWriter();
    BinauralVideoWriter(const BinauralVideoWriter&) = delete;
    BinauralVideoWriter& operator=(const BinauralVideoWriter&) = delete;

    // The time of the stereo's first sample in the input's timeline (the time of the first
    // sample rendered, in the rendered stream's time base); before the first write.
    void startAudioAt(std::int64_t time, FfmpegAudioReader::Rational timeBase);

    // Encodes and writes the next `count` samples of both ears, with the video up to them.
    // False when encoding, reading the video or writing failed (failure() says why).
    bool writeAudio(const float* const* ears, int count);

    // Writes the encoder's last packets, the rest of the video and the container's index,
    // and closes the file. Returns an empty text on success, else the reason.
    std::string finish();

    std::string failure() const;

    // The stereo samples written so far.
    std::int64_t audioSamples() const;

    // For a summary: "h264 video copied, AAC 192 kb/s".
    std::string describe() const;
    // The input's streams not copied ("stream 2 (subtitle, mov_text)", ...), one text; empty
    // when none was left out.
    std::string leftOut() const;

  private:
    struct Impl;
    explicit BinauralVideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
