/*
 * Parses the embedded head model once, gives each shape its own GPU buffers, and draws the shapes
 * in turn.
 */
#include "HeadMeshBuffers.h"

#include "BinaryData.h"

namespace OpenGLDemoClasses
{
using namespace juce::gl;

HeadMeshBuffers::HeadMeshBuffers(juce::OpenGLContext& context)
{
    model.load(juce::String::fromUTF8(BinaryData::Head_obj));
    for (const auto* shape : model.shapes)
        shapeBuffers.add(new ShapeBuffers(context, *shape));
}

void HeadMeshBuffers::draw(juce::OpenGLContext& context, const HeadShaderAttributes& attributes) const
{
    for (const auto* buffers : shapeBuffers)
    {
        buffers->bind();
        attributes.enable(context);
        // The null pointer means offset 0 in the bound index buffer, so bind() has to come first.
        glDrawElements(GL_TRIANGLES, buffers->getIndexCount(), GL_UNSIGNED_INT, nullptr);
        attributes.disable(context);
    }
}
} // namespace OpenGLDemoClasses
