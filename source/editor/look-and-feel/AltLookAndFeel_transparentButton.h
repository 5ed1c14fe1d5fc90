#pragma once

#include "AltLookAndFeel.h"

// For buttons that are only click areas laid over the window: no background at all, so with
// an empty text the button is invisible.
class AltLookAndFeel_transparentButton : public AltLookAndFeel
{
  public:
    AltLookAndFeel_transparentButton() = default;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
};
