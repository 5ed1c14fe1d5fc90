/*
 * Resolves a linked program's uniform names to handles once, then writes the matrices, a texture
 * unit and a fixed light direction into those that were found. Names without a handle cost one
 * null test per frame.
 */
#include "HeadShaderUniforms.h"

namespace OpenGLDemoClasses
{
using namespace juce::gl;

HeadShaderUniforms::HeadShaderUniforms(const juce::OpenGLShaderProgram& program)
    : projectionMatrix(find(program, "projectionMatrix")), viewMatrix(find(program, "viewMatrix")),
      demoTexture(find(program, "demoTexture")), lightPosition(find(program, "lightPosition")),
      bouncingNumber(find(program, "bouncingNumber"))
{
}

HeadShaderUniforms::Handle HeadShaderUniforms::find(const juce::OpenGLShaderProgram& program,
                                                    const char* name)
{
    auto uniform = std::make_unique<juce::OpenGLShaderProgram::Uniform>(program, name);
    // The wrapper is dropped on -1, so that null alone means absent.
    if (uniform->uniformID < 0)
        return nullptr;
    return uniform;
}

void HeadShaderUniforms::apply(const juce::Matrix3D<float>& projection,
                               const juce::Matrix3D<float>& view) const
{
    // No transposing: Matrix3D already stores its columns one after another, as GL expects.
    if (projectionMatrix != nullptr)
        projectionMatrix->setMatrix4(projection.mat, 1, GL_FALSE);
    if (viewMatrix != nullptr)
        viewMatrix->setMatrix4(view.mat, 1, GL_FALSE);
    // A sampler takes the number of a texture unit, here 0, and GL accepts it only as an integer.
    if (demoTexture != nullptr)
        demoTexture->set(static_cast<GLint>(0));
    if (lightPosition != nullptr)
        lightPosition->set(-0.3f, 0.2f, 0.3f, 0.0f);
}
} // namespace OpenGLDemoClasses
