#pragma once

#include "HeadShaderAttributes.h"
#include "ObjModel.h"
#include "ShapeBuffers.h"

namespace OpenGLDemoClasses
{
// The embedded head model, parsed and uploaded into GPU buffers, one pair per shape.
// Built and destroyed with the context current; the shapes' buffers go last shape first.
class HeadMeshBuffers
{
  public:
    explicit HeadMeshBuffers(juce::OpenGLContext& context);

    // One indexed triangle draw per shape, in the model's order.
    void draw(juce::OpenGLContext& context, const HeadShaderAttributes& attributes) const;

  private:
    ObjModel model;
    juce::OwnedArray<ShapeBuffers> shapeBuffers;

    JUCE_DECLARE_NON_COPYABLE(HeadMeshBuffers)
};
} // namespace OpenGLDemoClasses
