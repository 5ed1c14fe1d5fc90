/*
 * Pulls one audio stream out of a container and hands it over as planar floats in blocks of the
 * caller's size. Control runs downwards from read, which empties the pending samples and calls
 * decodeMore for more; decodeMore moves packets from the demuxer to the decoder, and takeFrame
 * turns each decoded frame into the next pending samples. Impl holds all the state, and once a
 * decoding error is recorded in its failure text, further reads are refused. A stream must be
 * chosen with selectStream before reading, and before asking for the time base, start time or
 * estimated length, which index the container's streams by that choice.
 */
#include "FfmpegAudioReader.h"

#include "FfmpegLog.h"

#include <algorithm>
#include <cstring>
#include <fstream>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace
{
// The 64 KiB buffer FFmpeg reads a ByteSource through; a file opened by its path does not use it.
constexpr int ioBufferBytes = 1 << 16;

// The frame's duration in the stream's time base, under the name this libavutil gives the field.
// Zero means unknown, and takeFrame then keeps the whole frame.
std::int64_t frameDuration(const AVFrame& frame)
{
#if LIBAVUTIL_VERSION_MAJOR >= 58
    return frame.duration;
#else
    return frame.pkt_duration;
#endif
}
} // namespace

struct FfmpegAudioReader::Impl
{
    AVFormatContext* format = nullptr;
    // Set only when reading from a ByteSource. It is freed apart from the format context, which
    // does not own custom I/O.
    AVIOContext* io = nullptr;
    ByteSource source;
    // Remembers that the source itself failed, since FFmpeg may pass on such an error as an
    // ordinary end or as a different error.
    bool sourceFailed = false;
    // Empty when the bytes come from a ByteSource.
    std::string path;
    std::vector<StreamInfo> streams;

    // Stays -1 until selectStream has succeeded completely.
    int stream = -1;
    AVCodecContext* codec = nullptr;
    SwrContext* converter = nullptr;
    // The input sample format the converter was built for; another format means building it anew.
    int converterFormat = AV_SAMPLE_FMT_NONE;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int rate = 0;
    int channels = 0;
    // The container counts this stream's time in samples, so a packet's duration says how
    // many of its decoded samples belong to the stream.
    bool timedInSamples = false;
    std::optional<AmbisonicsDeclaration> declaration;
    // The time of the first decoded frame that kept any samples, in the stream's time base.
    std::optional<std::int64_t> firstTime;

    // Decoded samples not handed over yet: [pendingStart, pendingCount) of each channel.
    std::vector<std::vector<float>> pending;
    int pendingStart = 0;
    int pendingCount = 0;
    // Set once the decoder has been told that no more packets follow; it may still return frames
    // after that.
    bool flushed = false;
    bool ended = false;
    // Counts the samples of frames already used up. The current pending frame is added only when
    // read moves on from it.
    std::int64_t delivered = 0;
    std::string failure;

    ~Impl()
    {
        // The format context goes before the I/O context it reads through. The buffer is freed
        // through io because FFmpeg may have replaced the one first allocated, and
        // avio_context_free leaves it alone.
        swr_free(&converter);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Translates the source's convention for FFmpeg: a negative count is a failure and 0 is the
    // end, which FFmpeg wants to see as AVERROR_EOF rather than as an empty read.
    static int readSource(void* opaque, std::uint8_t* buffer, int size)
    {
        auto& self = *static_cast<Impl*>(opaque);
        const int got = self.source(buffer, size);
        if (got < 0)
        {
            self.sourceFailed = true;
            return AVERROR(EIO);
        }
        return got == 0 ? AVERROR_EOF : got;
    }

    // Returns an empty string on success, else the reason. Entries are added in FFmpeg's order, so
    // position i in streams describes format->streams[i], which selectStream relies on.
    std::string findStreams()
    {
        FfmpegLog::forget();
        if (const int error = avformat_find_stream_info(format, nullptr); error < 0)
            return FfmpegLog::describe(error);
        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            const AVCodecParameters& parameters = *format->streams[i]->codecpar;
            StreamInfo info;
            info.index = static_cast<int>(i);
            const char* kind = av_get_media_type_string(parameters.codec_type);
            info.kind = kind != nullptr ? kind : "unknown";
            info.codec = avcodec_get_name(parameters.codec_id);
            if (parameters.codec_type == AVMEDIA_TYPE_AUDIO)
            {
                info.channels = parameters.ch_layout.nb_channels;
                info.sampleRate = parameters.sample_rate;
            }
            streams.push_back(info);
        }
        return {};
    }

