#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class OscHeadTracking;

// The head-tracking corner of the options panel: tracking on or off, the UDP port, the
// three invert switches, "Centre", and a status line. It acts on the processor's receiver
// directly and follows it on its own one-second timer, so that a restored state shows up.
// Its empty space lets clicks and file drops through to the drop zone below.
class HeadTrackingControls : public juce::Component, private juce::Timer
{
  public:
    static constexpr int refreshIntervalMs = 1000;
    static constexpr int width = 290;
    static constexpr int height = 80;

    // `tracking` must outlive the controls.
    explicit HeadTrackingControls(OscHeadTracking& tracking);
    ~HeadTrackingControls() override;

    void resized() override;

    // Reloads every control and the status line from the receiver.
    void refresh();

  private:
    void timerCallback() override;
    void portEdited();
    juce::ToggleButton& addSwitch(std::unique_ptr<juce::ToggleButton>& button, const juce::String& name,
                                  const juce::String& text);
    juce::Label& addLabel(std::unique_ptr<juce::Label>& label, const juce::String& name, const juce::String& text);

    OscHeadTracking& tracking;

    std::unique_ptr<juce::ToggleButton> toggleTracking;
    std::unique_ptr<juce::Label> label_Port;
    std::unique_ptr<juce::Label> label_PortNumber;
    std::unique_ptr<juce::TextButton> textButtonCentre;
    std::unique_ptr<juce::Label> label_Invert;
    std::unique_ptr<juce::ToggleButton> toggleInvertYaw;
    std::unique_ptr<juce::ToggleButton> toggleInvertPitch;
    std::unique_ptr<juce::ToggleButton> toggleInvertRoll;
    std::unique_ptr<juce::Label> label_Status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeadTrackingControls)
};
