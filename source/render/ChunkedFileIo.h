#pragma once

#include "SampleStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Reads the input file and writes the output file on a thread of its own, in chunks of many
// blocks, while the caller processes: decoding and encoding audio costs about as much as the
// processing itself, and a second core can do it meanwhile. Chunks are read in order, a few
// ahead of the processing, and written in order; a chunk is read again (further on in the file)
// only after it has been written. Output samples are written exactly as handed over, so the
// files are the same as with reads and writes in line. The input is read to its end, which a
// stream only shows there; the chunks after it are silence.
class ChunkedFileIo
{
  public:
    static constexpr int numChunks = 3;

    // chunkSamples: samples per chunk and channel (input: 4 channels, output: 2).
    ChunkedFileIo(SampleStream& input, juce::AudioFormatWriter& output, int chunkSamples);
    // Stops after the read or write under way; whatever is still queued is dropped.
    ~ChunkedFileIo();
    ChunkedFileIo(const ChunkedFileIo&) = delete;
    ChunkedFileIo& operator=(const ChunkedFileIo&) = delete;

    // The four channels of input chunk `index` (input samples from index * chunkSamples on;
    // zeros past the end of the file), once read. Channels 0 and 1 may be overwritten with
    // output. nullptr if reading it failed.
    float* const* waitForChunk(juce::int64 index);

    // The input's length, once a chunk read has reached its end (at the latest when the chunk
    // after the last sample has been waited for); empty until then.
    std::optional<juce::int64> inputLength();

    // Queues samples [first, first + count) of channels 0 and 1 of chunk `index` for writing
    // (count may be 0) and hands the chunk back. Every chunk waited for is handed back, in order.
    void write(juce::int64 index, int first, int count);

    // True once a write has failed.
    bool writeFailedSoFar();

    // Waits until everything queued is written. False if any write failed.
    bool finish();

    // Largest magnitude written per channel.
    std::array<float, 2> peak();

  private:
    struct Slot
    {
        juce::AudioBuffer<float> samples;
        juce::int64 chunk = -1;
        bool read = false;
        bool readFailed = false;
    };
    struct WriteJob
    {
        int slot;
        int first;
        int count;
    };

    void run();
    // The samples read into the slot (fewer than a chunk at the input's end), or -1.
    int readInto(Slot& slot);
    bool writeOut(const WriteJob& job);

    SampleStream& input;
    juce::AudioFormatWriter& writer;
    const int chunkSamples;
    std::array<Slot, numChunks> slots;
    // Integer samples for writers that store integers, made here in one pass per chunk rather
    // than by the writer's own scalar conversion (same values).
    std::array<std::vector<std::int32_t>, 2> fixedSamples;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<WriteJob> writes;
    // The next chunk to read; it goes into slot nextRead % numChunks once that slot is free.
    juce::int64 nextRead = 0;
    // Chunks handed back for reuse (written, or never to be written) so far.
    juce::int64 released = 0;
    bool writing = false;
    bool writeFailed = false;
    bool stopping = false;
    std::optional<juce::int64> inputEnd;
    std::array<float, 2> peaks{};

    std::thread worker;
};
