#include "FilePlayer.h"

#include "InputFile.h"

#include <soxr.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace
{
// File-rate samples the reading thread reads at a time for the resampler.
constexpr int inputChunkFrames = 4096;

// How long the reading thread sleeps while the ring is full: short while the audio thread
// has stale chunks to drop after a seek (the new position is waiting for that room), longer
// while playing, longest while paused.
constexpr int staleWaitMs = 1;
constexpr int playingWaitMs = 5;
constexpr int idleWaitMs = 20;
} // namespace

// A file the reading thread reads, with what identified it when it was opened: the path
// naming another file, or a shorter one, later means it was replaced, deleted or truncated.
struct FilePlayer::Source
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::File file;
    double rate = 0.0;
    juce::int64 length = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

FilePlayer::FilePlayer() = default;

FilePlayer::~FilePlayer()
{
    stopReading();
    if (resampler != nullptr)
        soxr_delete(resampler);
}

// ---- Message thread ----

juce::String FilePlayer::open(const juce::File& fileToOpen)
{
    juce::String error;
    auto reader = InputFile::open(fileToOpen, error, InputFile::Formats::player);
    if (reader == nullptr)
        return error;
    const auto path = fileToOpen.getFullPathName();
    if (reader->lengthInSamples == 0)
        return "cannot read " + path + ": it holds no samples";

    struct stat status
    {
    };
    if (::stat(path.toRawUTF8(), &status) != 0)
        return "cannot read " + path + ": " + juce::String(std::strerror(errno));

    auto opened = std::make_unique<Source>();
    opened->rate = reader->sampleRate;
    opened->length = reader->lengthInSamples;
    opened->reader = std::move(reader);
    opened->file = fileToOpen;
    opened->device = status.st_dev;
    opened->inode = status.st_ino;
    opened->size = status.st_size;

    playing = false;
    ended = false;
    std::lock_guard lock(requestMutex);
    loadedFile = fileToOpen;
    loadedLength = opened->length;
    loadedRate = opened->rate;
    Request request;
    request.position = 0;
    request.source = std::move(opened);
    postRequestLocked(std::move(request));
    return {};
}

void FilePlayer::play()
{
    if (length() == 0)
        return;
    if (ended.exchange(false))
        seek(0);
    playing = true;
}

void FilePlayer::pause()
{
    playing = false;
}

bool FilePlayer::isPlaying() const
{
    return playing;
}

void FilePlayer::seek(juce::int64 fileSample)
{
    std::lock_guard lock(requestMutex);
    if (loadedLength == 0)
        return;
    ended = false;
    Request request;
    request.position = std::clamp<juce::int64>(fileSample, 0, loadedLength - 1);
    postRequestLocked(std::move(request));
}

void FilePlayer::setLooping(bool shouldLoop)
{
    std::lock_guard lock(requestMutex);
    looping = shouldLoop;
    wake.notify_one();
}

bool FilePlayer::isLooping() const
{
    return looping;
}

juce::int64 FilePlayer::position() const
{
    const auto newest = generation.load(std::memory_order_acquire);
    if (deliveredGeneration.load(std::memory_order_acquire) != newest)
        return requestedPosition.load();
    return deliveredPosition.load(std::memory_order_relaxed);
}

juce::int64 FilePlayer::length() const
{
    std::lock_guard lock(requestMutex);
    return loadedLength;
}

double FilePlayer::fileRate() const
{
    std::lock_guard lock(requestMutex);
    return loadedRate;
}

juce::File FilePlayer::file() const
{
    std::lock_guard lock(requestMutex);
    return loadedFile;
}

double FilePlayer::deviceRate() const
{
    return rate;
}

bool FilePlayer::isResampling() const
{
    const auto fileSampleRate = fileRate();
    return fileSampleRate > 0.0 && rate > 0.0 && fileSampleRate != rate;
}

juce::String FilePlayer::takePlaybackError()
{
    std::lock_guard lock(requestMutex);
    return std::exchange(playbackError, {});
}

