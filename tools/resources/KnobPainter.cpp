/*
 * Draws knob animations as tall images with one square frame per position. A strip function loops
 * over the frames, prepares clipping and origin, and calls a painter that draws at fixed
 * coordinates around a shared centre. Each frame depends only on its number, which an angle
 * function turns into a pointer direction. Within a painter the order of calls is the stacking
 * order, from scale or track up to pointer or dot.
 */
#include "KnobPainter.h"

#include "Drawing.h"
#include "Theme.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const juce::Point<float> centre{35.0f, 35.0f};
juce::PathStrokeType roundStroke(float width)
{
    return juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}
} // namespace

// Divides by one less than the frame count because both ends belong to the sweep: frame 0 is at
// -135 degrees, frame 63 at 0 and frame 126 at +135.
float KnobPainter::sweepAngle(int frame)
{
    return -0.75f * pi + 1.5f * pi * static_cast<float>(frame) / static_cast<float>(sweepFrames - 1);
}

// Divides by the full count, since a frame 180 would repeat frame 0. Frame 45 is at 90 degrees.
float KnobPainter::turnAngle(int frame)
{
    return 2.0f * pi * static_cast<float>(frame) / static_cast<float>(turnFrames);
}

juce::Image KnobPainter::strip(int frames, FramePainter paintFrame)
{
    juce::Image image(juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g(image);
    for (int k = 0; k < frames; ++k)
    {
        // Restores clip and origin after each frame; otherwise the offsets would add up from one
        // frame to the next.
        juce::Graphics::ScopedSaveState state(g);
        // The clip is given in strip coordinates, so it has to be set before the origin moves. It
        // keeps shadows and glows from spilling into the neighbouring frames.
        g.reduceClipRegion(0, frameSize * k, frameSize, frameSize);
        g.setOrigin(0, frameSize * k);
        paintFrame(g, k);
    }
    return image;
}

juce::Image KnobPainter::widthStrip()
{
    return strip(sweepFrames, paintWidthFrame);
}

juce::Image KnobPainter::gainStrip()
{
    return strip(sweepFrames, paintGainFrame);
}

juce::Image KnobPainter::turnStrip()
{
    return strip(turnFrames, paintTurnFrame);
}

// Only the lit arc and the pointer differ between frames. The body covers radius 18 and the track
// runs at 24.5, so the two stay apart and the shadow falls into the gap.
void KnobPainter::paintWidthFrame(juce::Graphics& g, int frame)
{
    constexpr float trackRadius = 24.5f;
    constexpr float bodyRadius = 18.0f;
    const float start = sweepAngle(0);
    const float angle = sweepAngle(frame);

    const auto track = Drawing::arc(centre, trackRadius, start, sweepAngle(sweepFrames - 1));
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.strokePath(track, roundStroke(4.6f));
    g.setColour(juce::Colour(0xff1b1e22));
    g.strokePath(track, roundStroke(3.0f));
    // At frame 0 the arc has no length, and its round caps could still leave a dot, so nothing is
    // lit.
    if (frame > 0)
    {
        const auto lit = Drawing::arc(centre, trackRadius, start, angle);
        Drawing::glow(g, lit, Theme::accent, 3.0f, 5.0f);
        g.setColour(Theme::accent);
        g.strokePath(lit, roundStroke(2.6f));
    }

    const auto body = Drawing::circle(centre, bodyRadius);
    juce::DropShadow(juce::Colours::black.withAlpha(0.75f), 6, {0, 2}).drawForPath(g, body);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff555b64), centre.y - bodyRadius,
                                                     juce::Colour(0xff202327), centre.y + bodyRadius));
    g.fillPath(body);
    // This gradient runs the other way from the one beneath, dark at the top. The uncovered 2.5
    // pixels of the lower disc then read as a raised rim around a slightly hollow face.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff2a2d32), centre.y - bodyRadius,
                                                     juce::Colour(0xff3b4047), centre.y + bodyRadius));
    g.fillPath(Drawing::circle(centre, bodyRadius - 2.5f));
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.10f), centre.x,
                                           centre.y - bodyRadius, juce::Colours::transparentWhite, centre.x,
                                           centre.y + 4.0f, false));
    g.fillPath(Drawing::circle(centre, bodyRadius - 2.5f));

    g.setColour(juce::Colour(0xfff4f6f8));
    juce::Path pointer;
    // Uses the same angle as the end of the lit arc, which keeps the pointer and the light in
    // step.
    pointer.startNewSubPath(Drawing::onCircle(centre, 6.5f, angle));
    pointer.lineTo(Drawing::onCircle(centre, bodyRadius - 4.0f, angle));
    g.strokePath(pointer, roundStroke(2.4f));
}

void KnobPainter::paintGainScale(juce::Graphics& g)
{
    for (int i = 0; i <= 10; ++i)
    {
        // Multiplying before dividing matters with these integers: the middle tick, i = 5, gives
        // 630 / 10 = 63, straight up, and i = 10 gives 126, the end. Dividing first would give 60
        // and 120.
        const float angle = sweepAngle(i * (sweepFrames - 1) / 10);
        g.setColour(Theme::tickColour.withAlpha(0.9f));
        g.drawLine({Drawing::onCircle(centre, 29.0f, angle), Drawing::onCircle(centre, 31.5f, angle)}, 1.2f);
    }
    juce::Path mark;
    // Points downwards, with its tip at radius 29.2. It is filled after the ticks and so lies over
    // the middle one.
    mark.addTriangle(centre.x - 3.2f, 1.5f, centre.x + 3.2f, 1.5f, centre.x, 5.8f);
    g.setColour(Theme::gold);
    g.fillPath(mark);
}

