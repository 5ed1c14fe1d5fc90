#include "BinauralVideoWriter.h"

#include "FfmpegLog.h"
#include "StereoEncoder.h"
#include "VideoPacketReader.h"

#include <cstring>
#include <optional>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace
{
// Once the stereo has ended the muxer holds video packets back for at most this long (in
// microseconds) waiting for audio to interleave them with, instead of FFmpeg's 10 s: the
// video of a 360 camera can run at 100 Mb/s.
constexpr std::int64_t interleaveDelta = 1000000;

// FFmpeg's MP4 muxer writes a video's spherical (sv3d) and stereo (st3d) boxes, which are not
// ISO's but what players of 360 videos read, only when boxes outside the standard are allowed.
int complianceFor(const VideoContainer& container)
{
    return container.muxer == "mp4" ? FF_COMPLIANCE_UNOFFICIAL : FF_COMPLIANCE_NORMAL;
}

bool holds(const VideoContainer& container, AVCodecID codec)
{
    const AVOutputFormat* muxer = av_guess_format(container.muxer.c_str(), nullptr, nullptr);
    return muxer != nullptr && avformat_query_codec(muxer, codec, complianceFor(container)) == 1;
}

// Players of Matroska subtract a track's CodecDelay (Opus's pre-skip) from its block times,
// which puts the first sample after the pre-skip where the first block is stored. FFmpeg's
// muxer up to libavformat 59.30 writes the CodecDelay but stores the times it is given (the
// encoder's, a pre-skip before the first sample), so the sound would play 6.5 ms early: the
// stereo's packets are handed to it a pre-skip later. Later muxers shift them themselves.
std::int64_t delayTheMuxerLeavesOut(const VideoContainer& container, const AVCodecContext& encoder)
{
    const bool matroska = container.muxer == "matroska" || container.muxer == "webm";
    return matroska && LIBAVFORMAT_VERSION_INT <= AV_VERSION_INT(59, 30, 100) ? encoder.initial_padding : 0;
}

bool hasProjection(const AVStream& stream)
{
    return av_stream_get_side_data(&stream, AV_PKT_DATA_SPHERICAL, nullptr) != nullptr ||
           av_stream_get_side_data(&stream, AV_PKT_DATA_STEREO3D, nullptr) != nullptr;
}

// Why the container cannot take the video as it is; empty when it can.
std::string refusal(const AVStream& video, const VideoContainer& container)
{
    const AVCodecID codec = video.codecpar->codec_id;
    if (!holds(container, codec))
    {
        const auto others =
            VideoContainer::extensions([codec](const VideoContainer& other) { return holds(other, codec); });
        return container.name + " cannot hold its " + avcodec_get_name(codec) + " video" +
               (others.empty() ? std::string() : "; write " + others + " instead");
    }
    if (container.muxer == "mov" && hasProjection(video))
        return "its video declares a 360 projection, which FFmpeg does not write into MOV files; "
               "write .mp4 or .mkv instead";
    return {};
}

// As a stream copy keeps it: the input's tag (hvc1 stays hvc1, not the muxer's hev1) where
// the container knows that tag for this codec, or knows no tag for the codec at all.
unsigned int tagFor(const AVOutputFormat& muxer, const AVCodecParameters& input)
{
    unsigned int ownTag = 0;
    if (muxer.codec_tag == nullptr || av_codec_get_id(muxer.codec_tag, input.codec_tag) == input.codec_id ||
        av_codec_get_tag2(muxer.codec_tag, input.codec_id, &ownTag) == 0)
        return input.codec_tag;
    return 0;
}

std::string copySideData(const AVStream& from, AVStream& to)
{
    for (int i = 0; i < from.nb_side_data; ++i)
    {
        const AVPacketSideData& data = from.side_data[i];
        std::uint8_t* copy = av_stream_new_side_data(&to, data.type, data.size);
        if (copy == nullptr)
            return "out of memory";
        std::memcpy(copy, data.data, data.size);
    }
    return {};
}

std::string copyChapters(const AVFormatContext& from, AVFormatContext& to)
{
    int count = 0;
    for (unsigned i = 0; i < from.nb_chapters; ++i)
    {
        const AVChapter& chapter = *from.chapters[i];
        auto* copy = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (copy == nullptr)
            return "out of memory";
        copy->id = chapter.id;
        copy->time_base = chapter.time_base;
        copy->start = chapter.start;
        copy->end = chapter.end;
        // Once added, the chapter is freed with the muxer's context.
        if (av_dict_copy(&copy->metadata, chapter.metadata, 0) < 0 ||
            av_dynarray_add_nofree(&to.chapters, &count, copy) < 0)
        {
            av_dict_free(&copy->metadata);
            av_free(copy);
            return "out of memory";
        }
        to.nb_chapters = static_cast<unsigned>(count);
    }
    return {};
}
} // namespace

