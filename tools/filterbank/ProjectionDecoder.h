#pragma once

#include "EarSpectra.h"
#include "Geometry.h"
#include "RigidSphere.h"

// The plain first-order decode: the sphere's response truncated to its orders 0 and 1,
// which is its exact projection onto the four channels, then equalised as a whole so that
// its diffuse-field power is that of the full sphere. X, Y and Z share one filter, scaled
// by the ear's direction, so the decode is dominated by W and by Y, the channel along the
// ears.
class ProjectionDecoder
{
public:
    ProjectionDecoder(const RigidSphere& sphere, const Vec3& earDirection);

    EarSpectra design(double sampleRate, int fftSize) const;

private:
    const RigidSphere& head;
    Vec3 ear;
};
