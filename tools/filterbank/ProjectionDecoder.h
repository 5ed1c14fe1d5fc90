#pragma once

#include "Crossfade.h"
#include "EarSpectra.h"
#include "Geometry.h"
#include "RigidSphere.h"

// The simple decode: the sphere's response truncated to its orders 0 and 1, which is its
// exact projection onto the four channels and keeps the low-frequency interaural time
// difference; above a crossover the first order is weighted down to 1/3 of it, which turns
// the pattern of each ear into a cardioid and avoids the rear lobe of the plain projection.
// The result is equalised as a whole to the diffuse-field power of the full sphere. X, Y and
// Z share one filter, scaled by the ear's direction, so the decode is dominated by W and by
// Y, the channel along the ears, and all its filters peak together.
class ProjectionDecoder
{
  public:
    ProjectionDecoder(const RigidSphere& sphere, const Vec3& earDirection, const Crossfade& crossover);

    EarSpectra design(double sampleRate, int fftSize) const;

  private:
    const RigidSphere& head;
    Vec3 ear;
    Crossfade bands;
};
