#pragma once

#include "HeadMeshBuilder.h"

#include <string>

// Writes a mesh as Wavefront OBJ text: one comment line, the vertices, the normals, one
// group and triangles in the vertex//normal form, each face line ending with a blank.
class ObjWriter
{
  public:
    static std::string write(const HeadMesh& mesh, const std::string& comment, const std::string& groupName);

  private:
    static void appendNumber(std::string& out, double value);
    static void appendVectors(std::string& out, const char* keyword, const std::vector<Vec3>& vectors);
};