void FilePlayer::prepare(double newDeviceRate, int maxBlockSize)
{
    const auto resumeAt = position();
    stopReading();

    rate = newDeviceRate;
    // The ring holds the read-ahead, and at least a few of the device's largest blocks.
    const auto readAhead = static_cast<int>(std::ceil(readAheadSeconds * rate / chunkFrames));
    const int blocks = (std::max(maxBlockSize, 1) + chunkFrames - 1) / chunkFrames;
    numChunks = std::max({readAhead, 4 * blocks, 4});
    chunks = std::make_unique<Chunk[]>(static_cast<size_t>(numChunks));
    chunkSamples.assign(static_cast<size_t>(numChunks) * numChannels * chunkFrames, 0.0f);
    inputSamples.assign(static_cast<size_t>(numChannels) * inputChunkFrames, 0.0f);
    chunksWritten = 0;
    chunksRead = 0;
    currentChunk = -1;
    currentOffset = 0;

    {
        std::lock_guard lock(requestMutex);
        // Whatever was read ahead at the old rate is gone: go on from what was heard, unless
        // a newer request waits anyway.
        if (!pending && loadedLength > 0)
        {
            Request request;
            request.position = std::clamp<juce::int64>(resumeAt, 0, loadedLength - 1);
            postRequestLocked(std::move(request));
        }
    }
    reader = std::thread([this] { run(); });
}

void FilePlayer::stopReading()
{
    if (!reader.joinable())
        return;
    {
        std::lock_guard lock(requestMutex);
        quitting = true;
    }
    wake.notify_all();
    reader.join();
    std::lock_guard lock(requestMutex);
    quitting = false;
}

// A request replaces one still waiting; a new file it carried stays with it.
void FilePlayer::postRequestLocked(Request request)
{
    if (pending && pending->source && !request.source)
        request.source = std::move(pending->source);
    request.generation = generationCounter.fetch_add(1) + 1;
    requestedPosition = request.position;
    // The audio thread drops everything older from its next read() on.
    generation.store(request.generation, std::memory_order_release);
    pending = std::move(request);
    wake.notify_one();
}

// ---- Reading thread ----

void FilePlayer::run()
{
    while (takeRequest())
    {
        if (source != nullptr && finished && looping && !ended)
            resumeLoop();
        if (source != nullptr && !finished && hasRoom() && generation.load() == readGeneration)
            produceChunk();
        else
            waitForWork();
    }
}

bool FilePlayer::takeRequest()
{
    std::optional<Request> request;
    {
        std::lock_guard lock(requestMutex);
        if (quitting)
            return false;
        request.swap(pending);
    }
    if (request)
    {
        if (request->source != nullptr)
            source = std::move(request->source);
        restartAt(request->position, request->generation);
    }
    return true;
}

void FilePlayer::waitForWork()
{
    std::unique_lock lock(requestMutex);
    if (pending || quitting)
        return;
    int waitMs = idleWaitMs;
    if (source != nullptr && !finished)
    {
        const auto head = chunksRead.load(std::memory_order_acquire);
        const bool staleHead =
            chunksWritten.load() != head &&
            chunks[static_cast<size_t>(head % static_cast<std::uint32_t>(numChunks))].generation.load(
                std::memory_order_relaxed) != readGeneration;
        waitMs = staleHead ? staleWaitMs : playing ? playingWaitMs : idleWaitMs;
    }
    wake.wait_for(lock, std::chrono::milliseconds(waitMs));
}

bool FilePlayer::hasRoom() const
{
    return chunksWritten.load(std::memory_order_relaxed) - chunksRead.load(std::memory_order_acquire) <
           static_cast<std::uint32_t>(numChunks);
}

