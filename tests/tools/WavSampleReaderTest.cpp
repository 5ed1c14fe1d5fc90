// The renderer's own WAV sample reader against JUCE's general WAV reader on the same files:
// the same float bits for every sample format it takes, wherever a read starts and ends; the
// files it leaves to the general reader.
#include "WavSampleReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

namespace
{
constexpr int channels = 4;
constexpr int length = 20011;

struct TempFile
{
    juce::File file = juce::File::createTempFile(".wav");
    ~TempFile() { file.deleteFile(); }
};

juce::AudioBuffer<float> noise()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1.2f, 1.2f);
    juce::AudioBuffer<float> b(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample(c, i, dist(rng));
    b.setSample(0, 7, 1.0f);
    b.setSample(1, 7, -1.0f);
    return b;
}

// Discrete channels get a plain format chunk, named speakers the extensible one.
void writeWav(const juce::File& file, int bits,
              const juce::AudioChannelSet& layout = juce::AudioChannelSet::discreteChannels(channels))
{
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), 48000.0, layout, bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    stream.release();
    const auto samples = noise();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(samples, 0, length));
}

std::unique_ptr<juce::AudioFormatReader> generalReader(const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(wav.createReaderFor(file.createInputStream().release(), true));
}

// Reads [start, start + count) of every channel through `reader`, as the renderer does.
juce::AudioBuffer<float> readRange(juce::AudioFormatReader& reader, juce::int64 start, int count)
{
    juce::AudioBuffer<float> b(channels, count);
    b.clear();
    EXPECT_TRUE(reader.read(b.getArrayOfWritePointers(), channels, start, count));
    return b;
}

void expectSameBits(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const float a = actual.getSample(c, i);
            const float e = expected.getSample(c, i);
            ASSERT_EQ(std::memcmp(&a, &e, sizeof(float)), 0)
                << "channel " << c << " sample " << i << ": " << a << " instead of " << e;
        }
}

// Every read the tests make: the whole file, reads starting inside it at odd places, one that
// runs past its end, one wholly after it.
void expectReadsLikeTheGeneralReader(const juce::File& file)
{
    auto general = generalReader(file);
    ASSERT_NE(general, nullptr);
    auto own = WavSampleReader::tryFor(file, *general);
    ASSERT_NE(own, nullptr) << "left to the general reader";
    EXPECT_EQ(own->lengthInSamples, general->lengthInSamples);
    EXPECT_EQ(own->sampleRate, general->sampleRate);
    EXPECT_EQ(own->numChannels, general->numChannels);
    struct Range
    {
        juce::int64 start;
        int count;
    };
    const auto total = static_cast<int>(general->lengthInSamples);
    for (const Range r : {Range{0, total}, Range{1, 16400}, Range{3, 7}, Range{total - 9, 30}, Range{total + 5, 10}})
    {
        SCOPED_TRACE("from " + std::to_string(r.start) + ", " + std::to_string(r.count) + " samples");
        expectSameBits(readRange(*own, r.start, r.count), readRange(*general, r.start, r.count));
    }
}

// A RIFF chunk: its name, its length, its bytes and a pad byte when the length is odd.
void appendChunk(juce::MemoryOutputStream& out, const char* name, const void* data, size_t bytes)
{
    out.write(name, 4);
    out.writeInt(static_cast<int>(bytes));
    out.write(data, bytes);
    if (bytes % 2 == 1)
        out.writeByte(0);
}

// The data chunk of `source` behind a plain format chunk (format tag `formatTag`, or the one
// of the source's samples for 0) and an odd-length chunk, the whole under `outerName`; the data
// chunk's length field claims `claimedExtra` bytes more than it holds.
void rewrap(const juce::File& source, const juce::File& target, const char* outerName, int claimedExtra = 0,
            int formatTag = 0)
{
    auto general = generalReader(source);
    ASSERT_NE(general, nullptr);
    juce::MemoryBlock whole;
    ASSERT_TRUE(source.loadFileAsData(whole));
    const auto bytesPerFrame = static_cast<size_t>(channels * static_cast<int>(general->bitsPerSample) / 8);
    const size_t dataBytes = static_cast<size_t>(general->lengthInSamples) * bytesPerFrame;
    const char* data = static_cast<const char*>(whole.getData()) + whole.getSize() - dataBytes;

    const int format = formatTag != 0 ? formatTag : general->usesFloatingPointData ? 3 : 1;
    juce::MemoryOutputStream body;
    body.write("WAVE", 4);
    juce::MemoryOutputStream fmt;
    fmt.writeShort(static_cast<short>(format));
    fmt.writeShort(channels);
    fmt.writeInt(48000);
    fmt.writeInt(48000 * static_cast<int>(bytesPerFrame));
    fmt.writeShort(static_cast<short>(bytesPerFrame));
    fmt.writeShort(static_cast<short>(general->bitsPerSample));
    appendChunk(body, "fmt ", fmt.getData(), fmt.getDataSize());
    appendChunk(body, "note", "odd", 3);
    body.write("data", 4);
    body.writeInt(static_cast<int>(dataBytes) + claimedExtra);
    body.write(data, dataBytes);

    juce::MemoryOutputStream file;
    file.write(outerName, 4);
    file.writeInt(static_cast<int>(body.getDataSize()) + claimedExtra);
    file.write(body.getData(), body.getDataSize());
    ASSERT_TRUE(target.replaceWithData(file.getData(), file.getDataSize()));
}
} // namespace

