#include "LegendPainter.h"

#include "Theme.h"

void LegendPainter::draw(juce::Graphics& g, const juce::String& letters, float firstCentreX, float top) const
{
    constexpr float strokeWidth = 0.5f;
    const float fontHeight = (height - strokeWidth) * 10.0f / font.capHeight(10.0f);
    g.setColour(juce::Colour(0xffc9d0d8));
    for (int i = 0; i < letters.length(); ++i)
    {
        juce::GlyphArrangement glyph;
        glyph.addLineOfText(font.font(fontHeight), letters.substring(i, i + 1), 0.0f, 0.0f);
        const auto ink = glyph.getBoundingBox(0, 1, true);
        glyph.moveRangeOfGlyphs(0, 1, firstCentreX + meterSpacing * static_cast<float>(i) - ink.getCentreX(),
                                top + strokeWidth * 0.5f - ink.getY());
        // At seven pixels the regular strokes are thinner than a pixel; a hairline stroke
        // around the outline gives them the weight to stay legible.
        juce::Path outline;
        glyph.createPath(outline);
        g.fillPath(outline);
        g.strokePath(outline, juce::PathStrokeType(strokeWidth));
    }
}

juce::Image LegendPainter::picture(const juce::String& letters) const
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    draw(g, letters, firstCentre, 0.0f);
    return image;
}
