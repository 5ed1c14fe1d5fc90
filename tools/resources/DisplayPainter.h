#pragma once

#include "UiFont.h"

// The round display in the middle of the window: a light disc behind the head (whose
// points are drawn in black) or a dark goniometer face, both in a metal bezel that stays
// inside the 250 x 250 display area.
class DisplayPainter
{
  public:
    explicit DisplayPainter(const UiFont& uiFont) : font(uiFont) {}

    void paintHeadDisc(juce::Graphics& g) const;
    void paintGoniometerFace(juce::Graphics& g) const;

  private:
    void paintBezel(juce::Graphics& g) const;
    void paintRimTicks(juce::Graphics& g, juce::Colour colour) const;
    void paintGoniometerGrid(juce::Graphics& g) const;
    void paintGoniometerLabels(juce::Graphics& g) const;

    const UiFont& font;
};
