#pragma once

#include "Vec3.h"

// A human head with neck as a signed distance field (negative inside): skull, face, jaw,
// chin, cheeks, brow, nose, lips, eye sockets and ears blended smoothly, on a neck cut flat
// at the bottom. Upright along +y, facing -z, symmetric about x = 0.
class HeadShape
{
  public:
    double distance(Vec3 p) const;
    Vec3 gradient(Vec3 p) const;

    // Moves a point near the surface onto it along the gradient.
    Vec3 projectToSurface(Vec3 p) const;

    // The outermost surface point along a ray from the head's centre.
    Vec3 outermostAlong(Vec3 direction) const;

    static constexpr Vec3 centre{0.0, 0.05, 0.02};

  private:
    double head(Vec3 p) const;
    double face(Vec3 p) const;
    double ears(Vec3 p) const;
    double neck(Vec3 p) const;
};
