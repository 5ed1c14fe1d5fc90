#pragma once

#include "AmbisonicsDeclaration.h"
#include "SampleStream.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One audio stream of a media file, chosen among the file's streams and then read in order,
// with what the file declares about its Ambisonics and what a video written beside the
// rendered audio needs to keep them in step. Opened through MediaSupport, whose module reads
// it with FFmpeg's libraries.
class MediaAudioReader : public SampleStream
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

    // FFmpeg's name for the container ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", "ogg", ...).
    virtual std::string containerName() const = 0;
    // The file's streams, numbered as FFmpeg and ffprobe number them.
    virtual const std::vector<StreamInfo>& streams() const = 0;

    // Prepares the decoder for one audio stream; must come before the first read. Returns an
    // empty text on success, else why it cannot be decoded.
    virtual std::string selectStream(int index) = 0;
    virtual int selectedStream() const = 0;

    // What the selected stream's file says about its Ambisonics (the SA3D box of an MP4 or
    // QuickTime track, an Opus stream's channel mapping family 2); empty when nothing. The
    // SA3D box is looked for in files opened by path only.
    virtual const std::optional<AmbisonicsDeclaration>& declaration() const = 0;

    // The selected stream's time base, its start time in that base as the container gives it
    // (empty when it gives none), and the time of the first sample read (known after the
    // first read; empty when the decoder gives no timestamp): what a video written beside the
    // rendered audio needs to keep them in step.
    virtual Rational timeBase() const = 0;
    virtual std::optional<std::int64_t> startTime() const = 0;
    virtual std::optional<std::int64_t> firstSampleTime() const = 0;
};
