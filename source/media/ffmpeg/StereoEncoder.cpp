/*
 * Cuts stereo samples arriving in blocks of any size into the frames an FFmpeg encoder wants, and
 * passes each finished packet to the caller's sink. Samples go through copyIn into one reused
 * frame; when it is full, sendFrame stamps it with a time counted in samples, encodes it and
 * drains the packets it produced. The order is open, startAt if the audio does not begin at zero,
 * encode as often as needed, then finish once, which sends the remainder and empties the encoder.
 */
#include "StereoEncoder.h"

#include "FfmpegLog.h"

#include <algorithm>
#include <cstring>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace
{
// For an encoder that takes frames of any size.
constexpr int defaultFrameSize = 1024;

bool takesRate(const AVCodec& encoder, int rate)
{
    // A null list means the encoder names no restriction, so any rate is let through to
    // avcodec_open2.
    if (encoder.supported_samplerates == nullptr)
        return true;
    for (const int* r = encoder.supported_samplerates; *r != 0; ++r)
        if (*r == rate)
            return true;
    return false;
}

// Needs an encoder with a list of rates, which holds where it is called, after takesRate has
// refused one. The list ends in 0, so looking one entry ahead finds the last: 48000, 24000, 16000
// becomes "48000, 24000 or 16000 Hz".
std::string ratesOf(const AVCodec& encoder)
{
    std::string text;
    for (const int* r = encoder.supported_samplerates; *r != 0; ++r)
        text += (text.empty() ? "" : (r[1] == 0 ? " or " : ", ")) + std::to_string(*r);
    return text + " Hz";
}

// Planar floats as the render makes them, else interleaved floats (libopus).
AVSampleFormat formatFor(const AVCodec& encoder)
{
    bool interleaved = false;
    for (const AVSampleFormat* f = encoder.sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
    {
        if (*f == AV_SAMPLE_FMT_FLTP)
            return AV_SAMPLE_FMT_FLTP;
        interleaved = interleaved || *f == AV_SAMPLE_FMT_FLT;
    }
    return interleaved ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_NONE;
}
} // namespace

struct StereoEncoder::Impl
{
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int frameSize = 0;
    // Samples in the frame being filled.
    int filled = 0;
    // The time of the next frame's first sample, in units of one sample, matching the codec's time
    // base.
    std::int64_t nextTime = 0;
    std::string failure;

    ~Impl()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }

    bool fail(const std::string& what, int code)
    {
        failure = what + ": " + FfmpegLog::describe(code);
        return false;
    }

    // Runs after avcodec_open2, which is what sets frame_size; encoders that accept any size leave
    // it at 0.
    std::string prepareFrame(AVSampleFormat format)
    {
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (frame == nullptr || packet == nullptr)
            return "out of memory";
        frameSize = codec->frame_size > 0 ? codec->frame_size : defaultFrameSize;
        frame->nb_samples = frameSize;
        frame->format = format;
        frame->sample_rate = codec->sample_rate;
        if (const int error = av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout); error < 0)
            return FfmpegLog::describe(error);
        if (const int error = av_frame_get_buffer(frame, 0); error < 0)
            return FfmpegLog::describe(error);
        return {};
    }

    // The encoder may still hold the last frame sent: the next is filled into a buffer of
    // its own then.
    bool copyIn(const float* const* ears, int from, int count)
    {
        // Checked only at the start of a frame: once samples are in it, nothing else refers to the
        // buffer until it is sent.
        if (filled == 0)
            if (const int error = av_frame_make_writable(frame); error < 0)
                return fail("encoding failed", error);
        if (frame->format == AV_SAMPLE_FMT_FLTP)
        {
            for (int e = 0; e < 2; ++e)
                std::memcpy(reinterpret_cast<float*>(frame->data[e]) + filled, ears[e] + from,
                            sizeof(float) * static_cast<size_t>(count));
        }
        else
        {
            // Each time step takes two floats, left then right, so with 100 samples filled writing
            // resumes at float 200.
            auto* out = reinterpret_cast<float*>(frame->data[0]) + 2 * filled;
            for (int i = 0; i < count; ++i)
            {
                out[2 * i] = ears[0][from + i];
                out[2 * i + 1] = ears[1][from + i];
            }
        }
        filled += count;
        return true;
    }

    bool sendFrame(const PacketSink& sink)
    {
        // Equals frameSize except for the last frame, which finish may send shorter.
        frame->nb_samples = filled;
        frame->pts = nextTime;
        nextTime += filled;
        filled = 0;
        FfmpegLog::forget();
        if (const int error = avcodec_send_frame(codec, frame); error < 0)
            return fail("encoding failed", error);
        // Emptying the encoder after every frame leaves it ready to accept the next, so a refusal
        // to take one is treated as a real error.
        return drain(sink);
    }

    bool drain(const PacketSink& sink)
    {
        for (;;)
        {
            FfmpegLog::forget();
            const int received = avcodec_receive_packet(codec, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return fail("encoding failed", received);
            // The packet is released as soon as the sink returns. A sink that returns false stops
            // the encoding without setting failure here, so the reason has to come from the sink's
            // side.
            const bool taken = sink(*packet);
            av_packet_unref(packet);
            if (!taken)
                return false;
        }
    }
};

