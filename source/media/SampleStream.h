#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Audio read once, from its first sample to its last, in order: a file decoded through FFmpeg,
// a WAV stream on a pipe, or a file reader that knows its length. Whoever reads it learns
// where it ends by reading: a pipe, and many compressed files, tell their length only there.
class SampleStream
{
  public:
    virtual ~SampleStream() = default;

    virtual double sampleRate() const = 0;
    virtual int numChannels() const = 0;

    // The number of samples per channel when it is known before reading; empty when only
    // the end of the stream will tell.
    virtual std::optional<std::int64_t> exactLength() const = 0;

    // What the stream's container says its length is, for a progress display; empty when it
    // says nothing. Never used to cut or pad the samples.
    virtual std::optional<std::int64_t> estimatedLength() const { return exactLength(); }

    // Reads the next `count` samples of every channel into channels[0 .. numChannels()).
    // Returns the number read: `count` until the end, fewer only when the stream ends there
    // (0 once it has ended), or -1 when reading failed (failure() then says why; the samples
    // in channels are then undefined).
    virtual int read(float* const* channels, int count) = 0;

    // Why the last read failed, in one line; empty when nothing failed.
    virtual std::string failure() const = 0;
};
