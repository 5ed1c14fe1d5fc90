#pragma once

#include "MediaAudioReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One audio stream of a media file (MP4/MOV, MKV/WebM, Ogg, and whatever else FFmpeg's
// demuxers read), decoded in order and handed over as float samples per channel at the
// stream's own rate, with the channels in the order the decoder gives them. Samples are
// exactly those the codec's delay and padding leave, as FFmpeg reports them: the skip data of
// the packets (the encoder's priming, an Opus stream's pre-skip, the padding at the end) and,
// where the container counts time in samples, the shorter duration of a last packet. The
// length is known only at the end. Memory stays bounded: a packet and a decoded frame at a
// time.
//
// Open the container, choose the stream (streams() lists them as FFmpeg numbers them), then
// read. FFmpeg's own log is kept quiet; its errors reach the messages here instead.
class FfmpegAudioReader : public MediaAudioReader
{
  public:
    // Opens a file and finds its streams. Returns nullptr and sets error (FFmpeg's reason, in
    // one line) when the file is not a media file FFmpeg reads.
    static std::unique_ptr<FfmpegAudioReader> open(const std::string& path, std::string& error);
    // The same on bytes that arrive in order and cannot be sought in (a pipe): containers
    // that need to seek (an MP4 whose index is at its end) cannot be read this way.
    static std::unique_ptr<FfmpegAudioReader> open(ByteSource source, std::string& error);

    ~FfmpegAudioReader() override;
    FfmpegAudioReader(const FfmpegAudioReader&) = delete;
    FfmpegAudioReader& operator=(const FfmpegAudioReader&) = delete;

    std::string containerName() const override;
    const std::vector<StreamInfo>& streams() const override;
    std::string selectStream(int index) override;
    int selectedStream() const override;
    const std::optional<AmbisonicsDeclaration>& declaration() const override;
    Rational timeBase() const override;
    std::optional<std::int64_t> startTime() const override;
    std::optional<std::int64_t> firstSampleTime() const override;

    double sampleRate() const override;
    int numChannels() const override;
    std::optional<std::int64_t> exactLength() const override;
    std::optional<std::int64_t> estimatedLength() const override;
    int read(float* const* channels, int count) override;
    std::string failure() const override;

  private:
    struct Impl;
    explicit FfmpegAudioReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
