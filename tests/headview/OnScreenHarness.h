#pragma once

#include "OpenGLDemo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace headview
{
using namespace std::chrono_literals;

// Runs the function on the message thread and waits for it.
void onMessageThread(std::function<void()> function);

// A head view that keeps a copy of every frame it draws, read back from the GL surface just
// before the frame is shown.
class CapturingHeadView : public OpenGLDemoClasses::OpenGLDemo
{
  public:
    using OpenGLDemo::OpenGLDemo;
    // Its own renderOpenGL must not run while it is being destroyed, so it detaches first.
    ~CapturingHeadView() override;

    void renderOpenGL() override;

    int framesDrawn() const;

    // The X connection the view's GL context draws through (JUCE's own); null before the
    // first frame.
    void* xDisplay() const { return display.load(); }

    // Waits until more than the given number of frames are drawn and returns the latest;
    // an invalid image if none came in time.
    juce::Image waitForFrameAfter(int frameCount, std::chrono::milliseconds timeout = 10s) const;

    // Waits for a frame drawn with these head angles (a frame the window system asked for
    // may still be under way with the previous ones).
    juce::Image waitForFrameWithAngles(float yaw, float pitch, float roll,
                                       std::chrono::milliseconds timeout = 10s) const;

  private:
    struct Frame
    {
        juce::Image image;
        float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    };

    std::atomic<void*> display{nullptr};
    mutable std::mutex mutex;
    mutable std::condition_variable frameDrawn;
    int frames = 0;
    Frame lastFrame;
};

// A desktop window holding one head view at the editor's size, created, changed and
// destroyed on the message thread while the test thread drives it.
class HeadViewWindow
{
  public:
    static constexpr int viewSize = 250;

    explicit HeadViewWindow(OpenGLDemoClasses::OpenGLDemo::ShaderSupportCheck shaderCheck = {});
    ~HeadViewWindow();

    CapturingHeadView& view() { return *headView; }

    // The frame the view draws on its own once it is on screen.
    juce::Image firstFrame();

    // Sets the angles as the editor does (parameter values 0..1), asks for one frame and
    // returns it.
    juce::Image frameAt(float yaw, float pitch, float roll);

    // Asks for a frame without touching the angles and returns it.
    juce::Image repaintedFrame();

    // Takes the window off the desktop and puts it back, which gives it a new native peer.
    void replacePeer();

    // Returns once JUCE has handled every X event its connection has received so far. JUCE
    // reads the connection only when its socket has something to read; events that an Xlib
    // call waiting for a reply has already taken off the socket (JUCE's own XSync after it
    // maps a GL window, for one) wait in Xlib's queue until something more arrives, which on
    // an idle virtual display can be long after. While events wait there, the window is sent
    // one more, which JUCE ignores, so that JUCE reads the connection again.
    void handlePendingWindowSystemEvents();

    juce::Component& window() { return *content; }

  private:
    std::unique_ptr<juce::Component> content;
    std::unique_ptr<CapturingHeadView> headView;
};
} // namespace headview
