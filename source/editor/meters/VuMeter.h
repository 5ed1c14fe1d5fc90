#pragma once

#include "RelaxedAtomic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>

// One thin level bar over the meter scale of the window's background: the lower part of a
// red-to-green colour ramp, in proportion to the level the audio thread last stored
// (0 = -60 dB, 1 = +10 dB), anchored at the bottom.
class VuMeter : public juce::Component
{
  public:
    // levels: the processor's meterLevels, read on every paint; meterIndex picks the entry
    // (0..3 the input channels, 4 the left ear, 5 the right ear).
    VuMeter(std::span<const RelaxedAtomic<float>> levels, int meterIndex);

    void paint(juce::Graphics& g) override;
    void resized() override;

  private:
    float currentLevel() const;

    std::span<const RelaxedAtomic<float>> meterLevels;
    int meterIndex;
    juce::Image meterImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VuMeter)
};
