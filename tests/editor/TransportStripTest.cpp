// The Standalone player's transport strip, without a player or an audio device: its controls
// driven as a user drives them (clicks through JUCE's own button code, mouse gestures on the
// position bar, keys), what reaches its listener recorded, and its drawing checked in pixels.
#include "TransportStrip.h"
#include "PaintTestSupport.h"
#include "TransportPalette.h"

#include <chrono>
#include <thread>
#include <variant>
#include <vector>

namespace juce
{
// JUCE's own step of its message loop (juce_linux_Messaging.cpp): button clicks arrive through it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

using namespace paint_test;

namespace
{
void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Everything the strip asks of its owner, in order, as text: "seek 1000", "loop on".
class Recorder : public TransportStrip::Listener
{
  public:
    void openRequested() override { requests.push_back("open"); }
    void playPauseRequested() override { requests.push_back("play/pause"); }
    void backToStartRequested() override { requests.push_back("to start"); }
    void seekRequested(juce::int64 fileSample) override
    {
        requests.push_back("seek " + std::to_string(fileSample));
    }
    void loopingChanged(bool shouldLoop) override { requests.push_back(shouldLoop ? "loop on" : "loop off"); }
    void sourceChanged(TransportStrip::Source source) override
    {
        requests.push_back(source == TransportStrip::Source::file ? "source file" : "source live");
    }
    void exportRequested() override { requests.push_back("export"); }
    void exportCancelRequested() override { requests.push_back("cancel export"); }

    std::vector<std::string> take() { return std::exchange(requests, {}); }

  private:
    std::vector<std::string> requests;
};

using Requests = std::vector<std::string>;

constexpr double rate = 48000.0;
constexpr juce::int64 length = 480000; // 10 s

struct Strip
{
    Strip() { strip.showFile("scene.amb.wav", length, rate); }

    template<typename Type = juce::Component>
    Type& child(const char* id)
    {
        auto* typed = dynamic_cast<Type*>(strip.findChildWithID(id));
        if (typed == nullptr)
            throw std::runtime_error(std::string("no child ") + id);
        return *typed;
    }
    juce::Button& button(const char* id) { return child<juce::Button>(id); }
    PositionBar& bar() { return child<PositionBar>("position"); }

    void click(const char* id)
    {
        button(id).triggerClick();
        dispatchPending();
    }

    Recorder recorder;
    TransportStrip strip{recorder};
};

juce::MouseEvent mouseEvent(juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                            juce::ModifierKeys mods, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            now, downAt, now, 1, dragged);
}

// A left-button press at the first x, moved through the others, released at the last; x in
// the bar's own coordinates, at its vertical centre.
void gesture(PositionBar& bar, const std::vector<float>& xs)
{
    const float y = static_cast<float>(bar.getHeight()) * 0.5f;
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> down{xs.front(), y};
    bar.mouseDown(mouseEvent(bar, down, down, left, false));
    for (size_t i = 1; i < xs.size(); ++i)
        bar.mouseDrag(mouseEvent(bar, {xs[i], y}, down, left, true));
    bar.mouseUp(mouseEvent(bar, {xs.back(), y}, down, {}, xs.size() > 1));
}

// The x of a fraction of the bar's track, in the bar's coordinates.
float trackX(PositionBar& bar, double fraction)
{
    const auto track = bar.getTrackArea();
    return track.getX() + track.getWidth() * static_cast<float>(fraction);
}

juce::Image paintStrip(TransportStrip& strip)
{
    return paintComponent(strip);
}

// How many pixels of `area` are within `tolerance` of `colour` on every channel.
int pixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (near(image.getPixelAt(x, y), colour, tolerance))
                ++count;
    return count;
}

juce::Rectangle<int> boundsOf(juce::Component& child)
{
    return child.getBoundsInParent();
}
} // namespace

