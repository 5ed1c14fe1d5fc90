#include "ObjShapeBuilder.h"

#include <algorithm>

namespace
{
bool isIndexOf(int32_t index, int size)
{
    return index >= 0 && index < size;
}
} // namespace

ObjShapeBuilder::ObjShapeBuilder(const ObjMesh& sourceLists, const juce::String& name)
    : source(sourceLists), shape(std::make_unique<ObjShape>())
{
    shape->name = name;
}

void ObjShapeBuilder::addFace(const std::vector<FaceVertexRef>& face)
{
    if (face.size() < 3 || !namesKnownVertices(face))
        return;
    for (size_t i = 2; i < face.size(); ++i)
        for (const auto* corner : {&face[0], &face[i - 1], &face[i]})
            shape->mesh.indices.add(indexOf(*corner));
}

// A face with a corner outside the vertex list is dropped as a whole. Fanning the remaining
// corners would draw triangles the model never had; a missing face is the honest result,
// and it keeps every index naming a vertex of the shape.
bool ObjShapeBuilder::namesKnownVertices(const std::vector<FaceVertexRef>& face) const
{
    return std::all_of(face.begin(), face.end(),
                       [this](const FaceVertexRef& ref)
                       { return isIndexOf(ref.vertex, source.vertices.size()); });
}

juce::uint32 ObjShapeBuilder::indexOf(const FaceVertexRef& ref)
{
    const auto [entry, isNew] =
        indexOfCorner.try_emplace(ref, static_cast<juce::uint32>(shape->mesh.vertices.size()));
    if (isNew)
        copyCorner(ref);
    return entry->second;
}

void ObjShapeBuilder::copyCorner(const FaceVertexRef& ref)
{
    auto& mesh = shape->mesh;
    mesh.vertices.add(source.vertices.getReference(ref.vertex));
    if (isIndexOf(ref.normal, source.normals.size()))
        mesh.normals.add(source.normals.getReference(ref.normal));
    if (isIndexOf(ref.textureCoordinate, source.textureCoordinates.size()))
        mesh.textureCoordinates.add(source.textureCoordinates.getReference(ref.textureCoordinate));
}
