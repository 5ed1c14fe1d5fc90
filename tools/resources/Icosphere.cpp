/*
 * Builds a unit sphere by starting from the twelve corners and twenty faces of an icosahedron and
 * repeatedly splitting each face in four. Every round appends vertices and replaces the triangle
 * list, so existing vertex indices stay valid. The two queries derive fresh tables from the public
 * lists and store nothing, so they have to be asked again if the lists change.
 */
#include "Icosphere.h"

#include <algorithm>
#include <map>
#include <utility>

Icosphere::Icosphere(int subdivisions)
{
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    const Vec3 corners[] = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                            {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    for (const auto& c : corners)
        vertices.push_back(c.normalised());
    triangles = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (int i = 0; i < subdivisions; ++i)
        subdivide();
}

// One round turns 20 faces and 12 vertices into 80 faces and 42 vertices, one new vertex per edge.
void Icosphere::subdivide()
{
    std::map<std::pair<int, int>, int> midpointOf;
    const auto midpoint = [&](int a, int b)
    {
        // The two faces at an edge name its ends in opposite order. Sorting them gives one key, so
        // both faces share a single midpoint and the mesh stays closed.
        const auto key = std::minmax(a, b);
        const auto [entry, isNew] = midpointOf.try_emplace(key, static_cast<int>(vertices.size()));
        if (isNew)
            vertices.push_back(((vertices[a] + vertices[b]) * 0.5).normalised());
        return entry->second;
    };

    std::vector<Triangle> finer;
    finer.reserve(triangles.size() * 4);
    for (const auto& [a, b, c] : triangles)
    {
        const int ab = midpoint(a, b);
        const int bc = midpoint(b, c);
        const int ca = midpoint(c, a);
        // The three corner faces and the middle one keep the parent's turning direction.
        finer.push_back({a, ab, ca});
        finer.push_back({b, bc, ab});
        finer.push_back({c, ca, bc});
        finer.push_back({ab, bc, ca});
    }
    triangles = std::move(finer);
}

// Records each edge only in the direction its triangle runs. The neighbouring triangle runs it the
// other way, so on this closed mesh each neighbour is listed once, though not in order around the
// vertex.
std::vector<std::vector<int>> Icosphere::neighbours() const
{
    std::vector<std::vector<int>> result(vertices.size());
    for (const auto& triangle : triangles)
        for (int i = 0; i < 3; ++i)
            result[triangle[i]].push_back(triangle[(i + 1) % 3]);
    return result;
}

std::vector<int> Icosphere::mirrorPartners() const
{
    std::map<std::array<long long, 3>, int> byPosition;
    const auto key = [](Vec3 v)
    {
        // Rounding to a billionth lets mirrored positions match despite tiny floating-point
        // differences, and it also merges 0 and -0. A vertex without a match gets -1.
        return std::array<long long, 3>{std::llround(v.x * 1e9), std::llround(v.y * 1e9),
                                        std::llround(v.z * 1e9)};
    };
    for (size_t i = 0; i < vertices.size(); ++i)
        byPosition.emplace(key(vertices[i]), static_cast<int>(i));

    std::vector<int> partners(vertices.size(), -1);
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const auto found = byPosition.find(key(vertices[i].mirroredX()));
        partners[i] = found == byPosition.end() ? -1 : found->second;
    }
    return partners;
}