void KnobPainter::paintBrushedFace(juce::Graphics& g, float radius)
{
    // Two broad reflections opposite each other, as on turned metal under one light.
    for (int step = 0; step < 360; ++step)
    {
        const float from = static_cast<float>(step) * pi / 180.0f;
        // Doubling the angle gives two peaks half a turn apart, at 0.55 radians and opposite.
        // Squaring the value below narrows the bright areas.
        const float shade = 0.5f + 0.5f * std::cos(2.0f * (from - 0.55f));
        const auto colour =
            juce::Colour(0xff8d939b).interpolatedWith(juce::Colour(0xfff2f3f5), shade * shade);
        juce::Path wedge;
        // Each wedge is 1.6 degrees wide but they start 1 degree apart, so the overlap hides the
        // seams that smoothed edges would leave between them.
        wedge.addPieSegment(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius, from,
                            from + 1.6f * pi / 180.0f, 0.0f);
        g.setColour(colour);
        g.fillPath(wedge);
    }
    for (float r = 2.0f; r < radius; r += 1.5f)
    {
        g.setColour((static_cast<int>(r * 2.0f) % 3 == 0 ? juce::Colours::white : juce::Colours::black)
                        .withAlpha(0.035f));
        g.strokePath(Drawing::circle(centre, r), juce::PathStrokeType(0.75f));
    }
}

// The body and its reflections are the same in each frame and only the groove moves, so the light
// seems to stay still while the knob turns. The scale sits outside the body, with its ticks
// starting at radius 29 against 23.
void KnobPainter::paintGainFrame(juce::Graphics& g, int frame)
{
    constexpr float bodyRadius = 23.0f;
    constexpr float faceRadius = 20.5f;
    paintGainScale(g);

    const auto body = Drawing::circle(centre, bodyRadius);
    juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 6, {0, 2}).drawForPath(g, body);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xfff7f8f9), centre.y - bodyRadius,
                                                     juce::Colour(0xff5d636b), centre.y + bodyRadius));
    g.fillPath(body);
    paintBrushedFace(g, faceRadius);
    g.setColour(juce::Colours::black.withAlpha(0.25f));
    g.strokePath(Drawing::circle(centre, faceRadius), juce::PathStrokeType(0.8f));

    const float angle = sweepAngle(frame);
    juce::Path groove;
    groove.startNewSubPath(Drawing::onCircle(centre, 9.0f, angle));
    groove.lineTo(Drawing::onCircle(centre, faceRadius - 2.5f, angle));
    g.setColour(juce::Colours::white.withAlpha(0.55f));
    // A wider, light copy set 0.8 pixels lower shows along the lower edge of the dark groove and
    // makes it look cut into the metal.
    g.strokePath(groove, roundStroke(3.6f), juce::AffineTransform::translation(0.0f, 0.8f));
    g.setColour(juce::Colour(0xff24272b));
    g.strokePath(groove, roundStroke(2.6f));
}

void KnobPainter::paintTurnFrame(juce::Graphics& g, int frame)
{
    constexpr float ringRadius = 27.0f;
    constexpr float dashDegrees = 7.5f;
    // 360 / 7.5 gives 48 dashes, so each twelfth one falls on a quarter turn and is drawn longer,
    // thicker and in another colour.
    for (int i = 0; i < static_cast<int>(360.0f / dashDegrees); ++i)
    {
        const float mid = static_cast<float>(i) * dashDegrees * pi / 180.0f;
        const bool quarter = i % 12 == 0;
        g.setColour(quarter ? Theme::textMid : Theme::tickColour.withAlpha(0.75f));
        const float half = (quarter ? 2.2f : 1.3f) * pi / 180.0f;
        g.strokePath(Drawing::arc(centre, ringRadius, mid - half, mid + half),
                     juce::PathStrokeType(quarter ? 2.2f : 1.6f));
    }

    float angle = turnAngle(frame);
    // Angles past half a turn become negative, so the arc from the top takes the shorter way.
    // Frame 135 is at 270 degrees and becomes -90. The dot's place does not change, as both angles
    // name the same point.
    if (angle > pi)
        angle -= 2.0f * pi;
    // At frame 0 the arc would be empty, and the dot alone marks the top.
    if (frame > 0)
    {
        const auto lit = Drawing::arc(centre, ringRadius, 0.0f, angle);
        Drawing::glow(g, lit, Theme::accent, 2.0f, 4.0f);
        g.setColour(Theme::accent.withAlpha(0.9f));
        g.strokePath(lit, roundStroke(1.8f));
    }

    // Drawn after the arc so that it covers the arc's end. With radius 4.2 on a ring of 27 it
    // reaches 31.2 from the centre, inside the 35 available.
    const auto dot = Drawing::onCircle(centre, ringRadius, angle);
    Drawing::glow(g, Drawing::circle(dot, 2.0f), Theme::accent, 4.0f, 5.0f);
    g.setColour(Theme::accent);
    g.fillPath(Drawing::circle(dot, 4.2f));
    g.setColour(juce::Colours::white);
    g.fillPath(Drawing::circle(dot, 2.1f));
}
