#pragma once

#include "ObjMesh.h"

#include <cstddef>
#include <vector>

namespace OpenGLDemoClasses
{
// One corner of the head as it lies in the GPU vertex buffer: 48 bytes, no padding, so the
// attribute offsets 0, 12, 24 and 40 with a stride of 48 find their fields.
struct HeadVertex
{
    float position[3];
    float normal[3];
    float colour[4];
    float textureCoordinate[2];

    // The corners of a mesh in order. Entries that the mesh lacks (a model without normals or
    // texture coordinates) get neutral values; every corner is opaque white.
    static std::vector<HeadVertex> listOf(const ObjMesh& mesh);
};

static_assert(sizeof(HeadVertex) == 48);
static_assert(offsetof(HeadVertex, normal) == 12);
static_assert(offsetof(HeadVertex, colour) == 24);
static_assert(offsetof(HeadVertex, textureCoordinate) == 40);
} // namespace OpenGLDemoClasses
