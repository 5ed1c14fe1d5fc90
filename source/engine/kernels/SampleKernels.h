#pragma once

#include <cstdint>

// Loops over plain sample arrays that run on every block, written so that the compiler
// vectorises them (a floating-point max reduction is left scalar unless the ordering of NaN
// and signed zeros may change, so the comparison is made on the samples' bit patterns).
namespace SampleKernels
{
// The largest magnitude among n samples, 0 for none. NaN samples are passed over, as a
// running std::max(peak, std::fabs(sample)) from 0 passes them over; infinity counts.
float peakMagnitude(const float* samples, int n);

// out[i] = in[i], and out[i] = in[i] * gain, with every NaN or infinite input sample taken
// as 0. in and out may be the same array.
void copyFinite(const float* in, float* out, int n);
void multiplyFinite(const float* in, float gain, float* out, int n);

// to[i] += from[i], and out[i] = in[i] * gain, as plain float arithmetic. The arrays are
// separate.
void addTo(const float* from, float* to, int n);
void multiply(const float* in, float gain, float* out, int n);

// The 32-bit integers that audio file writers make of float samples, bit for bit: the sample
// times 2^31 - 1, rounded to the nearest (ties to even), -1 and below and 1 and above at the
// limits. in and out are separate arrays.
void toFixed(const float* in, std::int32_t* out, int n);

// The float samples that audio file readers make of n little-endian integer samples of
// `bytes` bytes (2, 3 or 4), one every `stride` bytes from `first`: each shifted to the top of
// 32 bits, then times 1 / (2^31 - 1) in single precision. The 4 - bytes bytes before `first`
// must be readable (their values do not matter).
void unpackFixed(const char* first, int bytes, int stride, float* out, int n);
} // namespace SampleKernels
