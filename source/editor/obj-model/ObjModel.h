#pragma once

#include "ObjShape.h"

// The shapes of a Wavefront OBJ text: vertices ("v"), normals ("vn"), texture coordinates
// ("vt"), polygon faces ("f") and groups ("g", "o"); every other statement is ignored.
class ObjModel
{
  public:
    // Replaces the shapes with those of the text. Never fails: malformed statements read
    // as zeros or add nothing.
    void load(const juce::String& text);

    juce::OwnedArray<ObjShape> shapes;
};
