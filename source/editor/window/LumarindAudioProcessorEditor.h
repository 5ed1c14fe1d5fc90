#pragma once

#include "AltLookAndFeel_Gain.h"
#include "AltLookAndFeel_Width.h"
#include "AltLookAndFeel_YawPitchRoll.h"
#include "AltLookAndFeel_transparentButton.h"
#include "DialSlider.h"
#include "Lissajous.h"
#include "OpenGLDemo.h"
#include "OptionGUI.h"
#include "SharedDefaultLookAndFeel.h"
#include "VuMeter.h"
#include "WelcomeGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class LumarindAudioProcessor;

// The plug-in window: a fixed 520 x 400 picture with the rotation, width and gain dials, six
// level meters, and a 250 x 250 display that shows either the 3D head or the goniometer. The
// gear opens the options panel, the title strip the welcome panel.
//
// It holds no audio state. A 50 ms timer repaints the meters and reloads the dials from the
// processor whenever the processor asks for it (needsGuiUpdate); the dials write back through
// the host-notifying parameter calls, framed by change gestures while dragged. All of it runs
// on the message thread and never takes a lock the audio thread could wait on.
class LumarindAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::Button::Listener,
                                     public juce::Slider::Listener
{
  public:
    static constexpr int refreshIntervalMs = 50;
    static constexpr int width = 520;
    static constexpr int height = 400;

    explicit LumarindAudioProcessorEditor(LumarindAudioProcessor& processor);
    ~LumarindAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked(juce::Button* buttonThatWasClicked) override;
    void sliderValueChanged(juce::Slider* sliderThatWasMoved) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    // Shows the head view (viewMode 0) or the goniometer (1).
    void applyViewMode();

  private:
    void createChildren();
    void configureRotationDial(DialSlider& dial);
    void configureValueLabel(juce::Label& label);
    void configureInvisibleButton(juce::TextButton& button, juce::Colour off, juce::Colour on);
    static void setDialColours(juce::Slider& dial, juce::Colour background, juce::Colour thumb,
                               juce::Colour textBoxOutline);
    void refreshFromProcessor();
    void chooseChannelLegend(int inputConfig);
    void parkHeadView();
    void toggleOptionsPanel();
    void toggleWelcomePanel();
    void closeWelcomePanel();
    void resetHeadRotation();
    // The parameter a dial writes, or -1 for anything else.
    int parameterIndexOf(const juce::Slider* slider) const;
    static float parameterValueOf(int parameterIndex, double dialValue);
    static double dialValueOf(int parameterIndex, float parameterValue);

    LumarindAudioProcessor& lumarindProcessor;

    std::unique_ptr<OptionGUI> optionGUI;
    std::unique_ptr<WelcomeGUI> welcomeGUI;
    bool openGLCheckPending = false;
    int viewMode = 0;
    bool forceViewRefresh = false;
    int shownInputConfig = 0;

    // Installs the family's base as the default look-and-feel for as long as any editor is
    // open, so that closing one of several windows leaves the others drawn as they were.
    SharedDefaultLookAndFeel altLookAndFeel;
    AltLookAndFeel_transparentButton transparentButtonLookAndFeel;
    AltLookAndFeel_YawPitchRoll yawPitchRollLookAndFeel;
    AltLookAndFeel_Width widthLookAndFeel;
    AltLookAndFeel_Gain gainLookAndFeel;

    juce::Rectangle<int> savedHeadViewBounds;
    juce::Image headViewBackground;
    juce::Image goniometerBackground;

    std::unique_ptr<OpenGLDemoClasses::OpenGLDemo> openGLDemo;
    std::unique_ptr<Lissajous> lissajous;
    std::unique_ptr<juce::ImageButton> engrenage;
    std::array<std::unique_ptr<VuMeter>, 6> vuMeters;
    std::unique_ptr<DialSlider> sliderGain;
    std::unique_ptr<DialSlider> sliderWidth;
    std::unique_ptr<juce::TextButton> welcomeButton;
    std::unique_ptr<juce::Label> labelRotZ;
    std::unique_ptr<juce::Label> labelRotY;
    std::unique_ptr<juce::Label> labelRotX;
    std::unique_ptr<juce::ImageButton> imageButtonReset;
    std::unique_ptr<juce::ImageButton> imageButtonVue;
    std::unique_ptr<DialSlider> sliderRotZ;
    std::unique_ptr<DialSlider> sliderRotY;
    std::unique_ptr<DialSlider> sliderRotX;
    std::unique_ptr<juce::TextButton> closeButton;

    juce::Image currentBackground;
    juce::Image channelLegend;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LumarindAudioProcessorEditor)
};
