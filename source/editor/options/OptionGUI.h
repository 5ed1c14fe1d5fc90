#pragma once

#include "DragAndDrop.h"
#include "HeadTrackingControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LumarindAudioProcessor;

// The options panel that the gear button opens over the window: input format, bass boost,
// built-in HRTF family, SOFA decode and decoder lists, a "Clear SOFA" button, the
// head-tracking controls, and behind them, filling the panel, the SOFA drop zone. It acts on the
// processor's option fields directly and follows them on a one-second timer, also while
// hidden, so that values a host restores show up.
class OptionGUI : public juce::Component,
                  public juce::Timer,
                  public juce::ComboBox::Listener,
                  public juce::Button::Listener
{
  public:
    static constexpr int refreshIntervalMs = 1000;

    // `processor` must outlive the panel.
    explicit OptionGUI(LumarindAudioProcessor* processor);
    ~OptionGUI() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void comboBoxChanged(juce::ComboBox* comboBoxThatHasChanged) override;
    void buttonClicked(juce::Button* buttonThatWasClicked) override;

  private:
    void selectFromProcessor();
    void configureList(juce::ComboBox& list, const juce::StringArray& items);
    static void configureLabel(juce::Label& label, juce::Justification justification);

    LumarindAudioProcessor* processor;

    std::unique_ptr<DragAndDrop> dragAndDrop;
    std::unique_ptr<juce::ComboBox> comboBox_InputConfig;
    std::unique_ptr<juce::Label> label_InputConfig;
    std::unique_ptr<juce::Label> label_BassBoost;
    std::unique_ptr<juce::ComboBox> comboBox_BassBoost;
    std::unique_ptr<juce::TextButton> textButtonClear;
    std::unique_ptr<juce::ComboBox> comboBox_FilterType;
    std::unique_ptr<juce::Label> label_FilterType;
    std::unique_ptr<juce::ComboBox> comboBox_SofaDecode;
    std::unique_ptr<juce::Label> label_SofaDecode;
    std::unique_ptr<HeadTrackingControls> headTrackingControls;
    std::unique_ptr<juce::ComboBox> comboBox_Decoder;
    std::unique_ptr<juce::Label> label_Decoder;
    // Shows the drop zone's tooltip; the window has none of its own.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OptionGUI)
};
