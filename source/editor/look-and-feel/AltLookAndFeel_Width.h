#pragma once

#include "AltLookAndFeel.h"

// The width dial: the family's lit-arc knob, with the value box at the dial's left edge.
class AltLookAndFeel_Width : public AltLookAndFeel
{
  public:
    AltLookAndFeel_Width() = default;

    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
};
