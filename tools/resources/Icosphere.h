#pragma once

#include "Vec3.h"

#include <array>
#include <vector>

// A sphere of nearly equal triangles: an icosahedron whose faces are split in four the
// given number of times. It is symmetric about x = 0 and its faces turn counter-clockwise
// seen from outside.
class Icosphere
{
  public:
    using Triangle = std::array<int, 3>;

    explicit Icosphere(int subdivisions);

    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;

    // For each vertex, the other vertices it shares an edge with.
    std::vector<std::vector<int>> neighbours() const;
    // For each vertex, the vertex at its mirror image across x = 0 (itself on the plane).
    std::vector<int> mirrorPartners() const;

  private:
    void subdivide();
};
