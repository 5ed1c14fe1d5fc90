#include "HeadMeshBuilder.h"

#include <algorithm>

namespace
{
constexpr int subdivisions = 4;
constexpr int relaxationPasses = 60;
constexpr double relaxationStep = 0.6;

HeadMeshBuilder::Box boundsOf(const std::vector<Vec3>& points)
{
    HeadMeshBuilder::Box box{points.front(), points.front()};
    for (const auto& p : points)
    {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
    return box;
}
} // namespace

HeadMesh HeadMeshBuilder::build()
{
    const HeadShape shape;
    const Icosphere sphere(subdivisions);

    HeadMesh mesh;
    mesh.triangles = sphere.triangles;
    for (const auto& direction : sphere.vertices)
        mesh.positions.push_back(shape.outermostAlong(direction));

    const auto neighbours = sphere.neighbours();
    const auto partners = sphere.mirrorPartners();
    for (int pass = 0; pass < relaxationPasses; ++pass)
    {
        relax(mesh.positions, neighbours, shape);
        makeSymmetric(mesh.positions, partners);
    }

    for (const auto& p : mesh.positions)
        mesh.normals.push_back(shape.gradient(p).normalised());
    fitIntoTargetBox(mesh);
    return mesh;
}

// Moves each vertex towards the middle of its neighbours, within the tangent plane, and
// back onto the surface.
void HeadMeshBuilder::relax(std::vector<Vec3>& positions, const std::vector<std::vector<int>>& neighbours,
                            const HeadShape& shape)
{
    const auto previous = positions;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        Vec3 middle;
        for (int n : neighbours[i])
            middle = middle + previous[static_cast<size_t>(n)];
        middle = middle * (1.0 / static_cast<double>(neighbours[i].size()));

        const Vec3 normal = shape.gradient(previous[i]).normalised();
        Vec3 move = middle - previous[i];
        move = move - normal * normal.dot(move);
        positions[i] = shape.projectToSurface(previous[i] + move * relaxationStep);
    }
}

void HeadMeshBuilder::makeSymmetric(std::vector<Vec3>& positions, const std::vector<int>& mirrorPartners)
{
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const auto partner = static_cast<size_t>(mirrorPartners[i]);
        if (partner == i)
        {
            positions[i].x = 0.0;
        }
        else if (partner > i)
        {
            const Vec3 mean = (positions[i] + positions[partner].mirroredX()) * 0.5;
            positions[i] = mean;
            positions[partner] = mean.mirroredX();
        }
    }
}

// Scales each axis on its own; the normals follow with the inverse scale.
void HeadMeshBuilder::fitIntoTargetBox(HeadMesh& mesh)
{
    const Box box = boundsOf(mesh.positions);
    const Vec3 scale = (targetBox.max - targetBox.min) / (box.max - box.min);
    for (auto& p : mesh.positions)
    {
        p = targetBox.min + (p - box.min).scaled(scale);
        if (std::abs(p.x) < 1e-12)
            p.x = 0.0;
    }
    for (auto& n : mesh.normals)
        n = (n / scale).normalised();
}
