#include "WavSampleReader.h"

#include "SampleKernels.h"
#include "WavSampleLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

using namespace wav_samples;

namespace
{
int chunkName(const char* name)
{
    return static_cast<int>(juce::ByteOrder::littleEndianInt(name));
}
} // namespace

std::unique_ptr<juce::AudioFormatReader> WavSampleReader::tryFor(const juce::File& file,
                                                                 const juce::AudioFormatReader& opened)
{
    if (opened.getFormatName() != "WAV file")
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream>(file);
    Layout layout;
    if (!stream->openedOk() || !findLayout(*stream, layout))
        return nullptr;
    const int bytesPerFrame = layout.channels * layout.bits / 8;
    const bool agrees = layout.channels == static_cast<int>(opened.numChannels) &&
                        layout.bits == static_cast<int>(opened.bitsPerSample) &&
                        layout.floats == opened.usesFloatingPointData &&
                        layout.dataBytes / bytesPerFrame == opened.lengthInSamples;
    if (!agrees)
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader>(new WavSampleReader(stream.release(), layout, opened));
}

// The chunks of a RIFF WAVE file, as the general reader walks them: the format chunk, and the
// last data chunk. Anything else (RF64, compressed or 8-bit samples, a format the general
// reader would read differently) is left to the general reader.
bool WavSampleReader::findLayout(juce::InputStream& in, Layout& layout)
{
    if (in.readInt() != chunkName("RIFF"))
        return false;
    const juce::int64 end = static_cast<std::uint32_t>(in.readInt()) + in.getPosition();
    if (in.readInt() != chunkName("WAVE"))
        return false;
    int format = 0;
    int blockAlign = 0;
    bool haveData = false;
    while (in.getPosition() < end && !in.isExhausted())
    {
        const int type = in.readInt();
        const juce::int64 length = static_cast<std::uint32_t>(in.readInt());
        const juce::int64 start = in.getPosition();
        if (type == chunkName("fmt "))
        {
            if (length < 16)
                return false;
            format = static_cast<std::uint16_t>(in.readShort());
            layout.channels = static_cast<std::uint16_t>(in.readShort());
            in.skipNextBytes(8);
            blockAlign = static_cast<std::uint16_t>(in.readShort());
            layout.bits = static_cast<std::uint16_t>(in.readShort());
            if (format == extensibleFormat)
            {
                if (length < 40)
                    return false;
                in.skipNextBytes(8);
                format = static_cast<std::uint16_t>(in.readShort());
            }
        }
        else if (type == chunkName("data"))
        {
            layout.dataStart = start;
            layout.dataBytes = length;
            haveData = true;
        }
        if (!in.setPosition(start + length + (length & 1)))
            break;
    }
    layout.floats = format == floatFormat;
    return haveData && unpacked(format, layout.bits) && layout.channels > 0 &&
           blockAlign == layout.channels * layout.bits / 8;
}

WavSampleReader::WavSampleReader(juce::FileInputStream* stream, const Layout& found,
                                 const juce::AudioFormatReader& opened)
    : juce::AudioFormatReader(stream, opened.getFormatName()), layout(found),
      bytesPerFrame(found.channels * found.bits / 8)
{
    sampleRate = opened.sampleRate;
    bitsPerSample = opened.bitsPerSample;
    lengthInSamples = opened.lengthInSamples;
    numChannels = opened.numChannels;
    // The samples arrive as floats already.
    usesFloatingPointData = true;
    bytes.resize(static_cast<size_t>(leadingBytes + framesPerRead * bytesPerFrame));
}

// As the general reader: samples past the end of the file read as zeros.
bool WavSampleReader::readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength(destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                      numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;
    input->setPosition(layout.dataStart + startSampleInFile * bytesPerFrame);
    while (numSamples > 0)
    {
        const int frames = std::min(numSamples, framesPerRead);
        const int wanted = frames * bytesPerFrame;
        char* frameBytes = bytes.data() + leadingBytes;
        const int got = std::max(input->read(frameBytes, wanted), 0);
        std::fill(frameBytes + got, frameBytes + wanted, 0);
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
            {
                float* out = reinterpret_cast<float*>(destChannels[c]) + startOffsetInDestBuffer;
                if (c < layout.channels)
                    convert(frameBytes, frames, c, out);
                else
                    std::fill_n(out, frames, 0.0f);
            }
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }
    return true;
}

// Integer samples are shifted to the top of 32 bits and scaled, floats taken as stored (little
// endian), exactly as the general reader does.
void WavSampleReader::convert(const char* frames, int numFrames, int channel, float* out) const
{
    const int bytesPerSample = layout.bits / 8;
    const char* first = frames + channel * bytesPerSample;
    if (!layout.floats)
        return SampleKernels::unpackFixed(first, bytesPerSample, bytesPerFrame, out, numFrames);
    for (int i = 0; i < numFrames; ++i)
        std::memcpy(out + i, first + static_cast<std::ptrdiff_t>(i) * bytesPerFrame, sizeof(float));
}
