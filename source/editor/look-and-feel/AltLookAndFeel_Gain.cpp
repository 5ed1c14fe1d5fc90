#include "AltLookAndFeel_Gain.h"

#include "BinaryData.h"

// The frame is stretched across the slider area's width, so a layout with another width
// widens the knob rather than cutting it.
void AltLookAndFeel_Gain::drawRotarySlider(juce::Graphics& g, int, int, int width, int, float sliderPos,
                                           float, float, juce::Slider&)
{
    const float k = frameIndex(sliderPos, 126.0f);
    const int sourceY = static_cast<int>(k * frameSize);
    drawFilmstripRegion(g, BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize,
                        {45, 0, width, 70}, {0, sourceY, 70, 70});
}

juce::Slider::SliderLayout AltLookAndFeel_Gain::getSliderLayout(juce::Slider&)
{
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = {50, 0, 70, 70};
    layout.textBoxBounds = {2, 37, 41, 15};
    return layout;
}