StereoEncoder::StereoEncoder(std::unique_ptr<Impl> implementation) : impl(std::move(implementation)) {}

StereoEncoder::~StereoEncoder() = default;

std::unique_ptr<StereoEncoder> StereoEncoder::open(const std::string& encoderName, int sampleRate,
                                                   int bitrate, bool globalHeader, std::string& error)
{
    FfmpegLog::quieten();
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName.c_str());
    if (encoder == nullptr)
    {
        error = "FFmpeg has no " + encoderName + " encoder";
        return nullptr;
    }
    // Checked before opening so that the message can list the rates that would work.
    if (!takesRate(*encoder, sampleRate))
    {
        error = "the " + encoderName + " encoder takes " + ratesOf(*encoder) + ", not " +
                std::to_string(sampleRate) + " Hz";
        return nullptr;
    }
    const AVSampleFormat format = formatFor(*encoder);
    auto impl = std::make_unique<Impl>();
    impl->codec = avcodec_alloc_context3(encoder);
    if (format == AV_SAMPLE_FMT_NONE || impl->codec == nullptr)
    {
        error = impl->codec == nullptr ? "out of memory"
                                       : "the " + encoderName + " encoder takes no float samples";
        return nullptr;
    }
    AVCodecContext& codec = *impl->codec;
    codec.sample_rate = sampleRate;
    codec.sample_fmt = format;
    av_channel_layout_default(&codec.ch_layout, 2);
    codec.bit_rate = bitrate;
    codec.time_base = AVRational{1, sampleRate};
    // Puts the codec's header into extradata, once for the whole stream, for containers that store
    // it there.
    if (globalHeader)
        codec.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    FfmpegLog::forget();
    if (const int opened = avcodec_open2(&codec, encoder, nullptr); opened < 0)
    {
        error = "cannot open the " + encoderName + " encoder: " + FfmpegLog::describe(opened);
        return nullptr;
    }
    if (error = impl->prepareFrame(format); !error.empty())
        return nullptr;
    return std::unique_ptr<StereoEncoder>(new StereoEncoder(std::move(impl)));
}

const AVCodecContext& StereoEncoder::context() const
{
    return *impl->codec;
}

// Call before the first encode; the time counts samples at the encoder's rate, and later frames
// continue from it.
void StereoEncoder::startAt(std::int64_t firstSampleTime)
{
    impl->nextTime = firstSampleTime;
}

// Samples that do not fill a frame wait for the next call: with frames of 1024, a block of 1500
// sends one frame and leaves 476 behind.
bool StereoEncoder::encode(const float* const* ears, int count, const PacketSink& sink)
{
    for (int done = 0; done < count;)
    {
        const int n = std::min(count - done, impl->frameSize - impl->filled);
        if (!impl->copyIn(ears, done, n))
            return false;
        done += n;
        if (impl->filled == impl->frameSize && !impl->sendFrame(sink))
            return false;
    }
    return true;
}

bool StereoEncoder::finish(const PacketSink& sink)
{
    // Both encoders take a shorter last frame and mark what they pad it with as padding.
    if (impl->filled > 0 && !impl->sendFrame(sink))
        return false;
    // A null frame tells the encoder that the input is over, so that drain gets the packets it was
    // still holding. Nothing can be encoded after that.
    FfmpegLog::forget();
    if (const int error = avcodec_send_frame(impl->codec, nullptr); error < 0)
        return impl->fail("encoding failed", error);
    return impl->drain(sink);
}

std::string StereoEncoder::failure() const
{
    return impl->failure;
}
