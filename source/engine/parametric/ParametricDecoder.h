#pragma once

#include "CovarianceMixer.h"
#include "HrtfBandTable.h"
#include "ParametricBands.h"
#include "RealFft.h"
#include "SofaHrirSet.h"
#include "Spectrum.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>

// What the parametric decoder may be tuned by.
struct ParametricSettings
{
    CovarianceMixer::Settings mixing;
    // Time constant of the band statistics: the longer one at the bottom of the range,
    // falling with the square root of frequency to the shorter one.
    double slowestSeconds = 0.04;
    double fastestSeconds = 0.01;
    double slowUpToHz = 300.0;
};

// The parametric decode of first-order B-format (W, X, Y, Z; X front, Y left, Z up, W at FuMa
// weighting, rotated and narrowed before it comes here) to two ears.
//
// In every band of every frame it estimates where the sound comes from (the active intensity,
// Re{p* v} with p = sqrt(2) W and v = (X, Y, Z)) and how diffuse it is (1 - |intensity| /
// energy), builds the covariance the ears would have if that much of the energy came from that
// direction through the set's response and the rest arrived from everywhere, and mixes two
// prototype signals (cardioids facing left and right) into the ears with exactly that
// covariance (CovarianceMixer), adding decorrelated sound only where the prototypes are too
// alike for it. docs/parametric-decoder.md gives the method, its reasons and its references.
//
// Time-frequency frames: 512 samples with a Hann window every 256 samples, transformed with
// 512 zeros behind them, mixed bin by bin, transformed back and overlapped in full. A fixed
// mixing is thus an exact convolution; the output is 512 samples late, as the linear
// engine's.
//
// prepare* allocate and take a fraction of a second: never on the audio thread. process is
// allocation-free and lock-free; one thread at a time.
class ParametricDecoder
{
  public:
    static constexpr int frameSize = 512;
    static constexpr int hop = 256;
    static constexpr int fftSize = ParametricBands::fftSize;
    static constexpr int numBins = ParametricBands::numBins;
    static constexpr int latencySamples = frameSize;
    static constexpr int maxBlockSamples = 8192;
    // Past frames the decorrelators reach back to, and how far apart their delays stay.
    static constexpr int historyFrames = 16;
    static constexpr int apart = 6;
    // How long the output goes on after the output of an input sample's own time (that is,
    // after latencySamples): a frame sounds for the inverse transform's length, and the
    // decorrelators repeat a frame's pressure up to historyFrames - 1 hops later.
    static constexpr int tailSamples = (historyFrames - 1) * hop + fftSize;

    using Settings = ParametricSettings;

    ParametricDecoder();
    ~ParametricDecoder();
    ParametricDecoder(const ParametricDecoder&) = delete;
    ParametricDecoder& operator=(const ParametricDecoder&) = delete;

    // Renders through `set` (any response rate) at `sampleRate`.
    void prepare(const SofaHrirSet& set, double sampleRate, const Settings& settings = {});
    // Renders through the dense set of our head model (HeadModelSet) at `sampleRate`.
    void prepareHeadModel(double sampleRate, const Settings& settings = {});
    // Renders through a table built for ParametricBands(sampleRate).
    void prepare(HrtfBandTable table, double sampleRate, const Settings& settings = {});

    bool isPrepared() const { return prepared; }
    double sampleRate() const { return rate; }
    // Silence in every buffer and statistic, as after prepare.
    void reset();

    // in: W, X, Y, Z; out: left, right (may be the same memory as two of the inputs). Any
    // number of samples up to maxBlockSamples (more are left untouched); silence until
    // prepared.
    void process(const float* const* in, float* const* out, int numSamples);

    const ParametricBands& bandLayout() const { return *bands; }

  private:
    // The band statistics: sums over the band's bins, smoothed over frames.
    struct Statistics
    {
        double pressure = 0.0;  // |p|^2 = 2 |W|^2
        double velocity = 0.0;  // |X|^2 + |Y|^2 + |Z|^2
        double intensity[3]{};  // Re{p* X}, Re{p* Y}, Re{p* Z}
        double left = 0.0;      // prototype powers and cross-spectrum
        double right = 0.0;
        std::complex<double> cross;
    };
    struct BandMix
    {
        std::complex<float> mix[2][2]{};
        float residual[2]{};
        float delay[2]{}; // samples, left and right
    };

    void processFrame();
    void analyse();
    void solveBand(int band);
    void synthesise();
    void buildDecorrelators();

    Settings settings;
    std::unique_ptr<ParametricBands> bands;
    HrtfBandTable table;
    bool prepared = false;
    double rate = 48000.0;
    float baseDelay = 0.0f;

    // Per band.
    std::array<double, ParametricBands::maxBands> keep{};
    std::array<Statistics, ParametricBands::maxBands> statistics{};
    std::array<BandMix, ParametricBands::maxBands> bandMix{};
    std::array<std::array<int, 2>, ParametricBands::maxBands> decorrelatorFrames{}; // left, right

    // Input: the last frameSize samples of each channel, filled up to `filled` beyond the
    // first hop.
    alignas(64) float history[4][frameSize]{};
    int filled = 0;
    alignas(64) float window[frameSize]{};
    alignas(64) float frame[fftSize]{};
    Spectrum spectra[4]{};
    Spectrum prototypes[2]{};
    // The pressure of past frames for the decorrelators.
    Spectrum pastPressure[historyFrames]{};
    int newestPast = 0;
    Spectrum ears[2]{};
    RealFft fft;

    // Output: frames overlapped in full; `ready` holds the finished hop being played out.
    alignas(64) float overlap[2][fftSize]{};
    alignas(64) float ready[2][hop]{};
    alignas(64) float earFrame[fftSize]{};
};
