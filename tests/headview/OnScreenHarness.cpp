#include "OnScreenHarness.h"

#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <cstdint>
#include <thread>

namespace headview
{
using namespace juce::gl;

void onMessageThread(std::function<void()> function)
{
    juce::MessageManager::getInstance()->callFunctionOnMessageThread(
        [](void* f) -> void*
        {
            (*static_cast<std::function<void()>*>(f))();
            return nullptr;
        },
        &function);
}

CapturingHeadView::~CapturingHeadView()
{
    glContext.detach();
}

void CapturingHeadView::renderOpenGL()
{
    display = glXGetCurrentDisplay();
    const float yaw = headYaw.load(), pitch = headPitch.load(), roll = headRoll.load();
    OpenGLDemo::renderOpenGL();

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    std::vector<juce::uint8> rgba(static_cast<size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());

    // GL rows run bottom to top.
    juce::Image frame(juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = &rgba[static_cast<size_t>(((height - 1 - y) * width + x) * 4)];
            frame.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], p[3]));
        }

    {
        const std::lock_guard lock(mutex);
        lastFrame = {frame, yaw, pitch, roll};
        ++frames;
    }
    frameDrawn.notify_all();
}

int CapturingHeadView::framesDrawn() const
{
    const std::lock_guard lock(mutex);
    return frames;
}

juce::Image CapturingHeadView::waitForFrameAfter(int frameCount, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    if (!frameDrawn.wait_for(lock, timeout, [&] { return frames > frameCount; }))
        return {};
    return lastFrame.image;
}

juce::Image CapturingHeadView::waitForFrameWithAngles(float yaw, float pitch, float roll,
                                                      std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    const auto drawnWithThem = [&]
    {
        return lastFrame.image.isValid() && lastFrame.yaw == yaw && lastFrame.pitch == pitch &&
               lastFrame.roll == roll;
    };
    if (!frameDrawn.wait_for(lock, timeout, drawnWithThem))
        return {};
    return lastFrame.image;
}

HeadViewWindow::HeadViewWindow(OpenGLDemoClasses::OpenGLDemo::ShaderSupportCheck shaderCheck)
{
    onMessageThread(
        [&]
        {
            content = std::make_unique<juce::Component>("head view window");
            headView = shaderCheck ? std::make_unique<CapturingHeadView>(std::move(shaderCheck))
                                   : std::make_unique<CapturingHeadView>();
            content->addAndMakeVisible(*headView);
            headView->setBounds(0, 0, viewSize, viewSize);
            content->setBounds(100, 100, viewSize, viewSize);
            content->addToDesktop(0);
            content->setVisible(true);
        });
}

HeadViewWindow::~HeadViewWindow()
{
    onMessageThread(
        [&]
        {
            headView.reset();
            content.reset();
        });
}

juce::Image HeadViewWindow::firstFrame()
{
    return headView->waitForFrameAfter(0);
}

juce::Image HeadViewWindow::frameAt(float yaw, float pitch, float roll)
{
    onMessageThread(
        [&]
        {
            headView->headYaw = yaw - 0.5f;
            headView->headPitch = pitch - 0.5f;
            headView->headRoll = roll - 0.5f;
            headView->glContext.triggerRepaint();
        });
    return headView->waitForFrameWithAngles(yaw - 0.5f, pitch - 0.5f, roll - 0.5f);
}

juce::Image HeadViewWindow::repaintedFrame()
{
    int before = 0;
    onMessageThread(
        [&]
        {
            before = headView->framesDrawn();
            headView->glContext.triggerRepaint();
        });
    return headView->waitForFrameAfter(before);
}

void HeadViewWindow::handlePendingWindowSystemEvents()
{
    auto* display = static_cast<Display*>(headView->xDisplay());
    ASSERT_NE(display, nullptr) << "no frame drawn yet";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;)
    {
        // Checked where JUCE reads the connection, between two of its reads.
        bool handled = false;
        onMessageThread(
            [&]
            {
                pollfd socket{XConnectionNumber(display), POLLIN, 0};
                const bool unread = poll(&socket, 1, 0) > 0;
                const bool waiting = XEventsQueued(display, QueuedAlready) > 0;
                handled = !unread && !waiting;
                if (waiting && !unread)
                {
                    const auto window = static_cast<::Window>(
                        reinterpret_cast<std::uintptr_t>(content->getPeer()->getNativeHandle()));
                    XEvent nudge{};
                    nudge.xclient.type = ClientMessage;
                    nudge.xclient.window = window;
                    nudge.xclient.message_type = XA_STRING;
                    nudge.xclient.format = 32;
                    XSendEvent(display, window, False, NoEventMask, &nudge);
                    XFlush(display);
                }
            });
        if (handled)
            return;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "JUCE left X events unhandled";
        std::this_thread::sleep_for(5ms);
    }
}

void HeadViewWindow::replacePeer()
{
    onMessageThread(
        [&]
        {
            content->removeFromDesktop();
            content->addToDesktop(0);
        });
}
} // namespace headview
