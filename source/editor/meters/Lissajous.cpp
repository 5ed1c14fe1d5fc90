#include "Lissajous.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour gold{0xffceb16f};
const juce::Colour blue{0xf65ec5da};

// Capped at 1; a NaN from a broken block shows as silence rather than as an undefined alpha.
float shownPeak(float peak)
{
    return peak >= 0.0f ? std::min(peak, 1.0f) : 0.0f;
}
} // namespace

Lissajous::Lissajous(std::span<const RelaxedAtomic<float>> left, std::span<const RelaxedAtomic<float>> right,
                     const RelaxedAtomic<float>* peak, int points)
    : numPoints(points), leftSource(left), rightSource(right), peakSource(peak)
{
}

void Lissajous::paint(juce::Graphics& g)
{
    if (peakSource != nullptr)
        peakShown = shownPeak(peakSource->get());
    if (leftSource.empty() || rightSource.empty())
        return;

    const float cx = static_cast<float>(getWidth()) * 0.5f;
    const float cy = static_cast<float>(getHeight()) * 0.5f;
    auto figure = buildFigure(cx, cy);

    g.setColour(gold.withAlpha(0.75f));
    g.strokePath(figure,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    fillFigure(g, figure, cx, cy);
}

void Lissajous::resized() {}

// The audio thread may be writing the next block meanwhile; a figure mixing two blocks lasts
// one frame. Points that are not finite are left out, and the figure starts at the first
// point that is: a line from nowhere (JUCE starts a path at the origin) would cross the face.
juce::Path Lissajous::buildFigure(float cx, float cy) const
{
    const int count =
        std::clamp(numPoints, 0, static_cast<int>(std::min(leftSource.size(), rightSource.size())));
    juce::Path figure;
    bool started = false;
    for (int k = 0; k < count; ++k)
    {
        const float left = leftSource[static_cast<size_t>(k)].get();
        const float right = rightSource[static_cast<size_t>(k)].get();
        const float side = static_cast<float>(static_cast<double>(left - right) * 0.5);
        const float mid = static_cast<float>(static_cast<double>(left + right) * 0.5);
        const float x = side * cx + cx;
        const float y = cy - mid * -1.0f * cy;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        if (started)
            figure.lineTo(x, y);
        else
            figure.startNewSubPath(x, y);
        started = true;
    }
    return figure;
}

void Lissajous::fillFigure(juce::Graphics& g, juce::Path& figure, float cx, float cy) const
{
    if (figure.isEmpty())
        return;
    figure.closeSubPath();
    figure.setUsingNonZeroWinding(true);
    g.setGradientFill(juce::ColourGradient(gold.withAlpha(peakShown / 10.0f), cx, cy, blue.withAlpha(0.9f),
                                           cx + 30.0f, cy + 30.0f, true));
    g.fillPath(figure);
}
