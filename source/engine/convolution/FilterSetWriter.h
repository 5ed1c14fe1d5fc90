#pragma once

#include "FilterSet.h"
#include "RealFft.h"

// Turns time-domain filters into the partition spectra of a FilterSet: 512-tap partitions for
// the head, 2048-tap ones for the tail. Owns the transforms and their frames, so that writing
// allocates nothing; one instance serves one thread at a time.
class FilterSetWriter
{
  public:
    // Stores the filter of `ear` and `channel`, `partitions` x 512 taps (at most 100
    // partitions are read), into `set`.
    void store(FilterSet& set, int ear, int channel, const float* taps, int partitions);

  private:
    RealFft headFft;
    LongRealFft tailFft;
    // The second half of each frame stays zero: the partitions are convolved by overlap-add.
    alignas(64) float stagingFrame[Spectrum::fftSize]{};
    alignas(64) float longStagingFrame[LongSpectrum::fftSize]{};
};
