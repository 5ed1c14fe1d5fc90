#pragma once

#include "HeadModel.h"
#include "SofaHrirSet.h"

#include <cstdint>
#include <vector>

// Our head model (HeadModel, the one behind the built-in tables) measured as a SOFA set would
// be: impulse responses of both ears at any sample rate for a dense grid of directions, or for
// directions of the caller's choice. The parametric decoder renders through it when no
// listener's set is loaded, and tests take it as the listener whose responses the built-in
// decode should reproduce.
//
// Each response is the model's spectrum at the level of the built-in tables (levelGain), on
// the bins of its own length, moved a few samples late so that the ringing of the band limit
// ahead of the sharp onset stays inside the response, and faded towards the Nyquist
// frequency, where the model ends. The right ear is the left ear
// of the mirrored direction (the model is symmetric). Computed, not read: the same rate and
// directions give the same floats on every run of one build. Allocates; not for the audio
// thread (the grid at 48 kHz takes a few tenths of a second).
namespace HeadModelSet
{
// How loud every built-in decode plays: a diffuse field comes out at this mean power over
// directions, averaged over the band with every octave weighted alike. The built-in tables
// are set to it, and so are these responses, which the parametric decoder renders through
// without a listener's set: switching decoders does not change the loudness.
constexpr double levelFromHz = 200.0;
constexpr double levelToHz = 8000.0;
constexpr double diffuseFieldPower = 0.25;

// The gain that brings the model's diffuse-field power to diffuseFieldPower over that band
// (about -6 dB: the bare sphere's is about 1). It is the same at every rate, the band lying
// below every rate's Nyquist frequency. Computed once, on first use.
double levelGain();

// Spacing of the dense grid in azimuth and in elevation, degrees.
constexpr double gridStep = 5.0;

// Every gridStep degrees of azimuth on every gridStep degrees of elevation, the two poles once.
std::vector<Vec3> gridDirections();

// The responses at `rate` for `directions` (azimuth, elevation and distance 1 m as a SOFA
// reader stores them; delays 0, the arrival being in the responses). fileId is set to a
// nonzero mark so that the set does not count as empty.
SofaHrirSet make(uint32_t rate, const std::vector<Vec3>& directions);

// The response length at `rate`: about 5 ms, a power of two.
int responseLength(uint32_t rate);
// Samples the responses are moved late by, at `rate`.
int leadSamples(uint32_t rate);
} // namespace HeadModelSet