TEST(TransportStripFormat, TimesAreHoursMinutesAndWholeSeconds)
{
    const std::pair<double, const char*> cases[] = {
        {0.0, "0:00:00"},    {0.999, "0:00:00"},
        {59.999, "0:00:59"}, {61.0, "0:01:01"},
        {3599.5, "0:59:59"}, {3723.5, "1:02:03"},
        {7200.0, "2:00:00"}, {36000.0 + 61.0, "10:01:01"},
        {-3.0, "0:00:00"},   {std::numeric_limits<double>::quiet_NaN(), "0:00:00"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(TransportStrip::formatTime(seconds), expected) << seconds;
}

TEST(TransportStripFormat, RatesInKilohertzWithoutTrailingZeros)
{
    const std::pair<double, const char*> cases[] = {
        {44100.0, "44.1 kHz"},   {48000.0, "48 kHz"}, {22050.0, "22.05 kHz"},
        {11025.0, "11.025 kHz"}, {96000.0, "96 kHz"}, {88200.0, "88.2 kHz"},
    };
    for (const auto& [hertz, expected] : cases)
        EXPECT_EQ(TransportStrip::formatRate(hertz), expected) << hertz;
    EXPECT_EQ(TransportStrip::resamplingNote(48000.0, 44100.0), "48 kHz file, resampled to 44.1 kHz");
}

TEST(TransportStripTexts, TimesFollowThePositionAndTheFileLength)
{
    Strip s;
    EXPECT_EQ(s.strip.getTotalText(), "0:00:10");
    EXPECT_EQ(s.strip.getElapsedText(), "0:00:00");
    s.strip.showPosition(static_cast<juce::int64>(7.5 * rate));
    EXPECT_EQ(s.strip.getElapsedText(), "0:00:07");

    // A two-hour file at 96 kHz: more samples than 32 bits count.
    s.strip.showFile("long.wav", static_cast<juce::int64>(2 * 3600 + 5) * 96000, 96000.0);
    s.strip.showPosition(static_cast<juce::int64>(3600 + 62) * 96000);
    EXPECT_EQ(s.strip.getTotalText(), "2:00:05");
    EXPECT_EQ(s.strip.getElapsedText(), "1:01:02");
    EXPECT_EQ(s.strip.getDetailsText(), juce::String::fromUTF8("WAV \xc2\xb7 96 kHz \xc2\xb7 4 channels"));

    s.strip.showNoFile();
    EXPECT_EQ(s.strip.getTotalText(), "0:00:00");
    EXPECT_EQ(s.strip.getElapsedText(), "0:00:00");
}

TEST(TransportStripControls, EachControlAsksItsOwnRequest)
{
    Strip s;
    s.click("open");
    s.click("playPause");
    s.click("toStart");
    s.click("loop");
    s.click("loop");
    s.click("export");
    EXPECT_EQ(s.recorder.take(),
              (Requests{"open", "play/pause", "to start", "loop on", "loop off", "export"}));

    // The source is a choice of two: clicking the side already chosen asks nothing.
    s.click("sourceLive");
    s.click("sourceLive");
    s.click("sourceFile");
    s.click("sourceFile");
    EXPECT_EQ(s.recorder.take(), (Requests{"source live", "source file"}));

    s.strip.showExportProgress(0.25);
    EXPECT_FALSE(s.button("export").isVisible());
    ASSERT_TRUE(s.button("cancelExport").isVisible());
    s.click("cancelExport");
    EXPECT_EQ(s.recorder.take(), (Requests{"cancel export"}));
    s.strip.showExportIdle();
    EXPECT_TRUE(s.button("export").isVisible());
    EXPECT_FALSE(s.button("cancelExport").isVisible());
}

TEST(TransportStripControls, WhatCanBeUsedFollowsTheFileTheSourceAndTheExport)
{
    Strip s;
    const char* transport[] = {"toStart", "playPause", "loop", "position"};
    const auto enabled = [&s](const char* id) { return s.child(id).isEnabled(); };

    for (const char* id : transport)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_TRUE(enabled("export"));

    // Live input plays no file: its transport rests, but the file can still be exported.
    s.strip.showSource(TransportStrip::Source::liveInput);
    EXPECT_TRUE(s.button("sourceLive").getToggleState());
    EXPECT_FALSE(s.button("sourceFile").getToggleState());
    for (const char* id : transport)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled("export"));
    s.strip.showSource(TransportStrip::Source::file);

    // One export at a time.
    s.strip.showExportProgress(0.0);
    EXPECT_FALSE(enabled("export"));
    s.strip.showExportIdle();

    s.strip.showNoFile();
    for (const char* id : transport)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled("export"));
    EXPECT_TRUE(enabled("open"));
    EXPECT_TRUE(enabled("sourceLive"));
    // showSource tells, it does not ask.
    EXPECT_EQ(s.recorder.take(), Requests{});
}

