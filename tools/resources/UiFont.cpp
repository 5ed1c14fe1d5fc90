#include "UiFont.h"

UiFont::UiFont(const juce::MemoryBlock& trueTypeData)
    : typeface(juce::Typeface::createSystemTypefaceFor(trueTypeData.getData(), trueTypeData.getSize()))
{
}

juce::Font UiFont::font(float height, float tracking) const
{
    return juce::Font(typeface).withHeight(height).withExtraKerningFactor(tracking);
}

float UiFont::capHeight(float height) const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font(height), "H", 0.0f, 0.0f);
    return glyphs.getBoundingBox(0, 1, true).getHeight();
}

float UiFont::lineWidth(const juce::String& text, float height, float tracking) const
{
    // The tracking also follows the last letter; it is not part of the visible line.
    const auto f = font(height, tracking);
    return f.getStringWidthFloat(text) - (text.isEmpty() ? 0.0f : tracking * f.getHeight());
}

void UiFont::drawLine(juce::Graphics& g, const juce::String& text, float x, float baselineY, float height,
                      float tracking, juce::Justification justification) const
{
    const float width = lineWidth(text, height, tracking);
    float left = x;
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        left = x - width * 0.5f;
    else if (justification.testFlags(juce::Justification::right))
        left = x - width;

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font(height, tracking), text, left, baselineY);
    glyphs.draw(g);
}
