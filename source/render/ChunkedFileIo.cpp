/*
 * Reads input chunks into a ring of slots and writes processed stretches of them out, both on one
 * worker thread. The mutex guards the queue, counters and flags, while samples are touched without
 * it: a slot is the caller's from waitForChunk() until write(), and the worker's otherwise. Both
 * sides announce changes through one condition variable.
 */
#include "ChunkedFileIo.h"

#include "SampleKernels.h"

#include <algorithm>

ChunkedFileIo::ChunkedFileIo(SampleStream& samples, juce::AudioFormatWriter& output, int samplesPerChunk)
    : input(samples), writer(output), chunkSamples(samplesPerChunk)
{
    for (auto& slot : slots)
        slot.samples.setSize(4, chunkSamples);
    if (!writer.isFloatingPoint())
        for (auto& ear : fixedSamples)
            ear.resize(static_cast<size_t>(chunkSamples));
    // Started last, because run() uses the slots and buffers set up above.
    worker = std::thread([this] { run(); });
}

ChunkedFileIo::~ChunkedFileIo()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

float* const* ChunkedFileIo::waitForChunk(juce::int64 index)
{
    Slot& slot = slots[static_cast<size_t>(index % numChunks)];
    std::unique_lock lock(mutex);
    // A slot may still hold an older chunk: 0 and 3 share slot 0, so the number is checked too.
    // Chunk 3 never comes unless chunk 0 has been handed back.
    changed.wait(lock, [&] { return slot.read && slot.chunk == index; });
    return slot.readFailed ? nullptr : slot.samples.getArrayOfWritePointers();
}

void ChunkedFileIo::write(juce::int64 index, int first, int count)
{
    {
        const std::lock_guard lock(mutex);
        writes.push_back({static_cast<int>(index % numChunks), first, count});
    }
    changed.notify_all();
}

std::optional<juce::int64> ChunkedFileIo::inputLength()
{
    const std::lock_guard lock(mutex);
    return inputEnd;
}

bool ChunkedFileIo::writeFailedSoFar()
{
    const std::lock_guard lock(mutex);
    return writeFailed;
}

bool ChunkedFileIo::finish()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return writes.empty() && !writing; });
    return !writeFailed;
}

std::array<float, 2> ChunkedFileIo::peak()
{
    const std::lock_guard lock(mutex);
    return peaks;
}

// Writes come first: each one frees a chunk for the next read.
void ChunkedFileIo::run()
{
    std::unique_lock lock(mutex);
    for (;;)
    {
        // With three slots, chunks 0 to 2 are read at once, and chunk 3 once released reaches 1.
        changed.wait(lock, [&] { return stopping || !writes.empty() || nextRead < released + numChunks; });
        if (stopping)
            return;
        if (!writes.empty())
        {
            const WriteJob job = writes.front();
            // After a failed write nothing more is written: the file is lost anyway.
            const bool skip = writeFailed;
            writing = true;
            lock.unlock();
            const bool ok = skip || writeOut(job);
            lock.lock();
            // Removed after writing, so finish() cannot find the queue empty with a job under way.
            writes.pop_front();
            writing = false;
            writeFailed = writeFailed || !ok;
            // Counts failed and empty writes too, or reading would stall and the caller wait for
            // ever.
            ++released;
        }
        else
        {
            const juce::int64 chunk = nextRead++;
            Slot& slot = slots[static_cast<size_t>(chunk % numChunks)];
            slot.read = false;
            const bool ended = inputEnd.has_value();
            lock.unlock();
            const int got = ended ? 0 : readInto(slot);
            if (ended)
            {
                slot.samples.clear();
                slot.readFailed = false;
            }
            lock.lock();
            // A short read marks the end: 100 samples in chunk 2 of 16384 give 32868. An input
            // ending on a chunk boundary shows it with a read of 0 in the next chunk.
            if (!ended && got >= 0 && got < chunkSamples)
                inputEnd = chunk * chunkSamples + got;
            slot.chunk = chunk;
            slot.read = true;
        }
        changed.notify_all();
    }
}

int ChunkedFileIo::readInto(Slot& slot)
{
    const int got = input.read(slot.samples.getArrayOfWritePointers(), chunkSamples);
    slot.readFailed = got < 0;
    if (got >= 0)
        slot.samples.clear(got, chunkSamples - got);
    return got;
}

bool ChunkedFileIo::writeOut(const WriteJob& job)
{
    if (job.count == 0)
        return true;
    const auto& samples = slots[static_cast<size_t>(job.slot)].samples;
    const float* ears[2] = {samples.getReadPointer(0, job.first), samples.getReadPointer(1, job.first)};
    std::array<float, 2> written{};
    for (size_t e = 0; e < 2; ++e)
        written[e] = SampleKernels::peakMagnitude(ears[e], job.count);
    {
        // run() has let go of the mutex before calling this; it is not recursive.
        const std::lock_guard lock(mutex);
        for (size_t e = 0; e < 2; ++e)
            peaks[e] = std::max(peaks[e], written[e]);
    }
    if (writer.isFloatingPoint())
        return writer.writeFromFloatArrays(ears, 2, job.count);
    for (size_t e = 0; e < 2; ++e)
        SampleKernels::toFixed(ears[e], fixedSamples[e].data(), job.count);
    // JUCE expects the channel list to end with a null pointer.
    const int* fixed[3] = {fixedSamples[0].data(), fixedSamples[1].data(), nullptr};
    return writer.write(fixed, job.count);
}
