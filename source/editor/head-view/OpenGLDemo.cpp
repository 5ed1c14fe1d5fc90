#include "OpenGLDemo.h"

#include "BinaryData.h"

namespace OpenGLDemoClasses
{
using namespace juce::gl;

namespace
{
// Compiled as they are: no version line, so any GLSL that still knows attribute and
// gl_FragColor takes them. Every point is opaque black.
const char* const vertexShaderSource = "uniform mat4 projectionMatrix;\n"
                                       "uniform mat4 viewMatrix;\n"
                                       "attribute vec4 position;\n"
                                       "void main() {vec4 pos = projectionMatrix * viewMatrix * position;"
                                       "gl_Position = pos;}";
const char* const fragmentShaderSource = "void main() {gl_FragColor = vec4( 0., 0., 0., 1.0);}";

// The disc of the head-mode background, which the view covers in the editor.
const juce::Rectangle<int> backdropCut{143, 43, 250, 250};
const juce::Colour clearColour{0xff494c51};

bool askContext(const juce::OpenGLContext& context)
{
    return context.areShadersAvailable();
}
} // namespace

OpenGLDemo::OpenGLDemo() : OpenGLDemo(askContext) {}

OpenGLDemo::OpenGLDemo(ShaderSupportCheck check)
    : contextRunsShaders(std::move(check)),
      backgroundImage(juce::ImageCache::getFromMemory(BinaryData::InterfaceOrvellatete3D_nue_jpg,
                                                      BinaryData::InterfaceOrvellatete3D_nue_jpgSize)),
      pendingVertexShader(vertexShaderSource), pendingFragmentShader(fragmentShaderSource)
{
    glContext.setRenderer(this);
    glContext.setComponentPaintingEnabled(false);
    glContext.attachTo(*this);
    glContext.setContinuousRepainting(false);
}

OpenGLDemo::~OpenGLDemo()
{
    // Stops the render thread for this view and runs openGLContextClosing while every member
    // is still alive.
    glContext.detach();
}

void OpenGLDemo::resized()
{
    viewSize.store({getWidth(), getHeight()});
}

void OpenGLDemo::newOpenGLContextCreated()
{
    releaseGpuObjects();
    // A context can be closed and created again while the view lives; the new one starts
    // empty, so the backdrop and the program are built again on its first frame.
    backgroundNeedsUpload = true;
    pendingVertexShader = vertexShaderSource;
    pendingFragmentShader = fragmentShaderSource;
}

void OpenGLDemo::openGLContextClosing()
{
    backgroundTexture.release();
    releaseGpuObjects();
}

void OpenGLDemo::renderOpenGL()
{
    const auto renderingScale = static_cast<float>(glContext.getRenderingScale());
    juce::OpenGLHelpers::clear(clearColour);

    // The backdrop is a textured quad: drawn filled and without depth, whatever the last
    // frame left behind.
    glDisable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (backgroundNeedsUpload)
        uploadBackdrop();
    drawBackdrop(renderingScale);

    ensureShaderProgram();
    if (shaderProgram != nullptr)
        drawHead();
}

void OpenGLDemo::uploadBackdrop()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    viewportWidth = viewport[2];
    viewportHeight = viewport[3];
    // A picture that did not decode leaves the texture empty, and the backdrop draws nothing.
    if (backgroundImage.isValid())
        backgroundTexture.loadImage(backgroundImage.getClippedImage(backdropCut));
    backgroundNeedsUpload = false;
}

void OpenGLDemo::drawBackdrop(float renderingScale)
{
    backgroundTexture.bind();
    const auto area =
        backdropArea(backgroundTexture.getWidth(), backgroundTexture.getHeight(), renderingScale);
    glContext.copyTexture(area, area, viewportWidth, viewportHeight, false);
}

juce::Rectangle<int> OpenGLDemo::backdropArea(int textureWidth, int textureHeight, float renderingScale)
{
    const float scale = renderingScale == 2.0f ? 2.001f : renderingScale;
    return (juce::Rectangle<int>(textureWidth, textureHeight).toFloat() * scale)
        .getSmallestIntegerContainer();
}

void OpenGLDemo::ensureShaderProgram()
{
    if (!contextRunsShaders(glContext))
    {
        shadersUnavailable = true;
        return;
    }
    if (pendingVertexShader.isEmpty() && pendingFragmentShader.isEmpty())
        return;

    auto program = std::make_unique<juce::OpenGLShaderProgram>(glContext);
    if (program->addVertexShader(pendingVertexShader) && program->addFragmentShader(pendingFragmentShader) &&
        program->link())
    {
        meshBuffers.reset();
        shaderAttributes.reset();
        shaderUniforms.reset();
        shaderProgram = std::move(program);
        shaderProgram->use();
        meshBuffers = std::make_unique<HeadMeshBuffers>(glContext);
        shaderAttributes = std::make_unique<HeadShaderAttributes>(*shaderProgram);
        shaderUniforms = std::make_unique<HeadShaderUniforms>(*shaderProgram);
    }
    // A program that does not build is dropped here, and the view keeps showing the backdrop.
    pendingVertexShader.clear();
    pendingFragmentShader.clear();
}

void OpenGLDemo::drawHead()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    shaderProgram->use();

    const auto size = viewSize.load();
    shaderUniforms->apply(
        buildProjection(viewScale, static_cast<float>(size.width), static_cast<float>(size.height)),
        buildHeadView(headYaw.load(), headPitch.load(), headRoll.load()));

    // The triangles' corners only: the head is a cloud of points.
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    meshBuffers->draw(glContext, *shaderAttributes);
    glContext.extensions.glBindBuffer(GL_ARRAY_BUFFER, 0);
    glContext.extensions.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void OpenGLDemo::releaseGpuObjects()
{
    meshBuffers.reset();
    shaderProgram.reset();
    shaderAttributes.reset();
    shaderUniforms.reset();
}

juce::Matrix3D<float> OpenGLDemo::buildProjection(float viewScale, float viewWidth, float viewHeight)
{
    const float w = 1.0f / (viewScale + 0.1f);
    const float h = w * (viewHeight / viewWidth);
    return juce::Matrix3D<float>::fromFrustum(-w, w, -h, h, 4.0f, 10.0f);
}

juce::Matrix3D<float> OpenGLDemo::buildHeadView(float yaw, float pitch, float roll)
{
    constexpr float turn = 6.2831855f;
    auto view = juce::Matrix3D<float>::rotation({turn * pitch, turn * yaw, turn * roll});
    view.mat[12] = 0.0f;
    view.mat[13] = 0.0f;
    view.mat[14] = -10.0f;
    return view;
}
} // namespace OpenGLDemoClasses
