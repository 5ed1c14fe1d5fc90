#pragma once

#include "RelaxedAtomic.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>

// The goniometer: the last block of output samples as a left/right figure. The side signal
// (L - R) / 2 runs to the right, the mid signal (L + R) / 2 downwards, one unit being half the
// component's size; a mono signal is a vertical line through the centre. The figure is
// stroked in gold and filled with a glow whose centre brightens with the block's peak.
class Lissajous : public juce::Component
{
  public:
    // left, right: the processor's lissajousBuffer channels (empty: nothing is drawn);
    // peak: its lissajousPeak (null: the last peak shown is kept); points: the number of
    // samples to draw, refreshed by the editor through numPoints.
    Lissajous(std::span<const RelaxedAtomic<float>> left, std::span<const RelaxedAtomic<float>> right,
              const RelaxedAtomic<float>* peak, int points);

    void paint(juce::Graphics& g) override;
    void resized() override;

    int numPoints;

  private:
    juce::Path buildFigure(float cx, float cy) const;
    void fillFigure(juce::Graphics& g, juce::Path& figure, float cx, float cy) const;

    std::span<const RelaxedAtomic<float>> leftSource;
    std::span<const RelaxedAtomic<float>> rightSource;
    const RelaxedAtomic<float>* peakSource;
    float peakShown = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Lissajous)
};
