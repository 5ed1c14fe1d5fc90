#pragma once

#include "AmbixEncoding.h"
#include "LumarindAudioProcessor.h"
#include "OfflineRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

// A fresh folder for one test, removed with everything in it afterwards. Made by mkdtemp, so
// that test programs running at the same time never share one (choosing a free name and then
// creating it is a race between processes).
class ScratchFolder
{
  public:
    ScratchFolder() : folder(makeUnique()) {}
    ~ScratchFolder()
    {
        folder.setReadOnly(false, true);
        folder.deleteRecursively();
    }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    const juce::File& path() const { return folder; }

    // Every name in the folder, hidden ones included.
    juce::StringArray names() const
    {
        juce::StringArray result;
        for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            result.add(entry.getFileName());
        result.sort(false);
        return result;
    }

  private:
    static juce::File makeUnique()
    {
        auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getChildFile("orvella-render-test-XXXXXX")
                           .getFullPathName()
                           .toStdString();
        if (mkdtemp(pattern.data()) == nullptr)
            ADD_FAILURE() << "cannot create a scratch folder from " << pattern;
        return juce::File(pattern);
    }

    juce::File folder;
};

inline juce::AudioBuffer<float> makeNoise(int channels, int length, unsigned seed, float level = 0.25f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-level, level);
    juce::AudioBuffer<float> signal(channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample(c, i, uniform(random));
    return signal;
}

// A mono signal placed at one direction, as four ambiX (or FuMa) channels.
inline juce::AudioBuffer<float> encode(const juce::AudioBuffer<float>& mono, double azimuth, double elevation,
                                       bool fuma = false)
{
    const AmbixGains direction(azimuth, elevation);
    const auto gains = fuma ? direction.fuma() : direction.gains;
    juce::AudioBuffer<float> out(4, mono.getNumSamples());
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < mono.getNumSamples(); ++i)
            out.setSample(c, i, gains[static_cast<size_t>(c)] * mono.getSample(0, i));
    return out;
}

// Writes `signal` in the format the file's extension names (WAV, AIFF, FLAC or Ogg Vorbis).
inline void writeAudio(const juce::File& file, const juce::AudioBuffer<float>& signal, double sampleRate,
                       int bits = 32)
{
    file.deleteFile();
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension(file.getFileExtension());
    ASSERT_NE(format, nullptr);
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(format->createWriterFor(
        stream.get(), sampleRate, juce::AudioChannelSet::discreteChannels(signal.getNumChannels()), bits, {},
        0));
    // Ogg Vorbis takes no channel layout, only a count.
    if (writer == nullptr)
        writer.reset(format->createWriterFor(stream.get(), sampleRate,
                                             static_cast<unsigned>(signal.getNumChannels()), bits, {}, 0));
    ASSERT_NE(writer, nullptr) << file.getFileName();
    stream.release();
    ASSERT_TRUE(writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples()));
}

struct AudioFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned bitsPerSample = 0;
    bool floatingPoint = false;
};

inline AudioFile readAudio(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    AudioFile result;
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return result;
    }
    result.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(result.samples.getArrayOfWritePointers(), result.samples.getNumChannels(), 0,
                 result.samples.getNumSamples());
    result.sampleRate = reader->sampleRate;
    result.bitsPerSample = reader->bitsPerSample;
    result.floatingPoint = reader->usesFloatingPointData;
    return result;
}

// What the plug-in's processor plays for an input, driven directly: configured by the
// caller, prepared as the format wrappers prepare it, run on the renderer's settling
// silence, the input and enough silence after it, in blocks of blockSize. The first 512
// samples after the settling are the processor's latency and are dropped; `length` samples
// follow.
inline juce::AudioBuffer<float>
renderWithProcessor(const std::function<void(LumarindAudioProcessor&)>& configure,
                    const juce::AudioBuffer<float>& input, double sampleRate, int blockSize, int length)
{
    LumarindAudioProcessor processor;
    configure(processor);
    processor.setPlayConfigDetails(4, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    const int settle = OfflineRenderer::settlingSamples(blockSize);
    const int needed = settle + LumarindAudioProcessor::latencySamples + length;
    const int total = (needed + blockSize - 1) / blockSize * blockSize;
    juce::AudioBuffer<float> signal(4, total);
    signal.clear();
    for (int c = 0; c < 4; ++c)
        signal.copyFrom(c, settle, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        juce::AudioBuffer<float> block(signal.getArrayOfWritePointers(), 4, start, blockSize);
        processor.processBlock(block, midi);
    }

    juce::AudioBuffer<float> out(2, length);
    for (int e = 0; e < 2; ++e)
        out.copyFrom(e, 0, signal, e, settle + LumarindAudioProcessor::latencySamples, length);
    return out;
}

inline ::testing::AssertionResult sameSamples(const juce::AudioBuffer<float>& actual,
                                              const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != expected.getNumChannels() ||
        actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure()
               << "shape " << actual.getNumChannels() << " x " << actual.getNumSamples() << " instead of "
               << expected.getNumChannels() << " x " << expected.getNumSamples();
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (actual.getSample(c, i) != expected.getSample(c, i))
                return ::testing::AssertionFailure()
                       << "channel " << c << " sample " << i << ": " << actual.getSample(c, i)
                       << " instead of " << expected.getSample(c, i);
    return ::testing::AssertionSuccess();
}

inline double energy(const juce::AudioBuffer<float>& signal, int channel, int start = 0, int count = -1)
{
    if (count < 0)
        count = signal.getNumSamples() - start;
    double sum = 0.0;
    for (int i = start; i < start + count; ++i)
        sum += static_cast<double>(signal.getSample(channel, i)) * signal.getSample(channel, i);
    return sum;
}
