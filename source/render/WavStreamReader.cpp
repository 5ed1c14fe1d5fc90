#include "WavStreamReader.h"

#include "SampleKernels.h"
#include "WavSampleLayout.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace wav_samples;

namespace
{
// Chunks before the samples hold a few kilobytes of metadata; a larger one is no WAV stream.
constexpr std::uint32_t largestSkippedChunk = 1 << 24;

std::uint32_t little32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint16_t little16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool named(const std::uint8_t* p, const char* name)
{
    return std::memcmp(p, name, 4) == 0;
}

// The data sizes that writers of pipes put in the header for "until the end": 0, 0xFFFFFFFF,
// and sox's largest whole number of frames below 0x7FFFF000 bytes.
bool sizeIsAPlaceholder(std::uint32_t size)
{
    return size == 0 || size == 0xffffffff || (size > 0x7fff0000 && size <= 0x7ffff000);
}

bool skip(PipeInput& input, std::uint32_t count)
{
    std::array<std::uint8_t, 4096> scratch{};
    while (count > 0)
    {
        const auto n = static_cast<int>(std::min<std::uint32_t>(count, scratch.size()));
        if (input.readFully(scratch.data(), n) != n)
            return false;
        count -= static_cast<std::uint32_t>(n);
    }
    return true;
}
} // namespace

WavStreamReader::Opening WavStreamReader::open(std::shared_ptr<PipeInput> input)
{
    const auto broken = [](const std::string& why)
    {
        Opening failed;
        failed.error = why;
        return failed;
    };
    const auto elsewhere = []
    {
        Opening other;
        other.notForThisReader = true;
        return other;
    };

    std::array<std::uint8_t, 12> riff{};
    const int got = input->readFully(riff.data(), static_cast<int>(riff.size()));
    if (got < 0)
        return broken(input->error());
    if (got == 0)
        return broken("nothing arrived");
    if (got < 12 || !named(riff.data(), "RIFF") || !named(riff.data() + 8, "WAVE"))
        return elsewhere();

    std::unique_ptr<WavStreamReader> reader(new WavStreamReader(input));
    int format = 0;
    int bits = 0;
    int blockAlign = 0;
    for (;;)
    {
        std::array<std::uint8_t, 8> chunk{};
        const int header = input->readFully(chunk.data(), 8);
        if (header < 0)
            return broken(input->error());
        if (header < 8)
            return broken("the stream ends inside its WAV header (closed early?)");
        const std::uint32_t size = little32(chunk.data() + 4);
        if (named(chunk.data(), "data"))
        {
            if (format == 0)
                return broken("its WAV header has no format chunk before the samples");
            if (!sizeIsAPlaceholder(size) && blockAlign > 0)
                reader->announcedFrames = size / static_cast<std::uint32_t>(blockAlign);
            break;
        }
        if (size > largestSkippedChunk)
            return broken("its WAV header holds a chunk of " + std::to_string(size) +
                          " bytes before the samples");
        const std::uint32_t padded = size + (size & 1);
        if (named(chunk.data(), "fmt "))
        {
            if (size < 16)
                return broken("its WAV format chunk is cut short");
            std::vector<std::uint8_t> fields(padded);
            if (input->readFully(fields.data(), static_cast<int>(padded)) != static_cast<int>(padded))
                return broken("the stream ends inside its WAV header (closed early?)");
            format = little16(fields.data());
            reader->channels = little16(fields.data() + 2);
            reader->rate = little32(fields.data() + 4);
            blockAlign = little16(fields.data() + 12);
            bits = little16(fields.data() + 14);
            if (format == extensibleFormat)
                format = size >= 40 ? little16(fields.data() + 24) : 0;
            if (format == 0)
                format = -1;
        }
        else if (!skip(*input, padded))
        {
            return broken("the stream ends inside its WAV header (closed early?)");
        }
    }

    if (!unpacked(format, bits) || reader->channels <= 0 || blockAlign != reader->channels * bits / 8)
        return elsewhere();
    reader->bytesPerSample = bits / 8;
    reader->floats = format == floatFormat;
    reader->bytesPerFrame = blockAlign;
    reader->bytes.resize(static_cast<size_t>(leadingBytes + framesPerRead * blockAlign));
    input->letGo();
    Opening opening;
    opening.reader = std::move(reader);
    return opening;
}

int WavStreamReader::fail(std::string why)
{
    failed = std::move(why);
    return -1;
}

// Integer samples are shifted to the top of 32 bits and scaled, floats taken as stored, as
// WavSampleReader does for a file.
int WavStreamReader::read(float* const* destination, int count)
{
    if (!failed.empty())
        return -1;
    int done = 0;
    while (done < count && !ended)
    {
        int frames = std::min(count - done, framesPerRead);
        if (announcedFrames)
            frames = static_cast<int>(std::min<std::int64_t>(frames, *announcedFrames - position));
        if (frames == 0)
        {
            ended = true;
            break;
        }
        const int wanted = frames * bytesPerFrame;
        char* frameBytes = bytes.data() + leadingBytes;
        const int got = input->readFully(frameBytes, wanted);
        if (got < 0)
            return fail("reading failed: " + input->error());
        const int whole = got / bytesPerFrame;
        for (int c = 0; c < channels; ++c)
        {
            float* out = destination[c] + done;
            const char* first = frameBytes + c * bytesPerSample;
            if (!floats)
                SampleKernels::unpackFixed(first, bytesPerSample, bytesPerFrame, out, whole);
            else
                for (int i = 0; i < whole; ++i)
                    std::memcpy(out + i, first + static_cast<std::ptrdiff_t>(i) * bytesPerFrame,
                                sizeof(float));
        }
        done += whole;
        position += whole;
        if (got < wanted)
        {
            if (announcedFrames)
                return fail("the stream ends after " + std::to_string(position) + " of the " +
                            std::to_string(*announcedFrames) +
                            " samples its header announces (closed early?)");
            if (got % bytesPerFrame != 0)
                return fail("the stream ends inside a sample frame, after " + std::to_string(position) +
                            " samples (closed early?)");
            ended = true;
        }
    }
    return done;
}