struct BinauralVideoWriter::Impl
{
    std::unique_ptr<VideoPacketReader> video;
    std::unique_ptr<StereoEncoder> encoder;
    Settings settings;
    AVFormatContext* output = nullptr;
    AVStream* videoOut = nullptr;
    AVStream* audioOut = nullptr;
    // The next video packet, read but not written yet.
    AVPacket* pending = nullptr;
    bool pendingHeld = false;
    bool videoEnded = false;
    // Added to the stereo's packet times, in samples.
    std::int64_t audioShift = 0;
    std::int64_t samples = 0;
    std::string failure;

    ~Impl()
    {
        av_packet_free(&pending);
        if (output != nullptr)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }

    bool fail(const std::string& what)
    {
        failure = what;
        return false;
    }

    std::string addVideo(const AVOutputFormat& muxer)
    {
        const AVStream& in = video->stream();
        videoOut = avformat_new_stream(output, nullptr);
        if (videoOut == nullptr || avcodec_parameters_copy(videoOut->codecpar, in.codecpar) < 0)
            return "out of memory";
        videoOut->codecpar->codec_tag = tagFor(muxer, *in.codecpar);
        videoOut->time_base = in.time_base;
        videoOut->avg_frame_rate = in.avg_frame_rate;
        videoOut->r_frame_rate = in.r_frame_rate;
        // Matroska gives the pixels' shape to the stream, MP4 to the codec's parameters: either
        // way it reaches the muxer.
        videoOut->sample_aspect_ratio = videoOut->codecpar->sample_aspect_ratio =
            in.sample_aspect_ratio.num != 0 ? in.sample_aspect_ratio : in.codecpar->sample_aspect_ratio;
        videoOut->disposition = in.disposition;
        if (av_dict_copy(&videoOut->metadata, in.metadata, 0) < 0)
            return "out of memory";
        return copySideData(in, *videoOut);
    }

    std::string addAudio()
    {
        const AVCodecContext& codec = encoder->context();
        audioOut = avformat_new_stream(output, nullptr);
        if (audioOut == nullptr || avcodec_parameters_from_context(audioOut->codecpar, &codec) < 0)
            return "out of memory";
        audioOut->time_base = codec.time_base;
        audioShift = delayTheMuxerLeavesOut(settings.container, codec);
        audioOut->disposition = AV_DISPOSITION_DEFAULT;
        const AVFormatContext& input = video->container();
        if (settings.audioStream >= 0 && settings.audioStream < static_cast<int>(input.nb_streams))
            if (const auto* language =
                    av_dict_get(input.streams[settings.audioStream]->metadata, "language", nullptr, 0))
                av_dict_set(&audioOut->metadata, "language", language->value, 0);
        return {};
    }

    std::string copyContainerMetadata()
    {
        const AVFormatContext& input = video->container();
        if (av_dict_copy(&output->metadata, input.metadata, 0) < 0)
            return "out of memory";
        // What describes the input's own file rather than its content.
        for (const char* key : {"major_brand", "minor_version", "compatible_brands"})
            av_dict_set(&output->metadata, key, nullptr, 0);
        av_dict_set(&output->metadata, "encoder", LIBAVFORMAT_IDENT, 0);
        return copyChapters(input, *output);
    }

    std::string open(const AVOutputFormat& muxer)
    {
        FfmpegLog::forget();
        if (const int allocated =
                avformat_alloc_output_context2(&output, &muxer, nullptr, settings.outputPath.c_str());
            allocated < 0)
            return FfmpegLog::describe(allocated);
        output->strict_std_compliance = complianceFor(settings.container);
        output->max_interleave_delta = interleaveDelta;
        // The video's times go out as they came in: a Matroska muxer left to itself moves every
        // stream later until the encoder's priming starts at zero.
        output->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
        pending = av_packet_alloc();
        if (pending == nullptr)
            return "out of memory";
        if (auto error = addVideo(muxer); !error.empty())
            return error;
        if (auto error = addAudio(); !error.empty())
            return error;
        if (auto error = copyContainerMetadata(); !error.empty())
            return error;
        FfmpegLog::forget();
        if (const int opened = avio_open(&output->pb, settings.outputPath.c_str(), AVIO_FLAG_WRITE);
            opened < 0)
            return FfmpegLog::describe(opened);
        if (const int written = avformat_write_header(output, nullptr); written < 0)
            return FfmpegLog::describe(written);
        return {};
    }

    bool write(AVPacket& packet)
    {
        FfmpegLog::forget();
        // Takes the packet's reference, whether it succeeds or not.
        if (const int written = av_interleaved_write_frame(output, &packet); written < 0)
            return fail("writing failed: " + FfmpegLog::describe(written));
        return true;
    }

