#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The strip's round icon buttons. Play/pause is the big cyan one; its toggle state is
// "playing" and turns its triangle into two bars. Loop lights its arrows in cyan when on. None
// of them takes the keyboard focus: the space bar belongs to play/pause wherever the last click
// went.
class TransportButton : public juce::Button
{
  public:
    enum class Icon
    {
        toStart,
        playPause,
        loop
    };

    TransportButton(const juce::String& name, Icon icon);

    Icon getIcon() const { return icon; }
    // The glyph as it is filled inside `area` (the loop's arrows are stroked outlines).
    static juce::Path glyph(Icon icon, bool on, juce::Rectangle<float> area);

  protected:
    void paintButton(juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

  private:
    Icon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransportButton)
};