    int fail(const std::string& what)
    {
        failure = what;
        return -1;
    }

    bool refuse(const std::string& what)
    {
        failure = what;
        return false;
    }

    // Names the place of an error by the samples decoded before it: after two frames of 1024, a
    // failure in the third is reported at sample 2048.
    std::string atSample() const { return " at sample " + std::to_string(delivered + pendingCount); }

    // Decodes until some samples are pending: 1 when there are, 0 at the end, -1 on failure.
    int decodeMore()
    {
        for (;;)
        {
            // The decoder is asked for frames before it gets another packet, because one packet
            // can yield several frames. A packet is sent only after EAGAIN, when the decoder has
            // nothing left to give and must accept input.
            FfmpegLog::forget();
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
            {
                const bool taken = takeFrame();
                av_frame_unref(frame);
                if (!taken)
                    return -1;
                // A frame can be accepted and still hold no samples; the loop then goes on, so
                // that 1 is returned only with something to read.
                if (pendingCount > 0)
                    return 1;
                continue;
            }
            if (received == AVERROR_EOF)
                return 0;
            if (received != AVERROR(EAGAIN))
                return fail("decoding failed" + atSample() + ": " + FfmpegLog::describe(received));

            // After the flush a decoder owes either frames or the end. Without this check, one
            // asking for more input would be sent on to read past the end of the file.
            if (flushed)
                return fail("decoding failed" + atSample() + ": the decoder wants more after the end");
            const int read = av_read_frame(format, packet);
            // A demuxer may hand over what it got before the source failed as a packet, or
            // report the failure as the end of the file.
            if (sourceFailed)
                return fail("reading failed" + atSample() + ": " + FfmpegLog::describe(AVERROR(EIO)));
            if (read == AVERROR_EOF)
            {
                // av_read_frame can report a read error as the end of the file, so the I/O
                // context's own error is checked before the stream is taken as complete.
                if (format->pb != nullptr && format->pb->error < 0 && format->pb->error != AVERROR_EOF)
                    return fail("reading failed" + atSample() + ": " +
                                FfmpegLog::describe(format->pb->error));
                // Drains the frames the decoder still holds.
                avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            if (read < 0)
                return fail("reading failed" + atSample() + ": " + FfmpegLog::describe(read));
            // Marking streams as discarded does not guarantee that no packet of theirs arrives,
            // for instance one queued while the streams were probed.
            if (packet->stream_index != stream)
            {
                av_packet_unref(packet);
                continue;
            }
            const int sent = avcodec_send_packet(codec, packet);
            // The decoder keeps its own reference to what it needs, so the packet is released here
            // whether or not sending succeeded.
            av_packet_unref(packet);
            if (sent < 0)
                return fail("decoding failed" + atSample() + ": " + FfmpegLog::describe(sent));
        }
    }

    // Replaces the pending samples with the frame's, so it may run only when the previous ones are
    // used up; read makes sure of that. The rate and channel count must stay those found by
    // selectStream, since the buffers and the caller's channel pointers are laid out for them.
    bool takeFrame()
    {
        if (frame->sample_rate != rate)
            return refuse("the sample rate changes from " + std::to_string(rate) + " to " +
                          std::to_string(frame->sample_rate) + " Hz" + atSample());
        if (frame->ch_layout.nb_channels != channels)
            return refuse("the number of channels changes from " + std::to_string(channels) + " to " +
                          std::to_string(frame->ch_layout.nb_channels) + atSample());
        int count = frame->nb_samples;
        // A last packet shorter than the codec's frame (an MP4's AAC padding) keeps only the
        // samples its duration covers.
        const std::int64_t covered = frameDuration(*frame);
        // For example, a frame of 1024 samples with a duration of 500 in a time base of 1/48000 at
        // 48000 Hz keeps its first 500. An unknown or longer duration changes nothing.
        if (timedInSamples && covered > 0 && covered < count)
            count = static_cast<int>(covered);
        if (count <= 0)
            return true;
        if (!firstTime && frame->pts != AV_NOPTS_VALUE)
            firstTime = frame->pts;

        // The buffers grow but never shrink, so pendingCount, not their size, says how many
        // samples are valid.
        for (auto& channel : pending)
            if (static_cast<int>(channel.size()) < count)
                channel.resize(static_cast<size_t>(count));
        // extended_data is used because data has room for only eight planes, while a third-order
        // ambisonic stream has 16 channels.
        if (frame->format == AV_SAMPLE_FMT_FLTP)
        {
            for (int c = 0; c < channels; ++c)
                std::memcpy(pending[static_cast<size_t>(c)].data(), frame->extended_data[c],
                            sizeof(float) * static_cast<size_t>(count));
        }
        else
        {
            if (!prepareConverter())
                return false;
            std::vector<std::uint8_t*> out(static_cast<size_t>(channels));
            for (int c = 0; c < channels; ++c)
                out[static_cast<size_t>(c)] =
                    reinterpret_cast<std::uint8_t*>(pending[static_cast<size_t>(c)].data());
            FfmpegLog::forget();
            const int converted = swr_convert(converter, out.data(), count,
                                              const_cast<const std::uint8_t**>(frame->extended_data), count);
            // With equal rates each input sample must give one output sample at once. Fewer would
            // shift everything after them in time, so that counts as a failure.
            if (converted != count)
                return refuse("converting the samples failed" + atSample() + ": " +
                              (converted < 0 ? FfmpegLog::describe(converted) : "samples held back"));
        }
        pendingStart = 0;
        pendingCount = count;
        return true;
    }

    // Same rate and the same channels on both sides: the converter only changes the sample
    // format, never mixes or delays.
    bool prepareConverter()
    {
        // The converter is kept from frame to frame and rebuilt only when the decoder changes its
        // sample format.
        if (converter != nullptr && converterFormat == frame->format)
            return true;
        swr_free(&converter);
        FfmpegLog::forget();
        int error =
            swr_alloc_set_opts2(&converter, &frame->ch_layout, AV_SAMPLE_FMT_FLTP, rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr);
        if (error >= 0)
            error = swr_init(converter);
        if (error < 0)
            return refuse("cannot convert its samples: " + FfmpegLog::describe(error));
        converterFormat = frame->format;
        return true;
    }
};

FfmpegAudioReader::FfmpegAudioReader(std::unique_ptr<Impl> implementation) : impl(std::move(implementation))
{
}

FfmpegAudioReader::~FfmpegAudioReader() = default;

std::unique_ptr<FfmpegAudioReader> FfmpegAudioReader::open(const std::string& path, std::string& error)
{
    FfmpegLog::quieten();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    FfmpegLog::forget();
    if (const int opened = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr); opened < 0)
    {
        error = FfmpegLog::describe(opened);
        return nullptr;
    }
    if (error = impl->findStreams(); !error.empty())
        return nullptr;
    return std::unique_ptr<FfmpegAudioReader>(new FfmpegAudioReader(std::move(impl)));
}

