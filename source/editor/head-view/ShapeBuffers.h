#pragma once

#include "ObjShape.h"

#include <juce_opengl/juce_opengl.h>

namespace OpenGLDemoClasses
{
// The GPU copy of one shape: its corners in a static vertex buffer and its triangles in a
// static index buffer. Created and deleted with its context current.
class ShapeBuffers
{
  public:
    ShapeBuffers(juce::OpenGLContext& owner, const ObjShape& shape);
    ~ShapeBuffers();

    // Makes the two buffers the current array and element array buffers.
    void bind() const;

    int getIndexCount() const { return indexCount; }

  private:
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    int indexCount = 0;
    juce::OpenGLContext& context;

    JUCE_DECLARE_NON_COPYABLE(ShapeBuffers)
};
} // namespace OpenGLDemoClasses
