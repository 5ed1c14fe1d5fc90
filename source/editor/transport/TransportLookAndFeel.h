#pragma once

#include "AltLookAndFeel.h"

// The strip's text buttons: dark, flat and rounded like the window's panels, with the title's
// cyan for the chosen side of a toggle and for a button's hover edge. It keeps the family's
// Roboto (AltLookAndFeel) for everything else.
class TransportLookAndFeel : public AltLookAndFeel
{
  public:
    TransportLookAndFeel() = default;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton,
                        bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    // The outline of a button of `bounds`, square where it meets a neighbour.
    static juce::Path outline(const juce::Button& button, juce::Rectangle<float> bounds);

  private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransportLookAndFeel)
};