TEST(TransportStripControls, NoControlTakesTheKeyboardFocusFromTheSpaceBar)
{
    Strip s;
    for (auto* child : s.strip.getChildren())
        EXPECT_FALSE(child->getWantsKeyboardFocus()) << child->getComponentID();
}

TEST(TransportStripPositionBar, AClickSeeksToTheSameShareOfTheFile)
{
    const std::pair<double, juce::int64> cases[] = {
        {0.0, 0}, {0.25, length / 4}, {0.5, length / 2}, {1.0, length}, {-0.2, 0}, {1.3, length},
    };
    for (const auto& [fraction, expected] : cases)
    {
        Strip s;
        auto& bar = s.bar();
        s.strip.showPosition(length / 8);
        gesture(bar, {trackX(bar, fraction)});
        // A click on the track: within a pixel's worth of samples.
        const auto pixel =
            static_cast<juce::int64>(static_cast<float>(length) / bar.getTrackArea().getWidth());
        const auto requests = s.recorder.take();
        ASSERT_EQ(requests.size(), 1u) << fraction;
        const auto asked = std::stoll(requests[0].substr(5));
        EXPECT_NEAR(static_cast<double>(asked), static_cast<double>(expected), static_cast<double>(pixel))
            << fraction;
        EXPECT_EQ(bar.getShownPosition(), asked);
    }
}

TEST(TransportStripPositionBar, ADragSeeksAsItMovesAndHoldsOffStalePositions)
{
    Strip s;
    auto& bar = s.bar();
    const float y = static_cast<float>(bar.getHeight()) * 0.5f;
    const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    const juce::Point<float> down{trackX(bar, 0.1), y};

    bar.mouseDown(mouseEvent(bar, down, down, left, false));
    bar.mouseDrag(mouseEvent(bar, {trackX(bar, 0.4), y}, down, left, true));
    // The player still reports where it was: the thumb stays under the mouse.
    s.strip.showPosition(length / 10);
    EXPECT_EQ(bar.getShownPosition(), bar.sampleAt(trackX(bar, 0.4)));
    EXPECT_EQ(s.strip.getElapsedText(), TransportStrip::formatTime(bar.sampleAt(trackX(bar, 0.4)) / rate));
    // Moves within the same sample ask nothing more.
    bar.mouseDrag(mouseEvent(bar, {trackX(bar, 0.4), y}, down, left, true));
    bar.mouseDrag(mouseEvent(bar, {trackX(bar, 0.6), y}, down, left, true));
    bar.mouseUp(mouseEvent(bar, {trackX(bar, 0.6), y}, down, {}, true));

    const Requests expected{"seek " + std::to_string(bar.sampleAt(trackX(bar, 0.1))),
                            "seek " + std::to_string(bar.sampleAt(trackX(bar, 0.4))),
                            "seek " + std::to_string(bar.sampleAt(trackX(bar, 0.6)))};
    EXPECT_EQ(s.recorder.take(), expected);

    // Right after the release the player may not have moved yet; a moment later it has.
    s.strip.showPosition(length / 10);
    EXPECT_EQ(bar.getShownPosition(), bar.sampleAt(trackX(bar, 0.6)));
    std::this_thread::sleep_for(std::chrono::milliseconds(PositionBar::holdAfterSeekMs + 50));
    s.strip.showPosition(length / 10);
    EXPECT_EQ(bar.getShownPosition(), length / 10);
}

