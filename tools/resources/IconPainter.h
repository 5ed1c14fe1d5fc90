#pragma once

#include <juce_graphics/juce_graphics.h>

// The small pictures: the meter colour ramp, the gear and the two view-switch icons.
class IconPainter
{
  public:
    static constexpr int rampWidth = 10;
    static constexpr int rampHeight = 143;
    static constexpr int redRows = 21; // the part of the +10..-60 dB bar above 0 dBFS

    // Opaque, one colour per row: red, orange to yellow, yellow-green to green, green.
    static juce::Image meterRamp();
    static juce::Colour rampColour(int row);

    static juce::Image gear();
    static juce::Image viewSwitch(bool on);

  private:
    static juce::Path gearOutline(juce::Point<float> centre, float outerRadius);
};
