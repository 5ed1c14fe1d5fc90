#pragma once

#include "UiFont.h"

// Channel letters, one centred under each meter (meters stand 10 pixels apart), as capitals
// exactly as tall as the legend strip.
class LegendPainter
{
  public:
    static constexpr int width = 38;
    static constexpr int height = 7;
    static constexpr float meterSpacing = 10.0f;
    static constexpr float firstCentre = 4.5f; // middle of a 3-pixel meter drawn 3 pixels in

    explicit LegendPainter(const UiFont& uiFont) : font(uiFont) {}

    // Draws the letters with the first one centred at firstCentreX and their tops at top.
    void draw(juce::Graphics& g, const juce::String& letters, float firstCentreX, float top) const;

    juce::Image picture(const juce::String& letters) const;

  private:
    const UiFont& font;
};
