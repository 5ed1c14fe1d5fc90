#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct AVCodecContext;
struct AVPacket;

// Stereo float samples encoded by one of FFmpeg's audio encoders ("aac", "libopus") in
// frames of the encoder's own size. Samples are handed over in any count; the packets come
// out as the encoder finishes them, timed in samples (time base 1 / rate) from the time given
// to the first sample, minus the encoder's priming (its initial padding): so that a player
// that drops the priming, as the containers' edit lists and codec delays tell it to, plays
// the first sample at that time.
class StereoEncoder
{
  public:
    // Takes each packet (the callee may take its reference); false stops the encoding.
    using PacketSink = std::function<bool(AVPacket& packet)>;

    // Opens the encoder for stereo at the rate and bitrate; globalHeader when the container
    // keeps the codec's setup in its header (MP4, Matroska). Returns nullptr and sets error
    // when FFmpeg lacks the encoder or it cannot encode at this rate.
    static std::unique_ptr<StereoEncoder> open(const std::string& encoderName, int sampleRate, int bitrate,
                                               bool globalHeader, std::string& error);
    ~StereoEncoder();
    StereoEncoder(const StereoEncoder&) = delete;
    StereoEncoder& operator=(const StereoEncoder&) = delete;

    // The opened encoder: its codec parameters, time base and initial padding.
    const AVCodecContext& context() const;

    // The time of the first sample, in samples; before the first encode.
    void startAt(std::int64_t firstSampleTime);

    // Encodes `count` samples of both ears; false when encoding or the sink failed.
    bool encode(const float* const* ears, int count, const PacketSink& sink);
    // Encodes what is left (a last, shorter frame) and drains the encoder.
    bool finish(const PacketSink& sink);

    // Why encoding failed, in one line; empty when it did not.
    std::string failure() const;

  private:
    struct Impl;
    explicit StereoEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};