// FFmpeg gets a read callback but no seek callback, so it treats the input as unseekable. The
// callback receives the address of Impl, which stays the same when the unique_ptr is moved into
// the reader.
std::unique_ptr<FfmpegAudioReader> FfmpegAudioReader::open(ByteSource source, std::string& error)
{
    FfmpegLog::quieten();
    auto impl = std::make_unique<Impl>();
    impl->source = std::move(source);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(ioBufferBytes));
    impl->io = buffer != nullptr ? avio_alloc_context(buffer, ioBufferBytes, 0, impl.get(), &Impl::readSource,
                                                      nullptr, nullptr)
                                 : nullptr;
    impl->format = avformat_alloc_context();
    if (impl->io == nullptr || impl->format == nullptr)
    {
        // Once the I/O context exists it holds the buffer, and the destructor of Impl frees both.
        // Only when creating it failed must the buffer be freed here.
        if (impl->io == nullptr)
            av_free(buffer);
        error = "out of memory";
        return nullptr;
    }
    impl->format->pb = impl->io;
    // Tells FFmpeg that the caller owns pb, so closing the input leaves it for the destructor of
    // Impl.
    impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    FfmpegLog::forget();
    // On failure avformat_open_input frees the context it was given.
    if (const int opened = avformat_open_input(&impl->format, nullptr, nullptr, nullptr); opened < 0)
    {
        // FFmpeg's own message could blame the format of the data when in truth the bytes stopped
        // coming.
        error = impl->sourceFailed ? "reading failed" : FfmpegLog::describe(opened);
        return nullptr;
    }
    if (error = impl->findStreams(); !error.empty())
        return nullptr;
    return std::unique_ptr<FfmpegAudioReader>(new FfmpegAudioReader(std::move(impl)));
}

