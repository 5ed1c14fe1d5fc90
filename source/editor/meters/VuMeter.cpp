#include "VuMeter.h"

#include "BinaryData.h"

#include <algorithm>

VuMeter::VuMeter(std::span<const RelaxedAtomic<float>> levels, int index)
    : meterLevels(levels), meterIndex(index),
      meterImage(juce::ImageCache::getFromMemory(BinaryData::vuMeterVertical_png,
                                                 BinaryData::vuMeterVertical_pngSize))
{
    setBounds(0, 0, 4, 35);
}

// Both the bar and the picture's rows are truncated, so the bar may stop one row short of
// the bottom: the ramp's proportions matter more here than the last pixel.
void VuMeter::paint(juce::Graphics& g)
{
    const float level = currentLevel();
    const auto height = static_cast<float>(getHeight());
    const auto imageHeight = static_cast<float>(meterImage.getHeight());

    const int destY = static_cast<int>(height * (1.0f - level));
    const int destH = static_cast<int>(height * level);
    const int srcY = static_cast<int>(imageHeight * (1.0f - level));
    const int srcH = static_cast<int>(imageHeight * level);
    if (destH > 0 && srcH > 0)
        g.drawImage(meterImage, 0, destY, getWidth(), destH, 0, srcY, meterImage.getWidth(), srcH);
}

void VuMeter::resized() {}

// A level outside 0..1 (a NaN from a broken input block) would turn into rows outside the
// picture; it is shown as an empty or a full bar instead.
float VuMeter::currentLevel() const
{
    if (meterIndex < 0 || static_cast<size_t>(meterIndex) >= meterLevels.size())
        return 0.0f;
    const float level = meterLevels[static_cast<size_t>(meterIndex)].get();
    return level > 0.0f ? std::min(level, 1.0f) : 0.0f;
}
