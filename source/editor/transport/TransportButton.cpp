/*
 * Draws round transport buttons from vector shapes alone. glyph() turns an icon into one path
 * meant to be filled, scaled to the smaller side of its area, and paintButton() fills it over a
 * disc: in the accent colour for play/pause, in the control colour with an outline for the others.
 * Toggle, mouse and enabled state are read at each paint, so no picture is kept that could go
 * stale.
 */
#include "TransportButton.h"

#include "TransportPalette.h"

#include <cmath>

TransportButton::TransportButton(const juce::String& name, Icon icon_) : juce::Button(name), icon(icon_)
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Only the loop button flips its own state on a click. Play/pause also chooses its glyph by
    // the toggle state, but that state has to be set from outside.
    setClickingTogglesState(icon == Icon::loop);
}

juce::Path TransportButton::glyph(Icon icon, bool on, juce::Rectangle<float> area)
{
    juce::Path path;
    const auto c = area.getCentre();
    const float s = std::min(area.getWidth(), area.getHeight());
    switch (icon)
    {
        case Icon::toStart:
        {
            const float h = s * 0.36f;
            path.addRectangle(c.x - h * 0.85f, c.y - h * 0.5f, h * 0.18f, h);
            // The tip lies 0.6 h left of the centre and the bar ends at 0.67 h, which leaves a
            // narrow gap between them.
            path.addTriangle(c.x + h * 0.55f, c.y - h * 0.5f, c.x + h * 0.55f, c.y + h * 0.5f, c.x - h * 0.6f,
                             c.y);
            break;
        }
        case Icon::playPause:
        {
            const float h = s * 0.36f;
            if (on)
            {
                // The bars span -0.45 h to -0.15 h and 0.15 h to 0.45 h, so the gap is as wide as
                // each bar and the pair is centred.
                path.addRoundedRectangle(c.x - h * 0.45f, c.y - h * 0.5f, h * 0.3f, h, 1.0f);
                path.addRoundedRectangle(c.x + h * 0.15f, c.y - h * 0.5f, h * 0.3f, h, 1.0f);
            }
            else
            {
                // The triangle's centroid sits on the circle's centre, so it looks centred.
                path.addTriangle(c.x - h * 0.35f, c.y - h * 0.55f, c.x - h * 0.35f, c.y + h * 0.55f,
                                 c.x + h * 0.6f, c.y);
            }
            break;
        }
        case Icon::loop:
        {
            // Path angles run clockwise from twelve o'clock. The arcs below span 27 to 153 and 207
            // to 333 degrees, leaving gaps of 54 degrees at the bottom and the top for the arrow
            // heads.
            const float r = s * 0.22f;
            juce::Path arcs;
            constexpr float pi = juce::MathConstants<float>::pi;
            // Two arcs of the circle, each ending in an arrow head: the round trip of a loop.
            arcs.addCentredArc(c.x, c.y, r, r, 0.0f, 0.15f * pi, 0.85f * pi, true);
            arcs.addCentredArc(c.x, c.y, r, r, 0.0f, 1.15f * pi, 1.85f * pi, true);
            // paintButton() only fills, so the arcs are turned into the outline of their stroke.
            // This replaces whatever path holds, so the heads must be added after it.
            juce::PathStrokeType(s * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath(path, arcs);
            const float a = s * 0.11f;
            for (const float end : {0.85f * pi, 1.85f * pi})
            {
                // With y pointing down, angle t lies at (sin t, -cos t) from the centre: 0.85 pi
                // gives about (0.45 r, 0.89 r), at the lower right.
                const juce::Point<float> tip{c.x + r * std::sin(end), c.y - r * std::cos(end)};
                // Tangent of the clockwise circle at the arc's end.
                const juce::Point<float> along{std::cos(end), std::sin(end)};
                const juce::Point<float> across{-along.y, along.x};
                // The head reaches a beyond the arc's end and 0.4 a behind it, with a to each
                // side: 1.4 a long and 2 a wide.
                const auto head = tip + along * a;
                path.addTriangle(head.x, head.y, tip.x - along.x * a * 0.4f + across.x * a,
                                 tip.y - along.y * a * 0.4f + across.y * a,
                                 tip.x - along.x * a * 0.4f - across.x * a,
                                 tip.y - along.y * a * 0.4f - across.y * a);
            }
            break;
        }
    }
    return path;
}

void TransportButton::paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const auto bounds = getLocalBounds().toFloat();
    const float diameter = std::min(bounds.getWidth(), bounds.getHeight()) - 1.0f;
    const auto disc = juce::Rectangle<float>(diameter, diameter).withCentre(bounds.getCentre());
    const bool on = getToggleState();
    const float enabledAlpha = isEnabled() ? 1.0f : 0.35f;
    const bool hot = isMouseOverButton && isEnabled();

    if (icon == Icon::playPause)
    {
        auto fill = TransportPalette::accent;
        if (isButtonDown)
            fill = fill.darker(0.25f);
        else if (hot)
            fill = fill.brighter(0.15f);
        g.setGradientFill(juce::ColourGradient::vertical(
            fill.brighter(0.1f).withMultipliedAlpha(enabledAlpha), disc.getY(),
            fill.darker(0.2f).withMultipliedAlpha(enabledAlpha), disc.getBottom()));
        g.fillEllipse(disc);
        g.setColour(TransportPalette::frame.withMultipliedAlpha(enabledAlpha));
        g.fillPath(glyph(icon, on, disc));
        return;
    }

    auto top = TransportPalette::control.brighter(0.08f);
    auto bottom = TransportPalette::control.darker(0.15f);
    // Swapping puts the darker shade on top, so the disc looks pushed in. A press takes precedence
    // over the hover brightening.
    if (isButtonDown)
        std::swap(top, bottom);
    else if (hot)
    {
        top = top.brighter(0.15f);
        bottom = bottom.brighter(0.15f);
    }
    g.setGradientFill(juce::ColourGradient::vertical(top.withMultipliedAlpha(enabledAlpha), disc.getY(),
                                                     bottom.withMultipliedAlpha(enabledAlpha),
                                                     disc.getBottom()));
    g.fillEllipse(disc);
    // A button that is on keeps this edge under the mouse as well. Disabled, its opacity falls to
    // 0.8 * 0.35 = 0.28.
    auto edge = on ? TransportPalette::accent.withAlpha(0.8f) : TransportPalette::controlEdge;
    if (hot && !on)
        edge = TransportPalette::accent.withAlpha(0.5f);
    g.setColour(edge.withMultipliedAlpha(enabledAlpha));
    g.drawEllipse(disc.reduced(0.5f), 1.0f);

    g.setColour((on ? TransportPalette::accent : TransportPalette::text).withMultipliedAlpha(enabledAlpha));
    g.fillPath(glyph(icon, on, disc));
}