// 16- and 24-bit integers and 32-bit floats as the WAV writer stores four channels, in the
// plain and the extensible format chunk, and 32-bit integers, which it does not write.
TEST(WavSampleReader, ReadsEverySampleFormatLikeTheGeneralReader)
{
    for (const int bits : {16, 24, 32})
        for (const bool extensible : {false, true})
        {
            SCOPED_TRACE(std::to_string(bits) + " bits" + (extensible ? ", extensible" : ""));
            TempFile wav;
            writeWav(wav.file, bits,
                     extensible ? juce::AudioChannelSet::quadraphonic()
                                : juce::AudioChannelSet::discreteChannels(channels));
            juce::MemoryBlock bytes;
            ASSERT_TRUE(wav.file.loadFileAsData(bytes));
            // The format tag follows the format chunk's name and length.
            const char* begin = static_cast<const char*>(bytes.getData());
            const char* end = begin + bytes.getSize();
            const char name[] = "fmt ";
            const char* fmt = std::search(begin, end, name, name + 4);
            ASSERT_LT(fmt + 10, end);
            const auto tag = juce::ByteOrder::littleEndianShort(fmt + 8);
            EXPECT_EQ(tag == 0xfffe, extensible);
            expectReadsLikeTheGeneralReader(wav.file);
        }
    TempFile floats, integers;
    writeWav(floats.file, 32);
    rewrap(floats.file, integers.file, "RIFF", 0, 1);
    auto general = generalReader(integers.file);
    ASSERT_NE(general, nullptr);
    ASSERT_FALSE(general->usesFloatingPointData);
    SCOPED_TRACE("32-bit integers");
    expectReadsLikeTheGeneralReader(integers.file);
}

TEST(WavSampleReader, WalksPastOddChunksAndReadsZerosWhereTheFileEndsEarly)
{
    TempFile written, plain, cut;
    writeWav(written.file, 24);
    rewrap(written.file, plain.file, "RIFF");
    expectReadsLikeTheGeneralReader(plain.file);

    // The data chunk claims 1000 frames more than the file holds.
    rewrap(written.file, cut.file, "RIFF", 1000 * channels * 3);
    auto general = generalReader(cut.file);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->lengthInSamples, length + 1000);
    expectReadsLikeTheGeneralReader(cut.file);
    auto own = WavSampleReader::tryFor(cut.file, *general);
    const auto tail = readRange(*own, length - 2, 500);
    EXPECT_NE(tail.getSample(0, 1), 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int i = 2; i < 500; ++i)
            ASSERT_EQ(tail.getSample(c, i), 0.0f) << "channel " << c << " sample " << i;
}

TEST(WavSampleReader, LeavesOtherFilesToTheGeneralReader)
{
    TempFile eightBit, written, rf64;
    writeWav(eightBit.file, 8);
    auto general = generalReader(eightBit.file);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(WavSampleReader::tryFor(eightBit.file, *general), nullptr) << "8-bit";

    writeWav(written.file, 24);
    rewrap(written.file, rf64.file, "RF64");
    // Whatever the general reader makes of it, this reader does not take it.
    if (auto rf64Reader = generalReader(rf64.file))
    {
        EXPECT_EQ(WavSampleReader::tryFor(rf64.file, *rf64Reader), nullptr) << "RF64";
    }

    // A general reader that found a different length than the file's data chunk.
    auto mismatched = generalReader(written.file);
    ASSERT_NE(mismatched, nullptr);
    mismatched->lengthInSamples -= 1;
    EXPECT_EQ(WavSampleReader::tryFor(written.file, *mismatched), nullptr) << "other length";
}
