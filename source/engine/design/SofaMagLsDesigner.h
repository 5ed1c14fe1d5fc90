#pragma once

#include "FirstOrderFit.h"
#include "SofaHrirSet.h"

#include <complex>
#include <vector>

// Decodes a SOFA set from every one of its measurements: per frequency, the four first-order
// gains of each ear fitted to all measured responses (FirstOrderFit), as complex responses up
// to the transition around 1.5 to 2 kHz and as magnitudes above it, with the measurements
// weighted by the share of the sphere they stand for (DirectionWeights).
//
// The onset delays of the set are part of the responses, so the low-frequency fit keeps the
// interaural time difference the set measures; the arrival both ears of a measurement share
// is taken out, since only their difference is a cue. Where that difference is heard (below
// about 1.2 kHz) the fit weighs the sides more, which brings the decode's time difference on
// the sides nearer the set's than even weights do. The magnitude fit starts from the
// responses moved to a common arrival time per ear (each response's onset against the
// weighted mean onset), so its phase stays smooth across frequency. The decode may ring a
// little ahead of the earliest onset; where a set leaves less than half a millisecond before
// it, the filters start that much later. They are cut to the engine's filter length with
// short fades.
//
// Measurements with a direction that is not a number are left out. Designing allocates and
// takes a while (well under a second for a set of 710 measurements of 512 samples): it runs
// when a set is loaded or the sample rate changes, never on the audio thread.
class SofaMagLsDesigner
{
  public:
    static constexpr int numEars = 2;
    static constexpr int numChannels = 4;
    static constexpr int filterLength = SofaHrirSet::timeBufferLength;
    // The longest design: sets whose responses with their delays span more are cut to it.
    static constexpr int maxFftSize = 16384;
    // Far above any measured set (the densest hold about 12000 directions); the fit's cost
    // grows with the count, and its weighting with the square of it, so a file that claims
    // more is decoded from five directions instead (SofaFilters).
    static constexpr int maxMeasurements = 16384;

    SofaMagLsDesigner();

    // The fit used for measured sets.
    static FirstOrderFit::Settings fitSettings();

    // Rebuilds every filter from `set` (at its responseRate) and returns partitionCount(). A
    // set without a usable measurement gives silent filters.
    int design(const SofaHrirSet& set);

    // filterLength samples of the filter for ear (0 left, 1 right) and channel (0 W, 1 X,
    // 2 Y, 3 Z); only the first partitionCount() * 512 reach the convolution.
    const float* filter(int ear, int channel) const;
    int partitionCount() const { return partitions; }

  private:
    // Where the responses sit in the design's FFT frame.
    struct Layout
    {
        std::vector<int> measurements; // indices of the usable measurements
        std::vector<int> placement;    // [usable][ear] start in the frame, relative to `origin`
        std::vector<double> onsets;    // [usable][ear] arrival in samples, relative to `origin`
        int origin = 0;                // filter tap of frame sample 0
        int fftSize = 0;
    };

    // What the fits of both ears share.
    struct Fits
    {
        FirstOrderFit even;    // each direction weighted by the share of the sphere it stands for
        FirstOrderFit lateral; // the same with the sides weighted up, for the time difference
        std::vector<double> weights;       // [usable] of `even`
        std::vector<double> sharedArrival; // [usable] samples taken out of both ears' responses
    };

    Layout layOut(const SofaHrirSet& set) const;
    static int onsetWithin(const float* response, int length);
    static std::vector<double> sharedArrivals(const Layout& layout, const std::vector<double>& weights, int rate);
    std::vector<std::complex<float>> transformResponses(const SofaHrirSet& set, const Layout& layout,
                                                        const std::vector<double>& sharedArrival) const;
    static FirstOrderFit::Gains gainsAt(double frequency, const FirstOrderFit::Values& response,
                                        const FirstOrderFit::Values& aligned, const Fits& fits);
    void designEar(int ear, const SofaHrirSet& set, const Layout& layout,
                   const std::vector<std::complex<float>>& spectra, const Fits& fits);
    void storeFilter(int ear, int channel, const std::vector<double>& frame, const Layout& layout, int rate);
    float* filterData(int ear, int channel);

    std::vector<float> filters; // [ear][channel][filterLength]
    int partitions = 1;
};
