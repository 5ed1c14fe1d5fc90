#include "Drawing.h"

#include "Theme.h"

#include <cmath>

namespace Drawing
{
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle)
{
    return {centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle)};
}

juce::Path circle(juce::Point<float> centre, float radius)
{
    juce::Path p;
    p.addEllipse(centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

juce::Path arc(juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path p;
    p.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return p;
}

void raisedPanel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    juce::Path outline;
    outline.addRoundedRectangle(area, cornerSize);
    juce::DropShadow(juce::Colours::black.withAlpha(0.55f), 10, {0, 3}).drawForPath(g, outline);

    g.setGradientFill(
        juce::ColourGradient::vertical(Theme::panelTop, area.getY(), Theme::panelBottom, area.getBottom()));
    g.fillPath(outline);

    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawRoundedRectangle(area.expanded(0.5f), cornerSize + 0.5f, 1.0f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(0.10f), area.getY(),
                                                     juce::Colours::white.withAlpha(0.02f),
                                                     area.getBottom()));
    g.drawRoundedRectangle(area.reduced(0.5f), cornerSize - 0.5f, 1.0f);
}

void engravedLine(juce::Graphics& g, juce::Line<float> line)
{
    const auto normal =
        juce::Point<float>(line.getEnd().y - line.getStart().y, line.getStart().x - line.getEnd().x);
    const auto offset = normal / juce::jmax(1.0f, normal.getDistanceFromOrigin());
    g.setColour(juce::Colours::black.withAlpha(0.45f));
    g.drawLine(line, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawLine({line.getStart() - offset, line.getEnd() - offset}, 1.0f);
}

void glow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float spread)
{
    constexpr int layers = 4;
    for (int i = layers; i >= 1; --i)
    {
        const float t = static_cast<float>(i) / layers;
        g.setColour(colour.withMultipliedAlpha(0.10f * (1.0f - t) + 0.04f));
        g.strokePath(path, juce::PathStrokeType(width + spread * t, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
}

void addGrain(juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::uint32 seed)
{
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    juce::uint32 state = seed;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            state = state * 1664525u + 1013904223u;
            const int delta =
                static_cast<int>((state >> 24) % static_cast<juce::uint32>(2 * amplitude + 1)) - amplitude;
            const auto c = pixels.getPixelColour(x, y);
            const auto shift = [delta](juce::uint8 v)
            { return static_cast<juce::uint8>(juce::jlimit(0, 255, v + delta)); };
            pixels.setPixelColour(
                x, y, juce::Colour(shift(c.getRed()), shift(c.getGreen()), shift(c.getBlue()), c.getAlpha()));
        }
    }
}
} // namespace Drawing
