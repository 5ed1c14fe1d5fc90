#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace OpenGLDemoClasses
{
// The vertex inputs a head shader may declare, each laid over its field of HeadVertex.
// A name the linked program does not use has no handle and is skipped.
class HeadShaderAttributes
{
  public:
    explicit HeadShaderAttributes(const juce::OpenGLShaderProgram& program);

    // Points the present inputs at the bound vertex buffer and switches their arrays on.
    void enable(juce::OpenGLContext& context) const;
    void disable(juce::OpenGLContext& context) const;

  private:
    using Handle = std::unique_ptr<juce::OpenGLShaderProgram::Attribute>;

    static Handle find(const juce::OpenGLShaderProgram& program, const char* name);

    Handle position, normal, sourceColour, textureCoordIn;
};
} // namespace OpenGLDemoClasses
