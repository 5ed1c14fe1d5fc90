#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A container a binaural video is written in, chosen by the output's name (.mp4, .mov,
// .mkv, .webm), with the audio codec it gets: AAC in MP4 and QuickTime, Opus in Matroska
// and WebM, as players of each expect.
struct VideoContainer
{
    // ".mp4", ".mov", ".mkv", ".webm".
    std::string extension;
    // FFmpeg's muxer: "mp4", "mov", "matroska" or "webm".
    std::string muxer;
    // For messages: "MP4", "MOV", "Matroska", "WebM".
    std::string name;
    // FFmpeg's encoder of the audio ("aac", "libopus") and the codec's name for people.
    std::string audioEncoder;
    std::string audioCodec;
    int defaultBitrateKbps = 0;

    // The container a file name's extension (any case) chooses; empty for any other name.
    static std::optional<VideoContainer> forFileName(const std::string& path);

    // All of them, in the order messages name them.
    static const std::vector<VideoContainer>& all();

    // The extensions of those the predicate accepts (of all without one), for messages:
    // ".mp4, .mov, .mkv or .webm"; empty when it accepts none.
    static std::string extensions(const std::function<bool(const VideoContainer&)>& accepted = {});
};
