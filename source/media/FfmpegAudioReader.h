#pragma once

#include "AmbisonicsDeclaration.h"
#include "SampleStream.h"

#include <cstdint>
#include <functional>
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
class FfmpegAudioReader : public SampleStream
{
  public:
    struct StreamInfo
    {
        int index = 0;
        // "audio", "video", "subtitle", "data", "attachment" or "unknown".
        std::string kind;
        // FFmpeg's short codec name ("aac", "opus", "pcm_s24le", ...).
        std::string codec;
        // Audio only.
        int channels = 0;
        int sampleRate = 0;
    };

    struct Rational
    {
        int numerator = 0;
        int denominator = 1;
    };

    // Fills up to `size` bytes; returns how many, 0 at the end, -1 when reading failed.
    using ByteSource = std::function<int(std::uint8_t* buffer, int size)>;

    // Opens a file and finds its streams. Returns nullptr and sets error (FFmpeg's reason, in
    // one line) when the file is not a media file FFmpeg reads.
    static std::unique_ptr<FfmpegAudioReader> open(const std::string& path, std::string& error);
    // The same on bytes that arrive in order and cannot be sought in (a pipe): containers
    // that need to seek (an MP4 whose index is at its end) cannot be read this way.
    static std::unique_ptr<FfmpegAudioReader> open(ByteSource source, std::string& error);

    ~FfmpegAudioReader() override;
    FfmpegAudioReader(const FfmpegAudioReader&) = delete;
    FfmpegAudioReader& operator=(const FfmpegAudioReader&) = delete;

    // FFmpeg's name for the container ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "ogg", ...).
    std::string containerName() const;
    const std::vector<StreamInfo>& streams() const;

    // Prepares the decoder for one audio stream; must come before the first read. Returns an
    // empty text on success, else why it cannot be decoded.
    std::string selectStream(int index);
    int selectedStream() const;

    // What the selected stream's file says about its Ambisonics (the SA3D box of an MP4 or
    // QuickTime track, an Opus stream's channel mapping family 2); empty when nothing. The
    // SA3D box is looked for in files opened by path only.
    const std::optional<AmbisonicsDeclaration>& declaration() const;

    // The selected stream's time base, its start time in that base as the container gives it
    // (empty when it gives none), and the time of the first sample read (known after the
    // first read; empty when the decoder gives no timestamp): what a video written beside the
    // rendered audio needs to keep them in step.
    Rational timeBase() const;
    std::optional<std::int64_t> startTime() const;
    std::optional<std::int64_t> firstSampleTime() const;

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
