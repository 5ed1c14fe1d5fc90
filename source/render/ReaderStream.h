#pragma once

#include "SampleStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

// A file reader that knows its length, read from its start to its end as the renderer reads
// every input: each read asks the reader for exactly the samples it holds there, as the
// renderer always has, so that its samples stay bit for bit what they were.
class ReaderStream : public SampleStream
{
  public:
    explicit ReaderStream(juce::AudioFormatReader& reader) : reader(reader) {}

    double sampleRate() const override { return reader.sampleRate; }
    int numChannels() const override { return static_cast<int>(reader.numChannels); }
    std::optional<std::int64_t> exactLength() const override { return reader.lengthInSamples; }

    int read(float* const* channels, int count) override
    {
        const auto available =
            static_cast<int>(std::clamp<juce::int64>(reader.lengthInSamples - position, 0, count));
        if (available > 0 && !reader.read(channels, numChannels(), position, available))
            return -1;
        position += available;
        return available;
    }

    std::string failure() const override { return {}; }

  private:
    juce::AudioFormatReader& reader;
    juce::int64 position = 0;
};

// The same, owning its reader.
class OwnedReaderStream : public ReaderStream
{
  public:
    explicit OwnedReaderStream(std::unique_ptr<juce::AudioFormatReader> reader)
        : ReaderStream(*reader), owned(std::move(reader))
    {
    }

  private:
    std::unique_ptr<juce::AudioFormatReader> owned;
};
