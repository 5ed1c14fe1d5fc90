#pragma once

#include <juce_core/juce_core.h>

// Geometry ready for GPU buffers: entry i of vertices, normals and texture coordinates
// belong together, and every index names an entry of vertices.
struct ObjMesh
{
    struct Vector3
    {
        float x = 0.0f;
        float y = 0.0f;
        float z = 0.0f;
    };

    struct TextureCoordinate
    {
        float u = 0.0f;
        float v = 0.0f;
    };

    juce::Array<Vector3> vertices;
    juce::Array<Vector3> normals;
    juce::Array<TextureCoordinate> textureCoordinates;
    juce::Array<juce::uint32> indices;
};