    // Copies the video packets stored before `time` (all that are left without one).
    bool copyVideoBefore(std::optional<std::int64_t> time, AVRational timeBase)
    {
        const AVRational videoBase = video->stream().time_base;
        for (;;)
        {
            if (!pendingHeld)
            {
                if (videoEnded)
                    return true;
                const int read = video->next(*pending);
                if (read < 0)
                    return fail(video->failure());
                videoEnded = read == 0;
                pendingHeld = read == 1;
                continue;
            }
            const std::int64_t at = pending->dts != AV_NOPTS_VALUE ? pending->dts : pending->pts;
            if (time && at != AV_NOPTS_VALUE && av_compare_ts(at, videoBase, *time, timeBase) > 0)
                return true;
            pendingHeld = false;
            pending->stream_index = videoOut->index;
            pending->pos = -1;
            av_packet_rescale_ts(pending, videoBase, videoOut->time_base);
            if (!write(*pending))
                return false;
        }
    }

    bool writeAudioPacket(AVPacket& packet)
    {
        packet.stream_index = audioOut->index;
        packet.pts += audioShift;
        packet.dts += audioShift;
        av_packet_rescale_ts(&packet, encoder->context().time_base, audioOut->time_base);
        return copyVideoBefore(packet.dts, audioOut->time_base) && write(packet);
    }

    StereoEncoder::PacketSink sink()
    {
        return [this](AVPacket& packet) { return writeAudioPacket(packet); };
    }

    bool encodingFailed()
    {
        if (failure.empty())
            failure = encoder->failure();
        return false;
    }
};

BinauralVideoWriter::BinauralVideoWriter(std::unique_ptr<Impl> implementation)
    : impl(std::move(implementation))
{
}

BinauralVideoWriter::~BinauralVideoWriter() = default;

std::unique_ptr<BinauralVideoWriter> BinauralVideoWriter::create(std::unique_ptr<VideoPacketReader> video,
                                                                 const Settings& settings, std::string& error)
{
    FfmpegLog::quieten();
    const AVOutputFormat* muxer = av_guess_format(settings.container.muxer.c_str(), nullptr, nullptr);
    if (muxer == nullptr)
    {
        error = "FFmpeg has no " + settings.container.name + " muxer";
        return nullptr;
    }
    if (error = refusal(video->stream(), settings.container); !error.empty())
        return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->settings = settings;
    impl->video = std::move(video);
    impl->encoder =
        StereoEncoder::open(settings.container.audioEncoder, settings.sampleRate, settings.bitrateKbps * 1000,
                            (muxer->flags & AVFMT_GLOBALHEADER) != 0, error);
    if (impl->encoder == nullptr)
        return nullptr;
    if (error = impl->open(*muxer); !error.empty())
        return nullptr;
    return std::unique_ptr<BinauralVideoWriter>(new BinauralVideoWriter(std::move(impl)));
}

void BinauralVideoWriter::startAudioAt(std::int64_t time, MediaAudioReader::Rational timeBase)
{
    impl->encoder->startAt(av_rescale_q(time, AVRational{timeBase.numerator, timeBase.denominator},
                                        impl->encoder->context().time_base));
}

bool BinauralVideoWriter::writeAudio(const float* const* ears, int count)
{
    if (!impl->failure.empty())
        return false;
    if (!impl->encoder->encode(ears, count, impl->sink()))
        return impl->encodingFailed();
    impl->samples += count;
    return true;
}

std::string BinauralVideoWriter::finish()
{
    if (!impl->failure.empty())
        return impl->failure;
    if (!impl->encoder->finish(impl->sink()))
    {
        impl->encodingFailed();
        return impl->failure;
    }
    if (!impl->copyVideoBefore(std::nullopt, AVRational{1, 1}))
        return impl->failure;
    FfmpegLog::forget();
    int error = av_write_trailer(impl->output);
    if (error >= 0 && impl->output->pb->error < 0)
        error = impl->output->pb->error;
    const int closed = avio_closep(&impl->output->pb);
    if (error >= 0)
        error = closed;
    if (error < 0)
        impl->fail("writing failed: " + FfmpegLog::describe(error));
    return impl->failure;
}

std::string BinauralVideoWriter::failure() const
{
    return impl->failure;
}

std::int64_t BinauralVideoWriter::audioSamples() const
{
    return impl->samples;
}

std::string BinauralVideoWriter::describe() const
{
    return std::string(avcodec_get_name(impl->video->stream().codecpar->codec_id)) + " video copied, " +
           impl->settings.container.audioCodec + " " + std::to_string(impl->settings.bitrateKbps) + " kb/s";
}

std::string BinauralVideoWriter::leftOut() const
{
    const AVFormatContext& input = impl->video->container();
    std::string text;
    for (const int index : impl->video->otherStreams())
    {
        if (index == impl->settings.audioStream)
            continue;
        const AVCodecParameters& stream = *input.streams[index]->codecpar;
        const char* kind = av_get_media_type_string(stream.codec_type);
        text += (text.empty() ? "stream " : ", stream ") + std::to_string(index) + " (" +
                (kind != nullptr ? kind : "unknown") + ", " + avcodec_get_name(stream.codec_id) + ")";
    }
    return text;
}
