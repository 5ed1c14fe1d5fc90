#pragma once

#include "AltLookAndFeel.h"

// The yaw, pitch and roll dials: a dot that goes once around a dashed circle over the dial's
// range, at the top for a centred angle and at the bottom at both ends (-180 and +180 degrees).
class AltLookAndFeel_YawPitchRoll : public AltLookAndFeel
{
  public:
    AltLookAndFeel_YawPitchRoll() = default;

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};
