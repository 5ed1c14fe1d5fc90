#pragma once

#include "FaceVertexRef.h"
#include "ObjLineReader.h"
#include "ObjShape.h"

#include <vector>

// What one pass over an OBJ text keeps: the vertex, normal and texture-coordinate lists
// shared by the whole file, the faces gathered since the last group statement and the name
// of the current group. Finished groups become shapes of the list it fills.
class ObjTextParser
{
  public:
    explicit ObjTextParser(juce::OwnedArray<ObjShape>& shapesToFill) : shapes(shapesToFill) {}

    void parseLine(ObjLineReader line);

    // Makes a shape of the gathered faces, if there are any, under the current group name.
    void finishGroup();

  private:
    void startGroup(const juce::String& name);

    juce::OwnedArray<ObjShape>& shapes;
    ObjMesh source;
    std::vector<std::vector<FaceVertexRef>> faces;
    juce::String groupName;
};
