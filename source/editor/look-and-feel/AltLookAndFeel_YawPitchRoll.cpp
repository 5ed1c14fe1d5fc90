#include "AltLookAndFeel_YawPitchRoll.h"

#include "BinaryData.h"

// Frame k of the strip shows the dot at 2k degrees clockwise from the top, so the position is
// turned by half a turn first: the middle of the range becomes the last frame (358 degrees,
// just left of the top) and anything above the middle starts again from frame 0.
void AltLookAndFeel_YawPitchRoll::drawRotarySlider(juce::Graphics& g, int, int, int, int, float sliderPos,
                                                   float, float, juce::Slider&)
{
    const double position = static_cast<double>(clampedPosition(sliderPos));
    const double turned = position <= 0.5 ? position + 0.5 : position - 0.5;
    const float k = frameIndex(static_cast<float>(turned), 179.0f);
    const int sourceY = static_cast<int>(k * frameSize);
    drawFilmstripRegion(g, BinaryData::bouton_360_70x70_png, BinaryData::bouton_360_70x70_pngSize,
                        {0, 0, 70, 70}, {0, sourceY, 70, 70});
}
