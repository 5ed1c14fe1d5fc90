#pragma once

#include <juce_opengl/juce_opengl.h>

#include <memory>

namespace OpenGLDemoClasses
{
// The uniforms a head shader may declare. A name the linked program does not use has no
// handle, and setting it is skipped.
class HeadShaderUniforms
{
  public:
    explicit HeadShaderUniforms(const juce::OpenGLShaderProgram& program);

    // Sets every present uniform for one frame; the program must be current.
    void apply(const juce::Matrix3D<float>& projection, const juce::Matrix3D<float>& view) const;

  private:
    using Handle = std::unique_ptr<juce::OpenGLShaderProgram::Uniform>;

    static Handle find(const juce::OpenGLShaderProgram& program, const char* name);

    Handle projectionMatrix, viewMatrix, demoTexture, lightPosition;
    // Found like the others so that the set of handles matches the shader interface; the
    // view leaves it at the shader's default.
    Handle bouncingNumber;
};
} // namespace OpenGLDemoClasses
