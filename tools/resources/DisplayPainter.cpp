#include "DisplayPainter.h"

#include "Drawing.h"
#include "Theme.h"

#include <cmath>

namespace
{
const juce::Point<float> centre = Theme::displayArea.toFloat().getCentre();
constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

void DisplayPainter::paintBezel(juce::Graphics& g) const
{
    const auto outer = Drawing::circle(centre, Theme::bezelRadius);
    juce::DropShadow(juce::Colours::black.withAlpha(0.7f), 6, {0, 2}).drawForPath(g, outer);

    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff5a616b), centre.y - Theme::bezelRadius,
                                                     juce::Colour(0xff1c1e22),
                                                     centre.y + Theme::bezelRadius));
    g.fillPath(outer);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colour(0xff15171a), centre.y - Theme::bezelRadius,
                                                     juce::Colour(0xff3c424a),
                                                     centre.y + Theme::bezelRadius));
    g.fillPath(Drawing::circle(centre, Theme::discRadius + 2.0f));
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.strokePath(Drawing::circle(centre, Theme::bezelRadius - 0.5f), juce::PathStrokeType(1.0f));
}

void DisplayPainter::paintRimTicks(juce::Graphics& g, juce::Colour colour) const
{
    for (int degrees = 0; degrees < 360; degrees += 10)
    {
        const bool major = degrees % 90 == 0;
        const bool medium = degrees % 30 == 0;
        const float angle = static_cast<float>(degrees) * pi / 180.0f;
        const float length = major ? 9.0f : (medium ? 6.0f : 3.5f);
        g.setColour(colour.withMultipliedAlpha(major ? 1.0f : (medium ? 0.8f : 0.55f)));
        g.drawLine({Drawing::onCircle(centre, Theme::discRadius - 1.0f, angle),
                    Drawing::onCircle(centre, Theme::discRadius - 1.0f - length, angle)},
                   major ? 1.3f : 1.0f);
    }
}

void DisplayPainter::paintHeadDisc(juce::Graphics& g) const
{
    paintBezel(g);
    const auto disc = Drawing::circle(centre, Theme::discRadius);
    juce::ColourGradient light(juce::Colour(0xfff6f7f9), centre.x - 25.0f, centre.y - 35.0f,
                               juce::Colour(0xffc9ced5), centre.x - 25.0f + Theme::discRadius * 1.1f,
                               centre.y - 35.0f + Theme::discRadius * 0.9f, true);
    light.addColour(0.6, juce::Colour(0xffe4e7eb));
    g.setGradientFill(light);
    g.fillPath(disc);

    // A faint polar grid gives the turning head a frame of reference.
    g.setColour(juce::Colour(0x16203040));
    for (float radius : {Theme::discRadius * 0.33f, Theme::discRadius * 0.66f})
        g.strokePath(Drawing::circle(centre, radius), juce::PathStrokeType(1.0f));
    g.drawLine({centre.x, centre.y - Theme::discRadius, centre.x, centre.y + Theme::discRadius}, 1.0f);
    g.drawLine({centre.x - Theme::discRadius, centre.y, centre.x + Theme::discRadius, centre.y}, 1.0f);
    paintRimTicks(g, juce::Colour(0x40203040));

    // Inner shadow under the bezel's lip.
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, centre.x, centre.y,
                                           juce::Colours::black.withAlpha(0.22f),
                                           centre.x + Theme::discRadius, centre.y, true));
    g.saveState();
    g.reduceClipRegion(disc);
    g.strokePath(Drawing::circle(centre, Theme::discRadius), juce::PathStrokeType(5.0f));
    g.restoreState();
}

void DisplayPainter::paintGoniometerFace(juce::Graphics& g) const
{
    paintBezel(g);
    juce::ColourGradient dark(juce::Colour(0xff1d2126), centre.x, centre.y - 20.0f, juce::Colour(0xff0a0b0d),
                              centre.x + Theme::discRadius, centre.y + 10.0f, true);
    g.setGradientFill(dark);
    g.fillPath(Drawing::circle(centre, Theme::discRadius));
    paintGoniometerGrid(g);
    paintRimTicks(g, juce::Colour(0x50ffffff));
    paintGoniometerLabels(g);
}

void DisplayPainter::paintGoniometerGrid(juce::Graphics& g) const
{
    const float r = Theme::discRadius;
    g.setColour(juce::Colour(0x1effffff));
    for (float radius : {r * 0.25f, r * 0.5f, r * 0.75f})
        g.strokePath(Drawing::circle(centre, radius), juce::PathStrokeType(1.0f));

    // Mid (vertical) and side (horizontal) axes, solid; left and right channel diagonals, dashed.
    g.setColour(juce::Colour(0x38ffffff));
    g.drawLine({centre.x, centre.y - r, centre.x, centre.y + r}, 1.0f);
    g.drawLine({centre.x - r, centre.y, centre.x + r, centre.y}, 1.0f);
    const float d = r * std::sqrt(0.5f);
    const float dashes[] = {4.0f, 3.0f};
    g.setColour(juce::Colour(0x2effffff));
    g.drawDashedLine({centre.x - d, centre.y - d, centre.x + d, centre.y + d}, dashes, 2, 1.0f);
    g.drawDashedLine({centre.x + d, centre.y - d, centre.x - d, centre.y + d}, dashes, 2, 1.0f);
}

void DisplayPainter::paintGoniometerLabels(juce::Graphics& g) const
{
    const float labelRadius = Theme::discRadius - 20.0f;
    const float height = 11.0f;
    const float halfCap = font.capHeight(height) * 0.5f;
    const juce::String minus = juce::String::charToString(static_cast<juce::juce_wchar>(0x2212));
    const struct
    {
        juce::String text;
        float degrees;
    } labels[] = {{"L", -45.0f}, {"M", 0.0f}, {"R", 45.0f}, {"+S", 90.0f}, {minus + "S", -90.0f}};

    for (const auto& label : labels)
    {
        const auto at = Drawing::onCircle(centre, labelRadius, label.degrees * pi / 180.0f);
        // The lines stop short of the letters.
        const float width = font.lineWidth(label.text, height, 0.0f);
        g.setColour(juce::Colour(0xff101215));
        g.fillRoundedRectangle(juce::Rectangle<float>(width + 6.0f, halfCap * 2.0f + 6.0f).withCentre(at),
                               3.0f);
        g.setColour(Theme::gold.withAlpha(0.8f));
        font.drawLine(g, label.text, at.x, at.y + halfCap, height, 0.0f,
                      juce::Justification::horizontallyCentred);
    }
}
