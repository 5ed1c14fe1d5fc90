#pragma once

#include "MediaVideoWriter.h"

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
class BinauralVideoWriter : public MediaVideoWriter
{
  public:
    // Returns nullptr and sets error when the container cannot hold the video (its codec,
    // or its 360 projection), the encoder cannot encode at the rate, or the file cannot be
    // written.
    static std::unique_ptr<BinauralVideoWriter> create(std::unique_ptr<VideoPacketReader> video,
                                                       const Settings& settings, std::string& error);
    ~BinauralVideoWriter() override;
    BinauralVideoWriter(const BinauralVideoWriter&) = delete;
    BinauralVideoWriter& operator=(const BinauralVideoWriter&) = delete;

    void startAudioAt(std::int64_t time, MediaAudioReader::Rational timeBase) override;
    bool writeAudio(const float* const* ears, int count) override;
    std::string finish() override;
    std::string failure() const override;
    std::int64_t audioSamples() const override;
    std::string describe() const override;
    std::string leftOut() const override;

  private:
    struct Impl;
    explicit BinauralVideoWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
