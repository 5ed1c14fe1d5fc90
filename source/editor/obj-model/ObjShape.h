#pragma once

#include "ObjMesh.h"

// The triangles of one group of an OBJ file, with their own copy of the corners they use.
struct ObjShape
{
    juce::String name;
    ObjMesh mesh;
};
