#pragma once

#include "PipeInput.h"
#include "SampleStream.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A WAV stream on a pipe (standard input), read as it arrives: 16-, 24- or 32-bit integer or
// 32-bit float samples, converted exactly as WavSampleReader converts those of a file, so that
// a stream and a file of the same samples render alike.
//
// Programs that write WAV to a pipe cannot know its length when the header goes out: ffmpeg
// writes 0xFFFFFFFF as the data size, sox just under 2 GiB, others 0. Such a size means "until
// the stream ends"; any other is believed, and a stream that ends before it has been cut short
// (its writer died, the pipe closed early), which fails the read instead of passing for a
// shorter input. Whatever follows the announced data (a trailing metadata chunk) is not read.
class WavStreamReader : public SampleStream
{
  public:
    struct Opening
    {
        std::unique_ptr<WavStreamReader> reader;
        // Set when the stream is not a WAV stream of the kinds read here (another format, RF64,
        // 8-bit or compressed samples): it may be handed on from its first byte.
        bool notForThisReader = false;
        // Set when the stream is such a WAV stream but broken (or empty).
        std::string error;
    };

    static Opening open(std::shared_ptr<PipeInput> input);

    double sampleRate() const override { return rate; }
    int numChannels() const override { return channels; }
    std::optional<std::int64_t> exactLength() const override { return std::nullopt; }
    std::optional<std::int64_t> estimatedLength() const override { return announcedFrames; }
    int read(float* const* destination, int count) override;
    std::string failure() const override { return failed; }

  private:
    explicit WavStreamReader(std::shared_ptr<PipeInput> input) : input(std::move(input)) {}
    int fail(std::string why);

    std::shared_ptr<PipeInput> input;
    double rate = 0.0;
    int channels = 0;
    int bytesPerSample = 0;
    bool floats = false;
    int bytesPerFrame = 0;
    std::optional<std::int64_t> announcedFrames;
    std::int64_t position = 0;
    bool ended = false;
    std::string failed;
    std::vector<char> bytes;
};
