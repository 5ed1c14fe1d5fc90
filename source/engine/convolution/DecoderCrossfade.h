#pragma once

#include "ParametricDecoder.h"

#include <atomic>
#include <cstdint>
#include <memory>

// Which decoder the engine's ears come from, and the fade between them: the linear decode
// (the convolution, always running) or a parametric decoder running beside it on the same
// rotated and narrowed block. Both are 512 samples late, so their outputs line up sample for
// sample and a switch is a plain crossfade of the two.
//
// A parametric decoder is heard only once it has run long enough for its output to be whole
// (warmUpSamples since it started from silence: its latency and its tail, after which every
// frame and every decorrelated frame it adds up comes from input it has heard), and then
// fades in over fadeSeconds; leaving it fades back to the linear decode in the same time,
// from wherever a fade has got to. A new decoder offered while another one is heard replaces
// it by way of the linear decode: the old one fades out, the new one starts, warms up and
// fades in, so a decoder is never heard with a table that is not the newest.
//
// Two sides, one thread each. The control side (choose, offer, collectReleased; never the
// audio thread) hands decoders over whole; the audio side (render and the queries) takes them
// through two atomic pointers, one in and one out, without allocating, freeing or locking: a
// decoder it no longer needs waits in the out slot until the control side frees it.
class DecoderCrossfade
{
  public:
    enum class Decoder
    {
        linear,
        parametric
    };

    static constexpr double fadeSeconds = 0.03;
    static constexpr int warmUpSamples = ParametricDecoder::frameSize + ParametricDecoder::tailSamples;
    static constexpr int maxBlockSamples = ParametricDecoder::maxBlockSamples;

    DecoderCrossfade() = default;
    ~DecoderCrossfade();
    DecoderCrossfade(const DecoderCrossfade&) = delete;
    DecoderCrossfade& operator=(const DecoderCrossfade&) = delete;

    // Control side. The parametric choice is heard only with a prepared decoder offered.
    void choose(Decoder decoder);
    // Hands `decoder` (prepared) to the audio side and returns one offered before that the
    // audio side had not taken yet.
    std::unique_ptr<ParametricDecoder> offer(std::unique_ptr<ParametricDecoder> decoder);
    // A decoder the audio side has let go of, or nothing.
    std::unique_ptr<ParametricDecoder> collectReleased();

    // Audio side. `rotated`: W, X, Y, Z as the engine's input stage leaves them, of which the
    // first `channels` count (the rest is taken as silence, as the convolution takes it);
    // `ears`: the linear decode's output of the same block, replaced by the blend. n <= 8192.
    void render(const float* const* rotated, int channels, float* const* ears, int n);
    // The ears come from the chosen decoder alone (the parametric one only once offered).
    bool isSettled() const;
    bool parametricHeard() const { return fadePosition == fadeLength; }

    // From a parametric decoder starting to run until it alone is heard, at `sampleRate`.
    static int switchSamples(double sampleRate);

  private:
    static int fadeLengthAt(double sampleRate);
    void takeOffered();
    void blend(const float* const* parametric, float* const* ears, int n, bool fadeIn);

    std::atomic<int> chosen{static_cast<int>(Decoder::linear)};
    std::atomic<ParametricDecoder*> offered{nullptr};
    std::atomic<ParametricDecoder*> released{nullptr};

    // The audio side's own.
    std::unique_ptr<ParametricDecoder> current;
    bool running = false;
    std::int64_t samplesRun = 0;
    int fadeLength = 1;
    // Samples into the fade towards the parametric decoder: 0 linear only, fadeLength
    // parametric only.
    int fadePosition = 0;
    alignas(64) float parametricEars[2][maxBlockSamples]{};
    alignas(64) float silence[maxBlockSamples]{};

    static_assert(std::atomic<ParametricDecoder*>::is_always_lock_free);
    static_assert(std::atomic<int>::is_always_lock_free);
};
