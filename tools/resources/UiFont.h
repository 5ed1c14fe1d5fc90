#pragma once

#include <juce_graphics/juce_graphics.h>

// The user-interface typeface (Roboto, loaded from the TrueType file that is also
// embedded in the plug-in) and text placed by its baseline, so that small captions land
// on exact pixel rows.
class UiFont
{
  public:
    explicit UiFont(const juce::MemoryBlock& trueTypeData);

    bool isValid() const { return typeface != nullptr; }
    juce::Font font(float height, float tracking = 0.0f) const;

    // Height of a capital letter for a font of the given height.
    float capHeight(float height) const;

    // Draws one line with its baseline at y; the justification's horizontal part places the
    // text about x.
    void drawLine(juce::Graphics& g, const juce::String& text, float x, float baselineY, float height,
                  float tracking, juce::Justification justification) const;

    float lineWidth(const juce::String& text, float height, float tracking) const;

  private:
    juce::Typeface::Ptr typeface;
};
