#pragma once

#include <compare>
#include <cstdint>

// One corner of an OBJ face: zero-based vertex, texture-coordinate and normal numbers,
// -1 where the reference leaves the number out. The ordering only serves as a map key.
struct FaceVertexRef
{
    int32_t vertex = -1;
    int32_t textureCoordinate = -1;
    int32_t normal = -1;

    auto operator<=>(const FaceVertexRef&) const = default;
};
