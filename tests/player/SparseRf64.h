#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// Hours of 24-bit audio without the disk space, for the player's tests and benchmarks: an
// RF64 header whose samples are never written, so the file system keeps them as a hole
// (silence), with stretches of real samples written where they are wanted.
namespace sparse_rf64
{
// The byte where the samples of create()'s files start.
constexpr juce::int64 dataStart = 80;

inline bool create(const juce::File& file, int channels, int sampleRate, juce::int64 frames)
{
    const int blockAlign = channels * 3;
    const juce::int64 dataBytes = frames * blockAlign;
    juce::MemoryOutputStream header;
    header.write("RF64", 4);
    header.writeInt(-1);
    header.write("WAVE", 4);
    header.write("ds64", 4);
    header.writeInt(28);
    header.writeInt64(dataStart - 8 + dataBytes);
    header.writeInt64(dataBytes);
    header.writeInt64(frames);
    header.writeInt(0);
    header.write("fmt ", 4);
    header.writeInt(16);
    header.writeShort(1);
    header.writeShort(static_cast<short>(channels));
    header.writeInt(sampleRate);
    header.writeInt(sampleRate * blockAlign);
    header.writeShort(static_cast<short>(blockAlign));
    header.writeShort(24);
    header.write("data", 4);
    header.writeInt(-1);
    if (static_cast<juce::int64>(header.getDataSize()) != dataStart ||
        !file.replaceWithData(header.getData(), header.getDataSize()))
        return false;
    std::error_code error;
    std::filesystem::resize_file(file.getFullPathName().toStdString(),
                                 static_cast<std::uintmax_t>(dataStart + dataBytes), error);
    return !error;
}

// Writes `samples` as 24-bit frames into a create()d file from frame `at` on.
inline bool writeFrames(const juce::File& file, juce::int64 at, const juce::AudioBuffer<float>& samples)
{
    const int channels = samples.getNumChannels();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(samples.getNumSamples() * channels * 3));
    for (int i = 0; i < samples.getNumSamples(); ++i)
        for (int c = 0; c < channels; ++c)
        {
            const auto value =
                static_cast<int>(std::lround(std::clamp(samples.getSample(c, i), -1.0f, 1.0f) * 8388607.0f));
            for (int b = 0; b < 3; ++b)
                bytes.push_back(static_cast<char>((value >> (8 * b)) & 0xff));
        }
    std::fstream stream(file.getFullPathName().toStdString(),
                        std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(static_cast<std::streamoff>(dataStart + at * channels * 3));
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return stream.good();
}
} // namespace sparse_rf64
