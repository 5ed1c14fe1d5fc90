#pragma once

#include "FaceVertexRef.h"
#include "ObjShape.h"

#include <map>
#include <memory>
#include <vector>

// Turns the faces of one group into a shape: fans every polygon into triangles and gives
// each distinct corner (vertex, texture coordinate, normal) one entry of the shape's mesh.
class ObjShapeBuilder
{
  public:
    ObjShapeBuilder(const ObjMesh& sourceLists, const juce::String& name);

    void addFace(const std::vector<FaceVertexRef>& face);
    std::unique_ptr<ObjShape> release() { return std::move(shape); }

  private:
    bool namesKnownVertices(const std::vector<FaceVertexRef>& face) const;
    juce::uint32 indexOf(const FaceVertexRef& ref);
    void copyCorner(const FaceVertexRef& ref);

    const ObjMesh& source;
    std::unique_ptr<ObjShape> shape;
    std::map<FaceVertexRef, juce::uint32> indexOfCorner;
};
