#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A dial of the editor. It behaves as JUCE's Slider in every way but one: when its component
// property "endless" is true, an ordinary vertical drag wraps round past either end of the
// range instead of stopping there, so a full turn of the head is one continuous gesture.
// The velocity-sensitive drag (with the mode-swap modifier held) and mouse-wheel steps keep
// JUCE's clamping.
class DialSlider : public juce::Slider
{
  public:
    static constexpr const char* endlessProperty = "endless";

    explicit DialSlider(const juce::String& componentName);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

  private:
    void startedDragging() override;
    void stoppedDragging() override;

    bool wrapsDrag(const juce::MouseEvent& e) const;
    // The proportion of the range (0..1) a vertical drag to `e` asks for, folded back into 0..1.
    double wrappedProportion(const juce::MouseEvent& e);

    bool dragging = false;
    juce::Point<float> mouseDownPosition;
    double valueOnMouseDown = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DialSlider)
};