TEST(TransportStripPositionBar, DeafWithoutAFileOrWithLiveInput)
{
    Strip s;
    s.strip.showSource(TransportStrip::Source::liveInput);
    gesture(s.bar(), {trackX(s.bar(), 0.5)});
    s.strip.showSource(TransportStrip::Source::file);
    s.strip.showNoFile();
    gesture(s.bar(), {trackX(s.bar(), 0.5)});
    EXPECT_EQ(s.recorder.take(), Requests{});
}

TEST(TransportStripKeys, KeysAskWhatTheirButtonsAsk)
{
    struct Case
    {
        const char* description;
        juce::KeyPress key;
        juce::int64 position;
        Requests expected;
    };
    const juce::int64 step = static_cast<juce::int64>(TransportStrip::arrowKeyStepSeconds * rate);
    const auto seek = [](juce::int64 sample) { return "seek " + std::to_string(sample); };
    const Case cases[] = {
        {"space", juce::KeyPress(juce::KeyPress::spaceKey), 0, {"play/pause"}},
        {"home", juce::KeyPress(juce::KeyPress::homeKey), 1000, {"to start"}},
        {"right", juce::KeyPress(juce::KeyPress::rightKey), 1000, {seek(1000 + step)}},
        {"left", juce::KeyPress(juce::KeyPress::leftKey), step + 1000, {seek(1000)}},
        {"left near the start", juce::KeyPress(juce::KeyPress::leftKey), step / 2, {seek(0)}},
        {"right near the end", juce::KeyPress(juce::KeyPress::rightKey), length - step / 2, {seek(length)}},
        {"l", juce::KeyPress('l', {}, 'l'), 0, {"loop on"}},
        {"ctrl o", juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0), 0, {"open"}},
    };
    for (const auto& c : cases)
    {
        Strip s;
        s.strip.showPosition(c.position);
        EXPECT_TRUE(s.strip.keyPressed(c.key)) << c.description;
        EXPECT_EQ(s.recorder.take(), c.expected) << c.description;
    }

    // L twice: on, then off again, and the button shows it.
    Strip s;
    s.strip.keyPressed(juce::KeyPress('l', {}, 'l'));
    EXPECT_TRUE(s.button("loop").getToggleState());
    s.strip.keyPressed(juce::KeyPress('L', juce::ModifierKeys::shiftModifier, 'L'));
    EXPECT_FALSE(s.button("loop").getToggleState());
    EXPECT_EQ(s.recorder.take(), (Requests{"loop on", "loop off"}));

    // Keys of other meanings pass on to the window.
    EXPECT_FALSE(s.strip.keyPressed(juce::KeyPress('q', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FALSE(s.strip.keyPressed(juce::KeyPress('x', {}, 'x')));
}

// Keys come faster than the owner's reports of where the player went (held keys repeat every
// 40 ms or so; a busy message thread hands over several at once): each step starts from the
// last one asked, and a report from before them does not undo them.
TEST(TransportStripKeys, ArrowsStepFromTheLastAskedPositionHoweverLateTheReportsCome)
{
    Strip s;
    const juce::int64 step = static_cast<juce::int64>(TransportStrip::arrowKeyStepSeconds * rate);
    const auto seek = [](juce::int64 sample) { return "seek " + std::to_string(sample); };
    const juce::KeyPress right(juce::KeyPress::rightKey), left(juce::KeyPress::leftKey),
        home(juce::KeyPress::homeKey);

    s.strip.keyPressed(right);
    s.strip.keyPressed(right);
    // The player's report from before the keys.
    s.strip.showPosition(0);
    s.strip.keyPressed(left);
    EXPECT_EQ(s.recorder.take(), (Requests{seek(step), seek(2 * step), seek(step)}));
    EXPECT_EQ(s.bar().getShownPosition(), step);

    // Home, then at once an arrow: from the start, not from where it was.
    s.strip.keyPressed(home);
    s.strip.showPosition(step);
    s.strip.keyPressed(right);
    EXPECT_EQ(s.recorder.take(), (Requests{"to start", seek(step)}));

    // The back-to-start button as its key.
    s.strip.keyPressed(right);
    s.click("toStart");
    s.strip.keyPressed(right);
    EXPECT_EQ(s.recorder.take(), (Requests{seek(2 * step), "to start", seek(step)}));

    // Once the seek has had its moment, the player's reports show again.
    std::this_thread::sleep_for(std::chrono::milliseconds(PositionBar::holdAfterSeekMs + 50));
    s.strip.showPosition(step / 2);
    EXPECT_EQ(s.bar().getShownPosition(), step / 2);
    EXPECT_EQ(s.strip.getElapsedText(), "0:00:02");
}

TEST(TransportStripKeys, TransportKeysAskNothingWhenThereIsNothingToPlay)
{
    Strip s;
    s.strip.showSource(TransportStrip::Source::liveInput);
    for (const auto& key : {juce::KeyPress(juce::KeyPress::spaceKey), juce::KeyPress(juce::KeyPress::homeKey),
                            juce::KeyPress(juce::KeyPress::rightKey), juce::KeyPress('l', {}, 'l')})
        EXPECT_TRUE(s.strip.keyPressed(key));
    s.strip.showSource(TransportStrip::Source::file);
    s.strip.showNoFile();
    s.strip.keyPressed(juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_EQ(s.recorder.take(), Requests{});
    // Opening a file needs none.
    s.strip.keyPressed(juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(s.recorder.take(), Requests{"open"});
}

TEST(TransportStripPainting, IsOpaqueAndAsWideAsTheWindow)
{
    Strip s;
    EXPECT_EQ(s.strip.getWidth(), 520);
    const auto image = paintStrip(s.strip);
    EXPECT_TRUE(drawnExactlyWhere(image, [](int, int) { return true; }));
    for (int x : {0, 519})
        EXPECT_EQ(image.getPixelAt(x, 0), TransportPalette::frame) << x;
}

TEST(TransportStripPainting, TheBarIsFilledUpToThePosition)
{
    for (const double fraction : {0.25, 0.7})
    {
        Strip s;
        s.strip.showPosition(static_cast<juce::int64>(fraction * static_cast<double>(length)));
        const auto image = paintStrip(s.strip);
        auto& bar = s.bar();
        const auto origin = bar.getPosition();
        const int y = origin.y + bar.getHeight() / 2;
        const int thumb = origin.x + juce::roundToInt(bar.xOf(bar.getShownPosition()));
        const int clear = static_cast<int>(PositionBar::thumbRadius) + 3;
        // Cyan before the thumb (the fill darkens towards the start), the empty well after it.
        const auto before = image.getPixelAt(thumb - clear, y);
        EXPECT_GT(before.getBlue(), 150) << fraction << ": " << describe(before);
        EXPECT_GT(before.getBlue(), before.getRed() + 60) << fraction << ": " << describe(before);
        EXPECT_TRUE(near(image.getPixelAt(thumb + clear, y), TransportPalette::well, 2)) << fraction;
        // The thumb itself is the light disc.
        EXPECT_TRUE(near(image.getPixelAt(thumb, y - 4), TransportPalette::text, 40)) << fraction;
    }
}

TEST(TransportStripPainting, PlayShowsATriangleAndPauseTwoBars)
{
    Strip s;
    auto& play = s.button("playPause");
    const auto centre = boundsOf(play).getCentre();
    // The triangle covers the disc's centre; the bars leave a gap of the disc's cyan there.
    const auto playing = [&](bool on)
    {
        s.strip.showPlaying(on);
        return paintStrip(s.strip);
    };
    const auto triangle = playing(false).getPixelAt(centre.x, centre.y);
    const auto bars = playing(true);
    EXPECT_TRUE(near(triangle, TransportPalette::frame, 8)) << describe(triangle);
    EXPECT_GT(bars.getPixelAt(centre.x, centre.y).getBlue(), 150)
        << describe(bars.getPixelAt(centre.x, centre.y));
    // Each bar is dark a few pixels either side of the centre.
    const int offset = juce::roundToInt(play.getHeight() * 0.36f * 0.3f);
    for (int dx : {-offset, offset})
        EXPECT_TRUE(near(bars.getPixelAt(centre.x + dx, centre.y), TransportPalette::frame, 8)) << dx;
}

TEST(TransportStripPainting, LoopLightsInCyanOnlyWhenOn)
{
    Strip s;
    const auto area = boundsOf(s.button("loop"));
    EXPECT_EQ(pixelsNear(paintStrip(s.strip), area, TransportPalette::accent, 30), 0);
    s.strip.showLooping(true);
    EXPECT_GT(pixelsNear(paintStrip(s.strip), area, TransportPalette::accent, 30), 20);
}

TEST(TransportStripPainting, MessagesTakeTheColourOfTheirKind)
{
    Strip s;
    const juce::Rectangle<int> messageRow{20, 78, 330, 24};
    struct Case
    {
        TransportStrip::MessageKind kind;
        juce::Colour colour;
    };
    const Case cases[] = {{TransportStrip::MessageKind::error, TransportPalette::error},
                          {TransportStrip::MessageKind::success, TransportPalette::accent},
                          {TransportStrip::MessageKind::note, TransportPalette::dimText}};
    for (const auto& c : cases)
    {
        s.strip.showMessage("a.wav has 3 channels; Orvella plays 4-channel B-format files", c.kind);
        const auto image = paintStrip(s.strip);
        for (const auto& other : cases)
        {
            const int count = pixelsNear(image, messageRow, other.colour, 12);
            if (other.colour == c.colour)
            {
                EXPECT_GT(count, 30) << describe(c.colour);
            }
            else if (other.kind != TransportStrip::MessageKind::note)
            {
                EXPECT_EQ(count, 0) << describe(other.colour) << " in a message of " << describe(c.colour);
            }
        }
    }
    s.strip.clearMessage();
    const auto cleared = paintStrip(s.strip);
    for (const auto& c : cases)
        EXPECT_EQ(pixelsNear(cleared, messageRow, c.colour, 12), 0) << describe(c.colour);
}

TEST(TransportStripPainting, ExportProgressFillsItsShare)
{
    Strip s;
    s.strip.showExportProgress(0.5);
    const auto image = paintStrip(s.strip);
    // Where the Export button stood, a bar half filled; the label's text sits in its middle,
    // so the fill is read near its ends.
    const juce::Rectangle<int> bar{300, 80, 134, 20};
    const int y = bar.getY() + 3;
    const auto filled = image.getPixelAt(bar.getX() + 8, y);
    const auto empty = image.getPixelAt(bar.getRight() - 8, y);
    EXPECT_GT(filled.getBlue(), filled.getRed() + 40) << describe(filled);
    EXPECT_TRUE(near(empty, TransportPalette::well, 3)) << describe(empty);

    s.strip.showExportProgress(1.0);
    const auto full = paintStrip(s.strip).getPixelAt(bar.getRight() - 8, y);
    EXPECT_GT(full.getBlue(), full.getRed() + 40) << describe(full);
}

TEST(TransportStripTexts, ALongNameGivesUpItsMiddle)
{
    const juce::Font font(14.0f);
    const juce::String name = "a very long name of a recording made on a summer evening by the sea.amb.wav";
    const juce::String shortName = "scene.amb.wav";
    const float width = 158.0f;
    ASSERT_GT(font.getStringWidthFloat(name), width);

    EXPECT_EQ(TransportStrip::fitName(shortName, font, width), shortName);
    const auto fitted = TransportStrip::fitName(name, font, width);
    EXPECT_LE(font.getStringWidthFloat(fitted), width) << fitted;
    EXPECT_TRUE(fitted.startsWith("a very long")) << fitted;
    EXPECT_TRUE(fitted.endsWith(".amb.wav")) << fitted;
    EXPECT_TRUE(fitted.contains(juce::String::fromUTF8("\xe2\x80\xa6"))) << fitted;
    // No more of the middle goes than it must: one more character would not fit.
    EXPECT_GT(font.getStringWidthFloat(fitted), width - 2.0f * font.getStringWidthFloat("w")) << fitted;
}
