/*
 * Draws the strip's text buttons in two passes, first a filled and stroked outline and then one
 * centred line of text, with the colours of TransportPalette. The toggle state picks the colour
 * set, and the pressed, hover and disabled states then adjust it. No drawing state is kept between
 * calls, so one instance can serve several buttons.
 */
#include "TransportLookAndFeel.h"

#include "TransportPalette.h"

juce::Path TransportLookAndFeel::outline(const juce::Button& button, juce::Rectangle<float> bounds)
{
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    constexpr float corner = 4.0f;
    juce::Path path;
    // The four flags say which corners are curved, in the order top left, top right, bottom left,
    // bottom right. A button connected on its right gets true, false, true, false, so its right
    // side is straight.
    path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner,
                             corner, !left, !right, !left, !right);
    return path;
}

void TransportLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool isMouseOverButton, bool isButtonDown)
{
    // The half-pixel inset keeps the whole of the one-pixel edge line inside the bounds, where it
    // isn't clipped.
    const auto bounds = button.getLocalBounds().toFloat().reduced(0.5f);
    const auto path = outline(button, bounds);
    const bool on = button.getToggleState();

    auto top = on ? TransportPalette::accent.withAlpha(0.22f) : TransportPalette::control.brighter(0.08f);
    auto bottom = on ? TransportPalette::accent.withAlpha(0.12f) : TransportPalette::control.darker(0.15f);
    // A pressed button has its gradient upside down, and this takes precedence over the hover
    // brightening.
    if (isButtonDown)
        std::swap(top, bottom);
    else if (isMouseOverButton && button.isEnabled())
    {
        top = top.brighter(0.15f);
        bottom = bottom.brighter(0.15f);
    }
    g.setGradientFill(juce::ColourGradient::vertical(top, bounds.getY(), bottom, bounds.getBottom()));
    g.fillPath(path);

    auto edge = on ? TransportPalette::accent.withAlpha(0.8f) : TransportPalette::controlEdge;
    if (isMouseOverButton && button.isEnabled() && !on)
        edge = TransportPalette::accent.withAlpha(0.5f);
    g.setColour(button.isEnabled() ? edge : edge.withMultipliedAlpha(0.5f));
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

void TransportLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto colour = button.getToggleState() ? TransportPalette::accent : TransportPalette::text;
    if (!button.isEnabled())
        colour = TransportPalette::faintText;
    g.setColour(colour);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds().reduced(6, 0),
                     juce::Justification::centred, 1, 0.9f);
}

juce::Font TransportLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return juce::Font(13.0f);
}
