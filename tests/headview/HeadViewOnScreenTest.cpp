// The head view in a real OpenGL context on a virtual display with Mesa's software renderer:
// each frame is read back from the GL surface and compared with the backdrop picture and with
// the model's vertices projected through the view's own matrices.
#include "FrameAnalysis.h"
#include "OnScreenHarness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace headview;
using OpenGLDemoClasses::OpenGLDemo;

namespace
{
struct Angles
{
    const char* name;
    float yaw, pitch, roll; // parameter values, 0..1
};

void saveFrame(const juce::Image& frame, const juce::String& name)
{
    const auto file = juce::File(ORVELLA_TEST_OUTPUT_DIR).getChildFile("head-view-" + name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(frame, out);
}

// The frame shows the backdrop everywhere but under the head's points, and the points are
// where the model's vertices project for the angles.
void expectBackdropAndHead(const juce::Image& frame, float yaw, float pitch, float roll)
{
    ASSERT_TRUE(frame.isValid()) << "no frame drawn";
    ASSERT_EQ(frame.getWidth(), HeadViewWindow::viewSize);
    ASSERT_EQ(frame.getHeight(), HeadViewWindow::viewSize);
    const auto drawn = drawnPoints(frame);
    const auto predicted = predictedPoints(yaw, pitch, roll);
    EXPECT_GT(backdropShare(frame), 0.99);
    EXPECT_GT(drawn.size(), 500);
    // Vertices exactly on the far plane (the model's middle plane at a quarter turn) may fall
    // either side of it; within a pixel everything else agrees.
    EXPECT_GT(predicted.shareNear(drawn, 1), 0.97) << "model points missing from the frame";
    EXPECT_GT(drawn.shareNear(predicted, 1), 0.97) << "points where the model has none";
    EXPECT_LT(drawn.centroid().getDistanceFrom(predicted.centroid()), 1.0f)
        << "drawn around " << drawn.centroid().toString() << ", the model around "
        << predicted.centroid().toString();
}

class OnScreen : public testing::Test
{
  protected:
    static void SetUpTestSuite() { window = std::make_unique<HeadViewWindow>(); }
    static void TearDownTestSuite() { window.reset(); }

    static std::unique_ptr<HeadViewWindow> window;
};

std::unique_ptr<HeadViewWindow> OnScreen::window;
} // namespace

TEST_F(OnScreen, DrawsTheBackdropAndTheModelWhereTheMatricesPutIt)
{
    const Angles cases[] = {{"centre", 0.5f, 0.5f, 0.5f},      {"yaw-0.75", 0.75f, 0.5f, 0.5f},
                            {"pitch-0.75", 0.5f, 0.75f, 0.5f}, {"roll-0.75", 0.5f, 0.5f, 0.75f},
                            {"yaw-0", 0.0f, 0.5f, 0.5f},       {"mixed", 0.3f, 0.62f, 0.41f}};
    ASSERT_TRUE(window->firstFrame().isValid());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto frame = window->frameAt(c.yaw, c.pitch, c.roll);
        expectBackdropAndHead(frame, c.yaw, c.pitch, c.roll);
        EXPECT_FALSE(window->view().shadersUnavailable.load());
        saveFrame(frame, c.name);
    }
}

TEST_F(OnScreen, TurnsEachWayAndNotItsMirrorImage)
{
    // The head is symmetric, so a quarter turn one way is the mirror image of a quarter turn
    // the other way: the frame must match its own angles and not the opposite ones.
    const Angles cases[] = {
        {"yaw", 0.75f, 0.5f, 0.5f}, {"pitch", 0.5f, 0.75f, 0.5f}, {"roll", 0.5f, 0.5f, 0.75f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const bool opposite : {false, true})
        {
            const auto turn = [&](float v) { return opposite ? 1.0f - v : v; };
            const auto drawn = drawnPoints(window->frameAt(turn(c.yaw), turn(c.pitch), turn(c.roll)));
            const auto mirrored =
                predictedPoints(turn(1.0f - c.yaw), turn(1.0f - c.pitch), turn(1.0f - c.roll));
            EXPECT_GT(drawn.shareNear(predictedPoints(turn(c.yaw), turn(c.pitch), turn(c.roll)), 1), 0.97);
            EXPECT_LT(drawn.shareNear(mirrored, 1), 0.8) << (opposite ? "opposite turn" : "turn");
        }
    }
}

TEST_F(OnScreen, YawZeroAndOneDrawTheSamePicture)
{
    const auto zero = window->frameAt(0.0f, 0.4f, 0.55f);
    const auto one = window->frameAt(1.0f, 0.4f, 0.55f);
    ASSERT_TRUE(zero.isValid() && one.isValid());
    EXPECT_GT(sameShare(zero, one), 0.999);
    // Not a picture that ignores the angles.
    EXPECT_LT(sameShare(zero, window->frameAt(0.5f, 0.4f, 0.55f)), 0.99);
}