void FilePlayer::restartAt(juce::int64 fileSample, std::uint32_t requestGeneration)
{
    readGeneration = requestGeneration;
    readPosition = fileSample;
    startPosition = static_cast<double>(fileSample);
    framesSinceStart = 0;
    inputEnded = false;
    finished = false;
    wrapped = false;
    inputFrames = 0;
    inputOffset = 0;
    if (source == nullptr)
        return;

    if (source->rate == rate)
    {
        if (resampler != nullptr)
            soxr_delete(resampler);
        resampler = nullptr;
        return;
    }
    if (resampler != nullptr && resamplerRates == std::make_pair(source->rate, rate))
    {
        soxr_clear(resampler);
        return;
    }
    if (resampler != nullptr)
        soxr_delete(resampler);
    const auto io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec(SOXR_VHQ, 0);
    const auto runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    resampler = soxr_create(source->rate, rate, numChannels, &error, &io, &quality, &runtime);
    resamplerRates = {source->rate, rate};
    if (resampler == nullptr || error != nullptr)
    {
        resampler = nullptr;
        failPlayback(juce::String("the resampler cannot be set up (") +
                     (error != nullptr ? error : "no reason") + ")");
    }
}

// The file ended (not looping), and looping was switched on before the audio thread played
// the end: go on from sample 0 in the same generation.
void FilePlayer::resumeLoop()
{
    if (resampler != nullptr)
    {
        soxr_clear(resampler);
        inputFrames = 0;
        inputOffset = 0;
    }
    startPosition = 0.0;
    framesSinceStart = 0;
    readPosition = 0;
    inputEnded = false;
    finished = false;
    wrapped = false;
}

void FilePlayer::produceChunk()
{
    const auto written = chunksWritten.load(std::memory_order_relaxed);
    const auto index = static_cast<int>(written % static_cast<std::uint32_t>(numChunks));
    float* destination[numChannels];
    for (int c = 0; c < numChannels; ++c)
        destination[c] = chunkChannel(index, c);

    const double step = source->rate / rate;
    const double first = startPosition + static_cast<double>(framesSinceStart) * step;
    const auto frames =
        resampler != nullptr ? resample(destination, chunkFrames) : readContinuous(destination, chunkFrames);
    if (frames < 0 || !fileStillWhole())
        return;
    if (resampler == nullptr)
        finished = inputEnded;

    auto& chunk = chunks[static_cast<size_t>(index)];
    chunk.frames.store(frames, std::memory_order_relaxed);
    chunk.generation.store(readGeneration, std::memory_order_relaxed);
    chunk.firstFileSample = first;
    chunk.fileSamplesPerFrame = step;
    chunk.fileLength = source->length;
    chunk.endsFile = finished;
    chunk.afterWrap = wrapped;
    framesSinceStart += frames;
    if (frames > 0 || finished)
        chunksWritten.store(written + 1, std::memory_order_release);
}

// File samples from readPosition on, around the loop when looping; fewer than asked only at
// the end of the file (not looping). -1 when reading failed.
int FilePlayer::readContinuous(float* const* destination, int frames)
{
    int filled = 0;
    while (filled < frames)
    {
        if (readPosition >= source->length)
        {
            if (!looping)
                break;
            readPosition = 0;
            wrapped = true;
        }
        const auto n =
            static_cast<int>(std::min<juce::int64>(frames - filled, source->length - readPosition));
        float* at[numChannels];
        for (int c = 0; c < numChannels; ++c)
            at[c] = destination[c] + filled;
        if (!source->reader->read(at, numChannels, readPosition, n))
        {
            failPlayback("reading it failed at sample " + juce::String(readPosition));
            return -1;
        }
        readPosition += n;
        filled += n;
    }
    inputEnded = readPosition >= source->length && !looping;
    return filled;
}

// Device-rate samples from the resampler, fed with the file (continuously around the loop);
// at the end of the file (not looping) the resampler is drained. -1 when reading failed.
int FilePlayer::resample(float* const* destination, int frames)
{
    int filled = 0;
    while (filled < frames)
    {
        if (inputOffset == inputFrames && !inputEnded)
        {
            float* input[numChannels];
            for (int c = 0; c < numChannels; ++c)
                input[c] = inputSamples.data() + static_cast<size_t>(c) * inputChunkFrames;
            inputFrames = readContinuous(input, inputChunkFrames);
            inputOffset = 0;
            if (inputFrames < 0)
                return -1;
        }

        float* out[numChannels];
        for (int c = 0; c < numChannels; ++c)
            out[c] = destination[c] + filled;
        size_t used = 0;
        size_t made = 0;
        if (inputOffset < inputFrames)
        {
            const float* in[numChannels];
            for (int c = 0; c < numChannels; ++c)
                in[c] = inputSamples.data() + static_cast<size_t>(c) * inputChunkFrames + inputOffset;
            soxr_process(resampler, in, static_cast<size_t>(inputFrames - inputOffset), &used, out,
                         static_cast<size_t>(frames - filled), &made);
        }
        else
        {
            // The end of the input: what the resampler still holds.
            soxr_process(resampler, nullptr, 0, nullptr, out, static_cast<size_t>(frames - filled), &made);
            if (made == 0)
            {
                finished = true;
                break;
            }
        }
        inputOffset += static_cast<int>(used);
        filled += static_cast<int>(made);
    }
    return filled;
}

