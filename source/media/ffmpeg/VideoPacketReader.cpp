/*
 * Opens a media file, picks one video stream and hands out its packets one call at a time. open()
 * fixes the stream's index and discards the others before any packet is read; next() then skips
 * whatever does not carry that index. References from container() and stream() last only as long
 * as the reader.
 */
#include "VideoPacketReader.h"

#include "FfmpegLog.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace
{
int firstVideoStream(const AVFormatContext& format)
{
    for (unsigned i = 0; i < format.nb_streams; ++i)
    {
        const AVStream& stream = *format.streams[i];
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

VideoPacketReader::~VideoPacketReader()
{
    // Runs on open()'s early returns too: a failed avformat_open_input leaves the pointer null,
    // which this call accepts.
    avformat_close_input(&format);
}

std::unique_ptr<VideoPacketReader> VideoPacketReader::open(const std::string& path, std::string& error)
{
    FfmpegLog::quieten();
    std::unique_ptr<VideoPacketReader> reader(new VideoPacketReader());
    FfmpegLog::forget();
    int opened = avformat_open_input(&reader->format, path.c_str(), nullptr, nullptr);
    if (opened >= 0)
        opened = avformat_find_stream_info(reader->format, nullptr);
    if (opened < 0)
    {
        error = FfmpegLog::describe(opened);
        return nullptr;
    }
    reader->index = firstVideoStream(*reader->format);
    if (reader->index < 0)
    {
        error = "it has no video stream";
        return nullptr;
    }
    for (unsigned i = 0; i < reader->format->nb_streams; ++i)
    {
        AVStream& stream = *reader->format->streams[i];
        if (static_cast<int>(i) == reader->index)
            continue;
        // Must be tested before the assignment below, or no stream would be listed. With video at
        // 1 of streams 0 to 2, none discarded yet, others becomes 0, 2.
        if (stream.discard != AVDISCARD_ALL)
            reader->others.push_back(static_cast<int>(i));
        stream.discard = AVDISCARD_ALL;
    }
    return reader;
}

const AVFormatContext& VideoPacketReader::container() const
{
    return *format;
}

const AVStream& VideoPacketReader::stream() const
{
    return *format->streams[index];
}

const std::vector<int>& VideoPacketReader::otherStreams() const
{
    return others;
}

int VideoPacketReader::next(AVPacket& packet)
{
    for (;;)
    {
        FfmpegLog::forget();
        const int read = av_read_frame(format, &packet);
        if (read == AVERROR_EOF)
        {
            // av_read_frame can report a failed read as end of file; the I/O context keeps the
            // real error, so a cut-off input is not taken for a complete one.
            if (format->pb != nullptr && format->pb->error < 0 && format->pb->error != AVERROR_EOF)
                return fail(format->pb->error);
            return 0;
        }
        if (read < 0)
            return fail(read);
        if (packet.stream_index == index)
            return 1;
        av_packet_unref(&packet);
    }
}

int VideoPacketReader::fail(int code)
{
    failed = "reading the video failed: " + FfmpegLog::describe(code);
    return -1;
}

std::string VideoPacketReader::failure() const
{
    return failed;
}
