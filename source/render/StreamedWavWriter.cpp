/*
 * Writes a WAV header with open-ended sizes at construction, then appends interleaved samples
 * without ever seeking back. For output that turns out to be a regular file, sizeFields() supplies
 * the two true sizes, which OutputFile patches in after the writer is gone.
 */
#include "StreamedWavWriter.h"

namespace
{
constexpr int pcmFormat = 1;
constexpr int floatFormat = 3;
constexpr std::uint32_t unknownSize = 0xffffffff;

// Appends the low bytes of the value, lowest first, as WAV stores numbers: 16 in 4 bytes becomes
// 10 00 00 00 in hex.
void put(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
} // namespace

StreamedWavWriter::StreamedWavWriter(juce::OutputStream* stream, double rate, int channels, bool floatSamples)
    : juce::AudioFormatWriter(stream, "WAV file", rate, static_cast<unsigned>(channels),
                              floatSamples ? 32u : 24u)
{
    usesFloatingPointData = floatSamples;
    // 24-bit stereo gives 2 * 24 / 8 = 6 bytes per frame, so 288000 bytes per second at 48 kHz.
    const auto bytesPerFrame = static_cast<std::uint32_t>(channels) * bitsPerSample / 8;
    std::vector<char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    put(header, unknownSize, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(header, 16, 4);
    put(header, floatSamples ? floatFormat : pcmFormat, 2);
    put(header, static_cast<std::uint32_t>(channels), 2);
    put(header, static_cast<std::uint32_t>(rate), 4);
    put(header, static_cast<std::uint32_t>(rate) * bytesPerFrame, 4);
    put(header, bytesPerFrame, 2);
    put(header, bitsPerSample, 2);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put(header, unknownSize, 4);
    // The size fields must stay at offsets 4 and 40 of these 44 bytes, because
    // OutputFile::finishPipe writes to those offsets directly.
    jassert(header.size() == headerBytes);
    output->write(header.data(), header.size());
}

bool StreamedWavWriter::write(const int** samplesToWrite, int numSamples)
{
    const int bytesPerSample = static_cast<int>(bitsPerSample) / 8;
    frames.resize(static_cast<size_t>(numSamples) * numChannels * static_cast<size_t>(bytesPerSample));
    char* out = frames.data();
    for (int i = 0; i < numSamples; ++i)
        for (unsigned c = 0; c < numChannels; ++c)
        {
            // Floats arrive as their bits; integers arrive at the top of 32 bits.
            const auto value = static_cast<std::uint32_t>(samplesToWrite[c][i]);
            // Dropping the low 8 bits leaves the 24 that count: 0x12345600 becomes 0x123456,
            // stored as 56 34 12.
            const auto stored = usesFloatingPointData ? value : value >> 8;
            for (int b = 0; b < bytesPerSample; ++b)
                *out++ = static_cast<char>((stored >> (8 * b)) & 0xff);
        }
    return output->write(frames.data(), frames.size());
}

std::vector<std::uint8_t> StreamedWavWriter::sizeFields(std::int64_t dataBytes)
{
    // The RIFF size leaves out its own tag and size field, 8 bytes: 6000 data bytes give 6036.
    const std::int64_t riff = dataBytes + headerBytes - 8;
    // Sizes that do not fit below the open-ended marker yield an empty result, and the caller then
    // leaves the header as it is.
    if (dataBytes < 0 || riff >= unknownSize)
        return {};
    std::vector<char> fields;
    put(fields, static_cast<std::uint32_t>(riff), 4);
    put(fields, static_cast<std::uint32_t>(dataBytes), 4);
    return {fields.begin(), fields.end()};
}
