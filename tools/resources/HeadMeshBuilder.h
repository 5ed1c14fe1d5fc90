#pragma once

#include "HeadShape.h"
#include "Icosphere.h"

#include <string>
#include <vector>

struct HeadMesh
{
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Icosphere::Triangle> triangles;
};

// Wraps a subdivided icosphere around the head shape: each vertex is first shot outwards
// from the head's centre onto the surface, then slid along the surface until the vertices
// are evenly spread (so that the head reads well as a cloud of points), made exactly
// symmetric, and finally scaled into the head's bounding box.
class HeadMeshBuilder
{
  public:
    struct Box
    {
        Vec3 min;
        Vec3 max;
    };

    // The bounding box of the finished model.
    static constexpr Box targetBox{{-0.27655, -0.33675, -0.31918}, {0.27655, 0.40617, 0.30214}};

    static HeadMesh build();

  private:
    static void relax(std::vector<Vec3>& positions, const std::vector<std::vector<int>>& neighbours,
                      const HeadShape& shape);
    static void makeSymmetric(std::vector<Vec3>& positions, const std::vector<int>& mirrorPartners);
    static void fitIntoTargetBox(HeadMesh& mesh);
};
