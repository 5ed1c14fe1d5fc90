#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The base of the editor's look-and-feel family: a small fixed palette, Roboto as the
// default sans-serif typeface, text of height 14 on buttons and option lists, and dials
// drawn as frames of pre-rendered filmstrips instead of vectors. The editor installs one
// instance as the process-wide default (SharedDefaultLookAndFeel); the variants are set on
// single controls.
class AltLookAndFeel : public juce::LookAndFeel_V3
{
  public:
    AltLookAndFeel();

    // juce::LookAndFeel
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // juce::Button::LookAndFeelMethods
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    // juce::ComboBox::LookAndFeelMethods
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;

    // juce::Slider::LookAndFeelMethods: the lit-arc knob of the width dial.
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

  protected:
    // Every filmstrip frame is a 70 x 70 square; frame k starts at row 70 k.
    static constexpr float frameSize = 70.0f;

    // Copies one region of an embedded filmstrip PNG into the component. The strip comes
    // from JUCE's image cache, so it is decoded once and not held here.
    static void drawFilmstripRegion(juce::Graphics& g, const char* pngData, int pngSize,
                                    juce::Rectangle<int> destination, juce::Rectangle<int> source);

    // A position outside 0..1 (a slider without a range gives NaN) is taken as the nearer
    // end, so that no frame outside the strip is asked for.
    static float clampedPosition(float position);
    // floor(position x lastFrame) in single precision.
    static float frameIndex(float position, float lastFrame);

  private:
    static void drawButtonShape(juce::Graphics& g, const juce::Path& outline, juce::Colour base,
                                float height);
    static juce::Path buttonOutline(const juce::Button& button, float width, float height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AltLookAndFeel)
};
