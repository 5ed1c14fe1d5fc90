#pragma once

#include "FilePlayer.h"
#include "RenderTestSupport.h"
#include "ResidentMemory.h"
#include "SparseRf64.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

// Waits until `condition` holds or `timeoutMs` has passed; returns whether it holds.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Drops what the player holds of older generations (a read of no samples does just that),
// then waits until `samples` samples of the newest are ready.
inline bool waitForSamples(FilePlayer& player, int samples, int timeoutMs = 5000)
{
    float scratch[4][1];
    float* channels[4] = {scratch[0], scratch[1], scratch[2], scratch[3]};
    return waitUntil(
        [&]
        {
            player.read(channels, 4, 0);
            return player.bufferedSamples() >= samples;
        },
        timeoutMs);
}

// What an audio device would take from the player: `count` samples in blocks of blockSize.
// Before each block it waits until the reading thread has the block ready, so that the test
// hears no underrun; past `available` samples (the end of the file) it no longer waits.
inline juce::AudioBuffer<float> takeSamples(FilePlayer& player, int count, int blockSize = 512,
                                            int available = std::numeric_limits<int>::max())
{
    juce::AudioBuffer<float> out(4, count);
    for (int done = 0; done < count;)
    {
        const int n = std::min(blockSize, count - done);
        const int wanted = std::min(n, available - done);
        if (wanted > 0)
        {
            EXPECT_TRUE(waitForSamples(player, wanted)) << "nothing to play at sample " << done;
        }
        float* channels[4];
        for (int c = 0; c < 4; ++c)
            channels[c] = out.getWritePointer(c, done);
        player.read(channels, 4, n);
        done += n;
    }
    return out;
}

// `length` samples of `source` from `start` on (around the end to 0 when `wrap`), then zeros.
inline juce::AudioBuffer<float> excerpt(const juce::AudioBuffer<float>& source, int start, int length,
                                        bool wrap = false)
{
    juce::AudioBuffer<float> out(source.getNumChannels(), length);
    out.clear();
    for (int i = 0; i < length; ++i)
    {
        int from = start + i;
        if (wrap)
            from %= source.getNumSamples();
        if (from >= source.getNumSamples())
            break;
        for (int c = 0; c < source.getNumChannels(); ++c)
            out.setSample(c, i, source.getSample(c, from));
    }
    return out;
}

// ---- Long files without the disk space ----

constexpr juce::int64 rf64DataStart = sparse_rf64::dataStart;

inline void writeSparseRf64(const juce::File& file, int channels, int sampleRate, juce::int64 frames)
{
    ASSERT_TRUE(sparse_rf64::create(file, channels, sampleRate, frames)) << file.getFullPathName();
}

inline void writeRf64Frames(const juce::File& file, juce::int64 at, const juce::AudioBuffer<float>& samples)
{
    ASSERT_TRUE(sparse_rf64::writeFrames(file, at, samples)) << file.getFullPathName();
}

// The samples JUCE's own reader finds in `file` from `start` on.
inline juce::AudioBuffer<float> readFrames(const juce::File& file, juce::int64 start, int count)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    juce::AudioBuffer<float> out(4, count);
    out.clear();
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return out;
    }
    reader->read(out.getArrayOfWritePointers(), 4, start, count);
    return out;
}

