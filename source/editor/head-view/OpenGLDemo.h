#pragma once

#include "HeadMeshBuffers.h"
#include "HeadShaderAttributes.h"
#include "HeadShaderUniforms.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <memory>

namespace OpenGLDemoClasses
{
// The listener's head as black points over a round backdrop, turned by yaw, pitch and roll.
// It draws on the OpenGL context's render thread, and only when a frame is asked for: once
// when its context comes up, then on every triggerRepaint() of glContext.
//
// The editor writes the angles and reads shadersUnavailable from the message thread while
// the render thread reads and writes them, so they are atomic. Everything on the GPU
// (backdrop texture, program, model buffers) is made and dropped with the context current
// and never while a frame is being drawn. A context that is closed and created again (the
// view hidden and shown, the window given a new peer) builds its backdrop and program anew.
//
// The destructor detaches the context before any member goes; a subclass that overrides one
// of the renderer callbacks must detach in its own destructor, before its part is gone.
class OpenGLDemo : public juce::Component, public juce::OpenGLRenderer
{
  public:
    // Whether a context can run the head's shaders. The default asks the context itself.
    using ShaderSupportCheck = std::function<bool(const juce::OpenGLContext&)>;

    OpenGLDemo();
    explicit OpenGLDemo(ShaderSupportCheck contextRunsShaders);
    ~OpenGLDemo() override;

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    void resized() override;

    // Perspective with near plane 4 and far plane 10, the frustum half-width 1 / (viewScale + 0.1)
    // and its half-height following the view's proportions.
    static juce::Matrix3D<float> buildProjection(float viewScale, float viewWidth, float viewHeight);

    // The head turned about its own origin by the three angles in turns (pitch about x, yaw
    // about y, roll about z), then moved 10 units away along -z. At that distance the head's
    // centre lies on the far plane, so only the half facing the viewer is drawn.
    static juce::Matrix3D<float> buildHeadView(float yaw, float pitch, float roll);

    // Where the backdrop goes in device pixels: the texture's rectangle scaled by the context's
    // rendering scale and rounded outwards; a scale of exactly 2 is widened to 2.001.
    static juce::Rectangle<int> backdropArea(int textureWidth, int textureHeight, float renderingScale);

    // Parameter value minus 0.5, in turns (-0.5 .. 0.5).
    std::atomic<float> headYaw{0.0f};
    std::atomic<float> headPitch{0.0f};
    std::atomic<float> headRoll{0.0f};

    // Raised by the render thread whenever a frame finds the context without shader support;
    // only the backdrop is drawn then.
    std::atomic<bool> shadersUnavailable{false};

    juce::OpenGLContext glContext;

  private:
    struct ViewSize
    {
        int width = 0;
        int height = 0;
    };

    void uploadBackdrop();
    void drawBackdrop(float renderingScale);
    void ensureShaderProgram();
    void drawHead();
    void releaseGpuObjects();

    const ShaderSupportCheck contextRunsShaders;
    const float viewScale = 5.0f;
    std::atomic<ViewSize> viewSize{ViewSize{}};

    // Render thread only (and the closing callback, which runs while no frame is drawn).
    bool backgroundNeedsUpload = true;
    const juce::Image backgroundImage;
    int viewportWidth = 0;
    int viewportHeight = 0;
    juce::OpenGLTexture backgroundTexture;
    std::unique_ptr<juce::OpenGLShaderProgram> shaderProgram;
    std::unique_ptr<HeadMeshBuffers> meshBuffers;
    std::unique_ptr<HeadShaderAttributes> shaderAttributes;
    std::unique_ptr<HeadShaderUniforms> shaderUniforms;
    juce::String pendingVertexShader;
    juce::String pendingFragmentShader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OpenGLDemo)
};
} // namespace OpenGLDemoClasses
