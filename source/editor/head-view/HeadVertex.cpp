/*
 * Merges a mesh's separate lists into one interleaved array with one entry per position.
 */
#include "HeadVertex.h"

namespace OpenGLDemoClasses
{
std::vector<HeadVertex> HeadVertex::listOf(const ObjMesh& mesh)
{
    std::vector<HeadVertex> list;
    list.reserve(static_cast<size_t>(mesh.vertices.size()));
    for (int i = 0; i < mesh.vertices.size(); ++i)
    {
        const auto& p = mesh.vertices.getReference(i);
        // Tested per corner, so a short list is filled up: with 8 positions and 6 normals, corners
        // 6 and 7 get the 0.5 values.
        const auto n = i < mesh.normals.size() ? mesh.normals[i] : ObjMesh::Vector3{0.5f, 0.5f, 0.5f};
        const auto t = i < mesh.textureCoordinates.size() ? mesh.textureCoordinates[i]
                                                          : ObjMesh::TextureCoordinate{0.5f, 0.5f};
        list.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {1.0f, 1.0f, 1.0f, 1.0f}, {t.u, t.v}});
    }
    return list;
}
} // namespace OpenGLDemoClasses
