/*
 * Paints small interface pictures in code, each into a fresh transparent image that is returned to
 * the caller. The ramp is computed row by row from a colour function, while the gear and the
 * switch are stacked vector layers in which later fills cover earlier ones. Nothing is kept
 * between calls, so the pictures can be made in any order. Coordinates are tuned to the fixed
 * image sizes and must change together with them.
 */
#include "IconPainter.h"

#include "Drawing.h"
#include "Theme.h"

#include <cmath>

namespace
{
// Both end rows get their exact colours. Between rows 21 and 37, row 29 gives 8 / 16 = 0.5, an
// even mix. The first and last row must differ, as their distance is the divisor.
juce::Colour between(juce::Colour from, juce::Colour to, int row, int firstRow, int lastRow)
{
    return from.interpolatedWith(to,
                                 static_cast<float>(row - firstRow) / static_cast<float>(lastRow - firstRow));
}
} // namespace

juce::Colour IconPainter::rampColour(int row)
{
    if (row < redRows)
        return Theme::meterRed;
    // The bands meet without overlapping: 21 to 37 and 38 to 109 are blended, and the rows from
    // 110 on are plain green. Each upper limit here must stay one above the last row passed to the
    // blend.
    if (row < 38)
        return between(juce::Colour(0xffff5a00), juce::Colour(0xffffdc14), row, redRows, 37);
    if (row < 110)
        return between(juce::Colour(0xffd2ee1e), juce::Colour(0xff46ef2a), row, 38, 109);
    return Theme::meterGreen;
}

juce::Image IconPainter::meterRamp()
{
    juce::Image image(juce::Image::ARGB, rampWidth, rampHeight, true);
    for (int y = 0; y < rampHeight; ++y)
        for (int x = 0; x < rampWidth; ++x)
            image.setPixelAt(x, y, rampColour(y));
    return image;
}

juce::Path IconPainter::gearOutline(juce::Point<float> centre, float outerRadius)
{
    constexpr int teeth = 8;
    constexpr float pi = juce::MathConstants<float>::pi;
    const float rootRadius = outerRadius * 0.74f;
    // Teeth are 45 degrees apart, so half a tooth spans 9.45 degrees at the tip and 13.95 at the
    // root, which gives sloping flanks and leaves a gap of 17.1 degrees between neighbouring
    // roots.
    const float toothHalf = pi / teeth * 0.42f;
    const float rootHalf = pi / teeth * 0.62f;

    juce::Path outline;
    outline.startNewSubPath(Drawing::onCircle(centre, rootRadius, -rootHalf));
    for (int i = 0; i < teeth; ++i)
    {
        const float mid = 2.0f * pi * static_cast<float>(i) / teeth;
        outline.lineTo(Drawing::onCircle(centre, outerRadius, mid - toothHalf));
        outline.lineTo(Drawing::onCircle(centre, outerRadius, mid + toothHalf));
        outline.lineTo(Drawing::onCircle(centre, rootRadius, mid + rootHalf));
        // Crosses the gap to where the next tooth starts; after the last tooth this is the
        // starting point again.
        outline.lineTo(Drawing::onCircle(centre, rootRadius, mid + 2.0f * pi / teeth - rootHalf));
    }
    outline.closeSubPath();
    // Rounding comes before the hole is added, so that it acts on the teeth alone.
    outline = outline.createPathWithRoundedCorners(0.8f);
    outline.addEllipse(centre.x - outerRadius * 0.33f, centre.y - outerRadius * 0.33f, outerRadius * 0.66f,
                       outerRadius * 0.66f);
    // With the even-odd rule the inner ellipse becomes a hole whichever way the two outlines run.
    outline.setUsingNonZeroWinding(false);
    return outline;
}

juce::Image IconPainter::gear()
{
    juce::Image image(juce::Image::ARGB, 22, 22, true);
    juce::Graphics g(image);
    // Centred half a pixel above the middle, the gear spans rows 1 to 20 of 22, which leaves room
    // below for the shadow's downward offset.
    const auto outline = gearOutline({11.0f, 10.5f}, 9.5f);
    // The dark halo keeps the white gear readable on the light head disc as well.
    juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {0, 1}).drawForPath(g, outline);
    g.setColour(juce::Colours::white);
    g.fillPath(outline);
    return image;
}

juce::Image IconPainter::viewSwitch(bool on)
{
    juce::Image image(juce::Image::ARGB, 19, 19, true);
    juce::Graphics g(image);
    const juce::Point<float> centre{9.5f, 9.5f};
    const auto button = Drawing::circle(centre, 8.6f);

    g.setColour(juce::Colours::black.withAlpha(0.55f));
    // This disc is larger than the button by 0.8 pixels and shows around it as a dark rim.
    g.fillPath(Drawing::circle(centre, 9.4f));
    if (on)
        g.setGradientFill(
            juce::ColourGradient::vertical(juce::Colour(0xff7fdcff), 1.0f, juce::Colour(0xff1d7fd0), 18.0f));
    else
        g.setGradientFill(
            juce::ColourGradient::vertical(juce::Colour(0xff2d5b86), 1.0f, juce::Colour(0xff112a45), 18.0f));
    g.fillPath(button);
    g.setColour(juce::Colour(on ? 0xffa9e9ff : 0xff3f7fb8));
    g.strokePath(button, juce::PathStrokeType(1.0f));

    // Glossy top.
    juce::Path gloss;
    gloss.addEllipse(centre.x - 6.0f, centre.y - 7.8f, 12.0f, 7.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(on ? 0.55f : 0.25f), 1.5f,
                                                     juce::Colours::transparentWhite, 8.5f));
    g.fillPath(gloss);

    // Centre light: dark when off, white with a glow when on.
    if (on)
        Drawing::glow(g, Drawing::circle(centre, 1.6f), juce::Colours::white, 2.0f, 4.0f);
    g.setColour(on ? juce::Colours::white : juce::Colour(0xff0b1a2b));
    g.fillPath(Drawing::circle(centre, 2.6f));
    // Full transparency when on makes the ring vanish; only the unlit centre gets a visible
    // outline.
    g.setColour(juce::Colour(on ? 0xffffffff : 0xff4a88c0).withAlpha(on ? 0.0f : 0.9f));
    g.strokePath(Drawing::circle(centre, 2.6f), juce::PathStrokeType(0.8f));
    return image;
}
