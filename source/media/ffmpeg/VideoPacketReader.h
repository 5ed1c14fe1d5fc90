#pragma once

#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct AVStream;

// The packets of a media file's first video stream (cover art aside), read in the order the
// file stores them and handed over untouched, for copying into another container.
class VideoPacketReader
{
  public:
    // Opens the file and finds the stream. Returns nullptr and sets error when FFmpeg cannot
    // read the file or it has no video stream.
    static std::unique_ptr<VideoPacketReader> open(const std::string& path, std::string& error);
    ~VideoPacketReader();
    VideoPacketReader(const VideoPacketReader&) = delete;
    VideoPacketReader& operator=(const VideoPacketReader&) = delete;

    // The whole file (its metadata, chapters and other streams) and the video stream.
    const AVFormatContext& container() const;
    const AVStream& stream() const;

    // The file's other streams, as numbered in it; not those its demuxer keeps to itself (the
    // text track an MP4's chapters come from).
    const std::vector<int>& otherStreams() const;

    // Reads the stream's next packet into `packet`: 1 when there is one, 0 at the end, -1
    // when reading failed (failure() says why).
    int next(AVPacket& packet);

    std::string failure() const;

  private:
    VideoPacketReader() = default;
    int fail(int code);
    AVFormatContext* format = nullptr;
    int index = -1;
    std::vector<int> others;
    std::string failed;
};
