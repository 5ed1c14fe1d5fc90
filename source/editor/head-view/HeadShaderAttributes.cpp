/*
 * Looks up a program's vertex inputs once, at construction, and later switches their arrays on and
 * off on request. Inputs that the lookup did not find stay null and are passed over both times, so
 * one vertex layout serves shaders that read only part of it. The pointers refer to whichever
 * vertex buffer is bound when enable runs, so the buffer has to be bound first.
 */
#include "HeadShaderAttributes.h"

#include "HeadVertex.h"

#include <cstddef>

namespace OpenGLDemoClasses
{
using namespace juce::gl;

namespace
{
void point(juce::OpenGLContext& context, const juce::OpenGLShaderProgram::Attribute* attribute, GLint size,
           size_t offset)
{
    if (attribute == nullptr)
        return;
    // The last argument is a byte offset into the bound buffer, not an address, hence the cast.
    // With the stride of 48, the colour of vertex 2 starts at byte 2 * 48 + 24 = 120.
    context.extensions.glVertexAttribPointer(attribute->attributeID, size, GL_FLOAT, GL_FALSE,
                                             sizeof(HeadVertex), reinterpret_cast<const void*>(offset));
    context.extensions.glEnableVertexAttribArray(attribute->attributeID);
}

void switchOff(juce::OpenGLContext& context, const juce::OpenGLShaderProgram::Attribute* attribute)
{
    if (attribute != nullptr)
        context.extensions.glDisableVertexAttribArray(attribute->attributeID);
}
} // namespace

HeadShaderAttributes::HeadShaderAttributes(const juce::OpenGLShaderProgram& program)
    : position(find(program, "position")), normal(find(program, "normal")),
      sourceColour(find(program, "sourceColour")), textureCoordIn(find(program, "texureCoordIn"))
{
}

HeadShaderAttributes::Handle HeadShaderAttributes::find(const juce::OpenGLShaderProgram& program,
                                                        const char* name)
{
    // Asked before the Attribute is built: its attributeID is unsigned, so the -1 for an inactive
    // name could not be recognised by its sign afterwards.
    if (glGetAttribLocation(program.getProgramID(), name) < 0)
        return nullptr;
    return std::make_unique<juce::OpenGLShaderProgram::Attribute>(program, name);
}

void HeadShaderAttributes::enable(juce::OpenGLContext& context) const
{
    point(context, position.get(), 3, offsetof(HeadVertex, position));
    point(context, normal.get(), 3, offsetof(HeadVertex, normal));
    point(context, sourceColour.get(), 4, offsetof(HeadVertex, colour));
    point(context, textureCoordIn.get(), 2, offsetof(HeadVertex, textureCoordinate));
}

void HeadShaderAttributes::disable(juce::OpenGLContext& context) const
{
    switchOff(context, position.get());
    switchOff(context, normal.get());
    switchOff(context, sourceColour.get());
    switchOff(context, textureCoordIn.get());
}
} // namespace OpenGLDemoClasses