TEST(HeadViewFrames, OneWhenShownOnePerRequestAndNoneWhileIdle)
{
    HeadViewWindow window;
    ASSERT_TRUE(window.firstFrame().isValid());
    // The view asks for its first frame itself. When X maps the new GL window after the
    // context is up, its expose event asks for one more (JUCE redraws exposed GL windows),
    // once JUCE handles it: that can wait for the next X event, so it is made to come.
    window.handlePendingWindowSystemEvents();
    std::this_thread::sleep_for(300ms);
    const int shown = window.view().framesDrawn();
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 2) << "frames after the view came up";

    for (int request = 1; request <= 5; ++request)
    {
        ASSERT_TRUE(window.repaintedFrame().isValid()) << "request " << request;
        std::this_thread::sleep_for(40ms);
        EXPECT_EQ(window.view().framesDrawn(), shown + request);
    }

    std::this_thread::sleep_for(1s);
    EXPECT_EQ(window.view().framesDrawn(), shown + 5) << "frames while idle";
}

TEST(HeadViewWithoutShaders, ShowsOnlyTheBackdropAndSaysSo)
{
    HeadViewWindow window([](const juce::OpenGLContext&) { return false; });
    for (const auto& frame : {window.firstFrame(), window.frameAt(0.75f, 0.6f, 0.5f)})
    {
        ASSERT_TRUE(frame.isValid());
        EXPECT_TRUE(window.view().shadersUnavailable.load());
        EXPECT_EQ(drawnPoints(frame).size(), 0);
        EXPECT_GT(backdropShare(frame), 0.999);
    }
}

TEST(HeadViewContext, ShowsTheBackdropAndTheHeadAgainWhenItsContextIsCreatedAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(HeadViewWindow&)> closeAndReopen;
    };
    const Case cases[] = {
        {"view hidden and shown",
         [](HeadViewWindow& w)
         {
             onMessageThread([&] { w.view().setVisible(false); });
             onMessageThread([&] { w.view().setVisible(true); });
         }},
        {"context detached and attached",
         [](HeadViewWindow& w)
         {
             onMessageThread([&] { w.view().glContext.detach(); });
             onMessageThread([&] { w.view().glContext.attachTo(w.view()); });
         }},
        {"window given a new peer", [](HeadViewWindow& w) { w.replacePeer(); }},
    };

    HeadViewWindow window;
    ASSERT_TRUE(window.firstFrame().isValid());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const int before = window.view().framesDrawn();
        c.closeAndReopen(window);
        expectBackdropAndHead(window.view().waitForFrameAfter(before), 0.5f, 0.5f, 0.5f);
        expectBackdropAndHead(window.frameAt(0.75f, 0.5f, 0.5f), 0.75f, 0.5f, 0.5f);
        window.frameAt(0.5f, 0.5f, 0.5f);
    }
}

TEST(HeadViewTeardown, DestroyingAViewWhileItDrawsLeavesTheRenderThreadServingOthers)
{
    // One render thread serves every context; a view destroyed in the middle of a frame must
    // neither touch freed memory (run this under AddressSanitizer) nor stall that thread.
    HeadViewWindow witness;
    ASSERT_TRUE(witness.firstFrame().isValid());

    struct Doomed
    {
        std::unique_ptr<juce::Component> window;
        std::unique_ptr<OpenGLDemo> view;
    };
    const auto show = []
    {
        Doomed d;
        onMessageThread(
            [&]
            {
                d.window = std::make_unique<juce::Component>("doomed");
                d.view = std::make_unique<OpenGLDemo>();
                d.window->addAndMakeVisible(*d.view);
                d.view->setBounds(0, 0, HeadViewWindow::viewSize, HeadViewWindow::viewSize);
                d.window->setBounds(400, 100, HeadViewWindow::viewSize, HeadViewWindow::viewSize);
                d.window->addToDesktop(0);
                d.window->setVisible(true);
            });
        return d;
    };
    const auto destroy = [](Doomed& d)
    {
        onMessageThread(
            [&]
            {
                d.view.reset();
                d.window.reset();
            });
    };

    // The first frame creates the context, compiles the program and parses and uploads the
    // model (a few hundred milliseconds here); the delays land in each of its stages.
    for (const auto delay : {0ms, 5ms, 20ms, 50ms, 100ms, 200ms})
    {
        auto doomed = show();
        std::this_thread::sleep_for(delay);
        destroy(doomed);
    }

    // Later frames are short: the view goes in the same message as the request, just after
    // it, or a few milliseconds into the frame.
    struct Request
    {
        bool destroyInTheSameMessage;
        std::chrono::milliseconds delay;
    };
    for (const auto request : {Request{true, 0ms}, Request{false, 0ms}, Request{false, 3ms}})
    {
        auto doomed = show();
        std::this_thread::sleep_for(400ms);
        onMessageThread(
            [&]
            {
                doomed.view->headYaw = 0.2f;
                doomed.view->glContext.triggerRepaint();
                if (request.destroyInTheSameMessage)
                    doomed.view.reset();
            });
        std::this_thread::sleep_for(request.delay);
        destroy(doomed);
    }

    expectBackdropAndHead(witness.frameAt(0.6f, 0.45f, 0.5f), 0.6f, 0.45f, 0.5f);
}
