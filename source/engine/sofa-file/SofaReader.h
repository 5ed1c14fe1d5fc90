#pragma once

#include "SofaHrirSet.h"
#include "SofaReadStatus.h"

// Reads the "SimpleFreeFieldHRIR" responses of a SOFA file (netCDF-4/HDF5, or any other
// format netCDF-C opens) into set. Returns 0 on success and -1 on any failure; the set is
// cleared first, so after a failure it is empty. When status is given it tells why a read
// failed. Safe to call from several threads at once: all netCDF work is serialised through
// netcdfMutex(). Never call it on the audio thread (it allocates, locks and reads a file).
//
// Beyond the SOFA checks, a file is refused when
//   - "Data.IR" is not M x 2 x N (two receivers, and the lengths of the dimensions M and N),
//     "SourcePosition" is not M x 3, "Data.SamplingRate" is not a single value, or
//     "Data.Delay" is neither 1 x 2 (first dimension "I") nor M x 2 (first dimension "M"):
//     the library would otherwise write past the arrays sized from M and N;
//   - M or N is 0 (no measurement to pick, no partition to build);
//   - a classic-format header could not have been written (names above NC_MAX_NAME
//     characters, counts beyond the file's size), which the library would trust and overrun
//     buffers or fail allocations with (see NetcdfClassicHeader.h);
//   - M x 2 x N exceeds SofaHrirSet::maxTotalSamples;
//   - the sampling rate is 0 (nothing could be resampled from it);
//   - a response sample is NaN or infinite (it would poison every filter built from it).
// Negative delays are kept as stored; fetchNearest treats them as 0.
int readSofaFile(SofaHrirSet& set, const char* utf8Path, SofaReadStatus* status = nullptr);