// Whether the path still names the file opened, at least as long as it was. Asked after each
// read: samples read before a truncation are real, and a truncation before the read shows.
bool FilePlayer::fileStillWhole()
{
    struct stat status
    {
    };
    const auto path = source->file.getFullPathName();
    if (::stat(path.toRawUTF8(), &status) != 0)
    {
        failPlayback(errno == ENOENT ? juce::String("it was deleted or moved, or its drive is gone")
                                     : juce::String("it cannot be reached any more (") +
                                           juce::String(std::strerror(errno)) + ")");
        return false;
    }
    if (status.st_dev != source->device || status.st_ino != source->inode)
    {
        failPlayback("it was replaced by another file");
        return false;
    }
    if (status.st_size < source->size)
    {
        failPlayback("it was truncated");
        return false;
    }
    return true;
}

void FilePlayer::failPlayback(const juce::String& reason)
{
    const auto name = source->file.getFullPathName();
    source.reset();
    finished = true;
    std::lock_guard lock(requestMutex);
    // A file opened meanwhile replaces this one anyway.
    if (pending && pending->source != nullptr)
        return;
    playbackError = name + ": " + reason;
    loadedFile = juce::File();
    loadedLength = 0;
    loadedRate = 0.0;
    playing = false;
    ended = false;
    Request request;
    postRequestLocked(std::move(request));
}

// ---- Audio thread ----

float* FilePlayer::chunkChannel(int chunk, int channel) noexcept
{
    return chunkSamples.data() +
           (static_cast<size_t>(chunk) * numChannels + static_cast<size_t>(channel)) * chunkFrames;
}

void FilePlayer::enterGeneration(std::uint32_t newGeneration) noexcept
{
    audioGeneration = newGeneration;
    lastDeliveredAt = -1.0;
}

