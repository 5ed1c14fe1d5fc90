#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct soxr;

// Streams one B-format file to the audio thread, for the Standalone app's player.
//
// Three threads meet here. The message thread opens files and asks for play, pause, seeks
// and loops; it never waits for the others. A reading thread of the player's own reads the
// file ahead in chunks, resamples them with libsoxr when the file's rate is not the device's,
// and queues them in a ring of fixed size (about 1.5 s at the device's rate), so that memory
// does not grow with the file. The audio thread takes from that ring in read(): no lock, no
// allocation, no file access. A seek or a new file starts a new generation of samples: the
// audio thread drops whatever the ring still holds of older ones at its next read(), so the
// old position goes silent at once and the new one is heard as soon as its first chunk is
// read.
//
// Positions are in the file's samples. At equal rates what read() delivers is the file's own
// samples from the position on, sample for sample, and across a loop the sample after the
// last is sample 0; when resampling, the resampler sees the loop as one continuous signal.
class FilePlayer
{
  public:
    static constexpr int numChannels = 4;
    // Device-rate samples per chunk of the ring.
    static constexpr int chunkFrames = 1024;
    // How far ahead of the audio thread the reading thread reads, in seconds.
    static constexpr double readAheadSeconds = 1.5;

    FilePlayer();
    ~FilePlayer();

    // ---- Message thread ----

    // Opens a WAV (RF64 included), AIFF, FLAC or Ogg Vorbis file of four channels with at
    // least one sample. Returns an empty text on success: the new file is then loaded,
    // paused at sample 0 (looping as before). Otherwise returns why it cannot be played, in
    // one line, and changes nothing: the file loaded before stays loaded and goes on playing.
    juce::String open(const juce::File& file);

    // Does nothing without a file. At the end of the file (not looping), starts again from
    // sample 0.
    void play();
    void pause();
    // False again once the end of the file is heard without looping, or after a failure.
    bool isPlaying() const;

    // Clamped to 0..length()-1. Heard as soon as the reading thread has read a chunk there.
    void seek(juce::int64 fileSample);

    void setLooping(bool shouldLoop);
    bool isLooping() const;

    // The file sample the audio thread delivers next (so the samples heard so far); after a
    // seek, the sought sample until the first samples from there are delivered; length() at
    // the end.
    juce::int64 position() const;
    // 0 without a file.
    juce::int64 length() const;
    // 0 without a file.
    double fileRate() const;
    // juce::File() without a file.
    juce::File file() const;
    // The rate of the last prepare(), 0 before it.
    double deviceRate() const;
    // True when a file is loaded and its rate is not the device's.
    bool isResampling() const;

    // A failure met while playing, once (empty when there was none since the last call), as
    // the file's whole path and the reason: the file was deleted, moved, replaced or
    // truncated, its drive went away, or reading it failed. Playback has stopped and the file
    // is closed: file() is empty and length() 0.
    juce::String takePlaybackError();

    // When the audio device starts (on the message thread or in the device's start callback,
    // while no read() runs): sizes the ring for the device's rate and block size and goes on
    // from the current position at the new rate. Without it read() delivers silence.
    void prepare(double deviceRate, int maxBlockSize);

    // ---- Audio thread ----

    // Fills numSamples samples of each channel with the next samples at the device's rate;
    // channels past the file's four are silent. Silence when paused, without a file, after
    // the end and while the reading thread has nothing ready (an underrun). Never blocks,
    // allocates or touches files.
    void read(float* const* channels, int numChannels, int numSamples) noexcept;

    // ---- Any thread, for diagnostics and tests ----

    // Bytes the player holds for samples: the ring and the reading thread's buffers. Bounded
    // by the device's rate, whatever the file's length.
    std::size_t bufferBytes() const;
    // Device-rate samples of the newest generation ready in the ring for read(). Exact on the
    // thread that calls read() or while none runs, an estimate elsewhere.
    int bufferedSamples() const;

