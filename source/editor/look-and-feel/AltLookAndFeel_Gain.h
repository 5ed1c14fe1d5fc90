#pragma once

#include "AltLookAndFeel.h"

// The gain dial: a silver knob whose whole 70 x 70 frame is shown, with the value box at
// the dial's left edge.
class AltLookAndFeel_Gain : public AltLookAndFeel
{
  public:
    AltLookAndFeel_Gain() = default;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;
};