void FilePlayer::releaseChunk() noexcept
{
    chunksRead.store(chunksRead.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    currentChunk = -1;
    currentOffset = 0;
}

// Takes the chunk at the head of the ring as the current one once it belongs to the newest
// generation, dropping those that do not. False when the ring holds none.
bool FilePlayer::takeNextChunk() noexcept
{
    for (;;)
    {
        const auto head = chunksRead.load(std::memory_order_relaxed);
        if (chunksWritten.load(std::memory_order_acquire) == head)
            return false;
        const auto index = static_cast<int>(head % static_cast<std::uint32_t>(numChunks));
        const auto chunkGeneration =
            chunks[static_cast<size_t>(index)].generation.load(std::memory_order_relaxed);
        // A seek since this read() began may already have been served.
        if (chunkGeneration != audioGeneration &&
            chunkGeneration == generation.load(std::memory_order_acquire))
            enterGeneration(chunkGeneration);
        if (chunkGeneration == audioGeneration)
        {
            currentChunk = index;
            currentOffset = 0;
            return true;
        }
        chunksRead.store(head + 1, std::memory_order_release);
    }
}

// How many of the chunk's frames from `offset` on come before the end of the file in the
// time round the loop that is playing: the one of the last sample delivered, else of the
// next.
int FilePlayer::framesBeforeLapEnd(const Chunk& chunk, int offset) const noexcept
{
    const auto length = static_cast<double>(chunk.fileLength);
    const double next = chunk.firstFileSample + offset * chunk.fileSamplesPerFrame;
    const double lap = std::floor((lastDeliveredAt >= 0.0 ? lastDeliveredAt : next) / length);
    return static_cast<int>(std::ceil(((lap + 1.0) * length - next) / chunk.fileSamplesPerFrame));
}

void FilePlayer::stopAtEnd(const Chunk& chunk) noexcept
{
    playing = false;
    ended = true;
    deliveredPosition.store(chunk.fileLength, std::memory_order_relaxed);
    deliveredGeneration.store(audioGeneration, std::memory_order_release);
}

void FilePlayer::publishPosition(const Chunk& chunk, int offset) noexcept
{
    juce::int64 at = 0;
    if (chunk.endsFile && offset == chunk.frames.load(std::memory_order_relaxed))
    {
        at = chunk.fileLength;
    }
    else
    {
        at = static_cast<juce::int64>(chunk.firstFileSample + offset * chunk.fileSamplesPerFrame);
        if (chunk.fileLength > 0)
            at %= chunk.fileLength;
    }
    deliveredPosition.store(at, std::memory_order_relaxed);
    deliveredGeneration.store(audioGeneration, std::memory_order_release);
}

void FilePlayer::read(float* const* channels, int numOutputChannels, int numSamples) noexcept
{
    int done = 0;
    if (numChunks > 0)
    {
        const auto newest = generation.load(std::memory_order_acquire);
        if (newest != audioGeneration)
        {
            if (currentChunk >= 0)
                releaseChunk();
            enterGeneration(newest);
        }
        // Stale chunks go even while paused, so that the reading thread can fill the ring
        // from the new position.
        if (currentChunk < 0)
            takeNextChunk();

        while (playing.load(std::memory_order_relaxed) && done < numSamples)
        {
            if (currentChunk < 0 && !takeNextChunk())
                break; // an underrun
            const auto& chunk = chunks[static_cast<size_t>(currentChunk)];
            const int frames = chunk.frames.load(std::memory_order_relaxed);
            int n = std::min(numSamples - done, frames - currentOffset);
            if (chunk.afterWrap && !looping.load(std::memory_order_relaxed))
            {
                // Looping went off after the reading thread had gone round: the end stops it.
                n = std::min(n, framesBeforeLapEnd(chunk, currentOffset));
                if (n <= 0)
                {
                    stopAtEnd(chunk);
                    break;
                }
            }
            for (int c = 0; c < std::min(numOutputChannels, static_cast<int>(numChannels)); ++c)
                std::memcpy(channels[c] + done, chunkChannel(currentChunk, c) + currentOffset,
                            static_cast<size_t>(n) * sizeof(float));
            done += n;
            currentOffset += n;
            lastDeliveredAt = chunk.firstFileSample + (currentOffset - 1) * chunk.fileSamplesPerFrame;
            publishPosition(chunk, currentOffset);
            if (currentOffset == frames)
            {
                const bool last = chunk.endsFile;
                releaseChunk();
                if (last && !looping.load(std::memory_order_relaxed))
                {
                    playing = false;
                    ended = true;
                }
            }
        }
    }
    for (int c = 0; c < numOutputChannels; ++c)
        std::fill(channels[c] + (c < numChannels ? done : 0), channels[c] + numSamples, 0.0f);
}

// ---- Diagnostics ----

std::size_t FilePlayer::bufferBytes() const
{
    return chunkSamples.capacity() * sizeof(float) + static_cast<size_t>(numChunks) * sizeof(Chunk) +
           inputSamples.capacity() * sizeof(float);
}

int FilePlayer::bufferedSamples() const
{
    if (numChunks == 0)
        return 0;
    const auto newest = generation.load(std::memory_order_acquire);
    int total = 0;
    const auto written = chunksWritten.load(std::memory_order_acquire);
    for (auto i = chunksRead.load(std::memory_order_acquire); i != written; ++i)
    {
        const auto& chunk = chunks[static_cast<size_t>(i % static_cast<std::uint32_t>(numChunks))];
        if (chunk.generation.load(std::memory_order_relaxed) == newest)
            total += chunk.frames.load(std::memory_order_relaxed);
    }
    if (currentChunk >= 0 && chunks[static_cast<size_t>(currentChunk)].generation.load() == newest)
        total -= currentOffset;
    return std::max(total, 0);
}