  private:
    struct Source;
    // A stretch of device-rate samples in the ring. The reading thread writes a chunk whole
    // before it publishes it; the audio thread reads it after.
    struct Chunk
    {
        std::atomic<std::uint32_t> generation{0};
        std::atomic<int> frames{0};
        // The file position of the chunk's first frame, and file samples per frame.
        double firstFileSample = 0.0;
        double fileSamplesPerFrame = 1.0;
        juce::int64 fileLength = 0;
        // The chunk holds the file's last sample and playback stops after it (not looping).
        bool endsFile = false;
        // Read while looping, at or after the reading thread went round the loop: should
        // looping be switched off before it is played, its samples past the file's end are not.
        bool afterWrap = false;
    };
    struct Request
    {
        std::uint32_t generation = 0;
        juce::int64 position = 0;
        // A newly opened file, or nullptr to go on with the current one.
        std::unique_ptr<Source> source;
    };

    // Message thread.
    void stopReading();
    void postRequestLocked(Request request);

    // Reading thread.
    void run();
    bool takeRequest();
    void waitForWork();
    bool hasRoom() const;
    void restartAt(juce::int64 fileSample, std::uint32_t requestGeneration);
    void resumeLoop();
    void produceChunk();
    int readContinuous(float* const* destination, int frames);
    int resample(float* const* destination, int frames);
    bool fileStillWhole();
    void failPlayback(const juce::String& reason);

    // Audio thread.
    float* chunkChannel(int chunk, int channel) noexcept;
    void enterGeneration(std::uint32_t newGeneration) noexcept;
    bool takeNextChunk() noexcept;
    void releaseChunk() noexcept;
    int framesBeforeLapEnd(const Chunk& chunk, int offset) const noexcept;
    void stopAtEnd(const Chunk& chunk) noexcept;
    void publishPosition(const Chunk& chunk, int offset) noexcept;

    // ---- Set by prepare() while the reading thread is stopped and no read() runs ----
    double rate = 0.0;
    int numChunks = 0;
    std::unique_ptr<Chunk[]> chunks;
    std::vector<float> chunkSamples;

    // ---- The ring: chunks written by the reading thread, read by the audio thread ----
    std::atomic<std::uint32_t> chunksWritten{0};
    std::atomic<std::uint32_t> chunksRead{0};

    // ---- Requests ----
    // The newest generation; chunks of any other are stale.
    std::atomic<std::uint32_t> generation{0};
    std::atomic<std::uint32_t> generationCounter{0};
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{false};
    // Set by the audio thread once it has delivered the file's last sample (not looping).
    std::atomic<bool> ended{false};
    // The position of the newest seek or open, reported until the audio thread delivers it.
    std::atomic<juce::int64> requestedPosition{0};

    // ---- What the audio thread delivered ----
    std::atomic<juce::int64> deliveredPosition{0};
    std::atomic<std::uint32_t> deliveredGeneration{0};
    // Audio thread only.
    std::uint32_t audioGeneration = 0;
    int currentChunk = -1;
    int currentOffset = 0;
    // Where the last sample delivered in this generation lies, counted on across the loop
    // (a file length per time round); -1 before the first.
    double lastDeliveredAt = -1.0;

    // ---- Shared by the message thread and the reading thread, under requestMutex ----
    mutable std::mutex requestMutex;
    std::condition_variable wake;
    std::optional<Request> pending;
    bool quitting = false;
    juce::String playbackError;
    juce::File loadedFile;
    juce::int64 loadedLength = 0;
    double loadedRate = 0.0;

    // ---- Reading thread only ----
    std::unique_ptr<Source> source;
    soxr* resampler = nullptr;
    std::pair<double, double> resamplerRates;
    std::uint32_t readGeneration = 0;
    // The next file sample to read; the samples since the request's position (device rate).
    juce::int64 readPosition = 0;
    double startPosition = 0.0;
    juce::int64 framesSinceStart = 0;
    // The file has been read to its end (not looping); everything of it is in the ring.
    bool inputEnded = false;
    bool finished = false;
    // Gone round the loop since the request's position.
    bool wrapped = false;
    // File samples read for the resampler, and how many of them it has taken.
    std::vector<float> inputSamples;
    int inputFrames = 0;
    int inputOffset = 0;

    std::thread reader;

    JUCE_DECLARE_NON_COPYABLE(FilePlayer)
};
