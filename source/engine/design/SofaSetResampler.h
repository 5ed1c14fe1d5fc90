#pragma once

#include "SofaHrirSet.h"

#include <cstdint>

// Copies a set to another sample rate, so that a set measured at 44.1 kHz plays its cues at
// the right pitch and length in a 96 kHz session.
//
// The responses go through Resampler and are scaled by responseRate / targetRate, which
// keeps each filter's frequency response (its gain at every frequency below the lower
// Nyquist frequency) as it was at the stored rate. Delays are scaled and rounded to whole
// samples. sampleRate keeps the file's rate for display, responseRate becomes targetRate;
// fileId, positions and counts are copied. Equal rates give a bit-identical copy.
//
// A response that starts right at its first sample rings ahead of it once band-limited.
// Cutting that ringing off would change the response well inside the audio band, so every
// response gets the same number of leading samples to hold it, taken out of the delays
// as far as all of them allow; the rest (at most about 1.8 ms) makes the whole set start
// that much later, which keeps every interaural and inter-direction time difference.
// *addedLatency, when given, receives those samples (at targetRate). The new length is
// that lead plus ceil(N * targetRate / responseRate). Convert from the set as read, not from
// an earlier copy: every conversion adds its own lead.
//
// Returns 0 on success. Returns -1 and leaves target empty when source is empty, a rate is
// 0, the result would exceed SofaHrirSet::maxTotalSamples or memory runs out.
// source and target must be different objects. Allocates: not for the audio thread.
int resampleSofaSet(const SofaHrirSet& source, uint32_t targetRate, SofaHrirSet& target,
                    int32_t* addedLatency = nullptr);