std::string FfmpegAudioReader::containerName() const
{
    // FFmpeg may give several names in one string, such as "mov,mp4,m4a,3gp,3g2,mj2", which is why
    // selectStream searches it for "mov" instead of comparing.
    return impl->format->iformat->name;
}

const std::vector<FfmpegAudioReader::StreamInfo>& FfmpegAudioReader::streams() const
{
    return impl->streams;
}

// Returns an empty string on success, else the reason. The choice is recorded only after every
// step that can fail, so a caller may try another stream after a failure, but cannot change a
// successful choice.
std::string FfmpegAudioReader::selectStream(int index)
{
    if (impl->stream >= 0)
        return "a stream is already chosen";
    if (index < 0 || index >= static_cast<int>(impl->streams.size()))
        return "there is no stream " + std::to_string(index);
    AVStream& chosen = *impl->format->streams[index];
    const AVCodecParameters& parameters = *chosen.codecpar;
    if (parameters.codec_type != AVMEDIA_TYPE_AUDIO)
        return "stream " + std::to_string(index) + " is " + impl->streams[static_cast<size_t>(index)].kind +
               ", not audio";
    const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
    if (decoder == nullptr)
        return "FFmpeg has no decoder for its " + std::string(avcodec_get_name(parameters.codec_id)) +
               " audio";

    // What an earlier choice that failed left behind.
    avcodec_free_context(&impl->codec);
    av_packet_free(&impl->packet);
    av_frame_free(&impl->frame);
    impl->codec = avcodec_alloc_context3(decoder);
    impl->packet = av_packet_alloc();
    impl->frame = av_frame_alloc();
    if (impl->codec == nullptr || impl->packet == nullptr || impl->frame == nullptr)
        return "out of memory";
    FfmpegLog::forget();
    if (const int error = avcodec_parameters_to_context(impl->codec, &parameters); error < 0)
        return "cannot decode its " + std::string(decoder->name) + " audio: " + FfmpegLog::describe(error);
    // Lets the decoder move a frame's timestamp forward by the priming samples it drops, which
    // firstSampleTime depends on.
    impl->codec->pkt_timebase = chosen.time_base;
    // Decoding stays on the calling thread, whose logged errors are the ones FfmpegLog can
    // describe.
    impl->codec->thread_count = 1;
    if (const int error = avcodec_open2(impl->codec, decoder, nullptr); error < 0)
        return "cannot decode its " + std::string(decoder->name) + " audio: " + FfmpegLog::describe(error);

    // Read from the opened decoder, because opening it can settle a rate or layout that differs
    // from the container's.
    impl->rate = impl->codec->sample_rate;
    impl->channels = impl->codec->ch_layout.nb_channels;
    if (impl->rate <= 0 || impl->channels <= 0)
        return "its " + std::string(decoder->name) + " audio gives no sample rate or no channels";
    // True for a time base of 1/48000 at 48000 Hz; false for 1/1000, where a duration counts
    // milliseconds and must not trim samples.
    impl->timedInSamples = chosen.time_base.num == 1 && chosen.time_base.den == impl->rate;
    impl->pending.assign(static_cast<size_t>(impl->channels), {});
    // The demuxer then skips the other streams' packets instead of handing them over.
    for (unsigned i = 0; i < impl->format->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            impl->format->streams[i]->discard = AVDISCARD_ALL;
    impl->stream = index;

    // The declaration is looked up through a second handle on the file, which leaves the demuxer's
    // position alone. This needs a path, so a ByteSource skips it. FFmpeg's id for an MP4 stream
    // is its track ID.
    if (std::strstr(impl->format->iformat->name, "mov") != nullptr && !impl->path.empty())
    {
        std::ifstream file(impl->path, std::ios::binary);
        impl->declaration = AmbisonicsDeclaration::findInMp4(file, static_cast<std::uint32_t>(chosen.id));
    }
    // The size is raised to at least zero before the cast, as a negative int would become a huge
    // size_t.
    if (!impl->declaration && parameters.codec_id == AV_CODEC_ID_OPUS)
        impl->declaration = AmbisonicsDeclaration::fromOpusHead(
            parameters.extradata, static_cast<size_t>(std::max(0, parameters.extradata_size)));
    return {};
}

int FfmpegAudioReader::selectedStream() const
{
    return impl->stream;
}

const std::optional<AmbisonicsDeclaration>& FfmpegAudioReader::declaration() const
{
    return impl->declaration;
}

FfmpegAudioReader::Rational FfmpegAudioReader::timeBase() const
{
    const AVRational base = impl->format->streams[impl->stream]->time_base;
    return {base.num, base.den};
}

// The start the container states, known before anything is decoded, unlike firstSampleTime, which
// is empty until read has produced samples.
std::optional<std::int64_t> FfmpegAudioReader::startTime() const
{
    const std::int64_t start = impl->format->streams[impl->stream]->start_time;
    if (start == AV_NOPTS_VALUE)
        return std::nullopt;
    return start;
}

std::optional<std::int64_t> FfmpegAudioReader::firstSampleTime() const
{
    return impl->firstTime;
}

double FfmpegAudioReader::sampleRate() const
{
    return impl->rate;
}

int FfmpegAudioReader::numChannels() const
{
    return impl->channels;
}

std::optional<std::int64_t> FfmpegAudioReader::exactLength() const
{
    return std::nullopt;
}

std::optional<std::int64_t> FfmpegAudioReader::estimatedLength() const
{
    // The stream's own duration is preferred to the whole file's, which can include longer
    // streams. The file's is in microseconds: 2,500,000 at 48000 Hz gives 120,000 samples.
    const AVStream& chosen = *impl->format->streams[impl->stream];
    if (chosen.duration != AV_NOPTS_VALUE && chosen.duration > 0)
        return av_rescale_q(chosen.duration, chosen.time_base, AVRational{1, impl->rate});
    if (impl->format->duration != AV_NOPTS_VALUE && impl->format->duration > 0)
        return av_rescale(impl->format->duration, impl->rate, AV_TIME_BASE);
    return std::nullopt;
}

// Returns fewer than count samples only at the end of the stream, then 0 on each later call, and
// -1 on failure, even if part of the block was already filled. With frames of 1024, a call for
// 1500 takes 1024 from one frame and 476 from the next, whose other 548 wait for the next call.
int FfmpegAudioReader::read(float* const* channels, int count)
{
    if (impl->stream < 0)
        return impl->fail("no stream is chosen");
    if (!impl->failure.empty())
        return -1;
    int done = 0;
    while (done < count)
    {
        if (impl->pendingStart < impl->pendingCount)
        {
            const int n = std::min(count - done, impl->pendingCount - impl->pendingStart);
            for (int c = 0; c < impl->channels; ++c)
                std::memcpy(channels[c] + done,
                            impl->pending[static_cast<size_t>(c)].data() + impl->pendingStart,
                            sizeof(float) * static_cast<size_t>(n));
            impl->pendingStart += n;
            done += n;
            continue;
        }
        if (impl->ended)
            break;
        // The used-up frame is counted before decoding goes on, so that error messages name the
        // right sample.
        impl->delivered += impl->pendingCount;
        impl->pendingStart = impl->pendingCount = 0;
        const int decoded = impl->decodeMore();
        if (decoded < 0)
            return -1;
        impl->ended = decoded == 0;
    }
    return done;
}

std::string FfmpegAudioReader::failure() const
{
    return impl->failure;
}
