/*
 * Places the width dial and its value box at fixed bounds, whatever the slider's size.
 */
#include "AltLookAndFeel_Width.h"

juce::Slider::SliderLayout AltLookAndFeel_Width::getSliderLayout(juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {50, 0, 60, 60};
    layout.textBoxBounds = {2, 40, 41, 15};
    return layout;
}
