#pragma once

#include "FilterSet.h"
#include "SofaHrirSet.h"

#include <memory>

// A SOFA set ready for the convolution at one sample rate: the set as read (kept so that a
// rate change can start again from the original responses), and the eight decoding filters
// already transformed into partition spectra.
//
// Building one resamples, decodes and runs up to 248 FFTs: it allocates and takes a while,
// so it happens when a file is loaded or the sample rate changes, never on the audio thread.
// The audio thread only copies the finished spectra (copyInto).
class SofaFilters
{
  public:
    // How a set of other than four measurements becomes the eight filters: from every
    // measurement (SofaMagLsDesigner), or from the five directions of the first releases
    // (SofaFilterDesigner), kept so that projects saved with them play as they did. A set of
    // exactly four measurements holds the filters themselves either way, and one of more
    // than SofaMagLsDesigner::maxMeasurements is decoded from five directions.
    enum class Decode
    {
        fiveDirections,
        allDirections
    };

    // Prepares `asRead` for sampleRate. Returns nullptr when the set cannot be brought to
    // that rate (empty set, absurd rate, out of memory).
    static std::unique_ptr<SofaFilters> prepare(std::shared_ptr<const SofaHrirSet> asRead, int sampleRate,
                                                Decode decode);

    // The same set, prepared again for another rate, with the same decode.
    std::unique_ptr<SofaFilters> preparedFor(int otherSampleRate) const;

    int sampleRate() const { return rate; }
    Decode decode() const { return decodeUsed; }
    int partitionCount() const { return partitions; }
    const SofaHrirSet& setAsRead() const { return *original; }
    std::shared_ptr<const SofaHrirSet> sharedSetAsRead() const { return original; }

    // Copies the spectra of every partition in use into `target`. No allocation.
    void copyInto(FilterSet& target) const;

  private:
    SofaFilters() = default;
    template <typename Designer>
    void transform(Designer& designer, const SofaHrirSet& set);

    std::shared_ptr<const SofaHrirSet> original;
    std::unique_ptr<FilterSet> spectra;
    int rate = 0;
    int partitions = 1;
    Decode decodeUsed = Decode::allDirections;
};
