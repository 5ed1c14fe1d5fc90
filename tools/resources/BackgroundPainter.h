#pragma once

#include "DisplayPainter.h"
#include "LegendPainter.h"
#include "UiFont.h"

// The 520 x 400 window background: title strip, the input and output meter panels with
// their dB scales, the display in the middle, and the dial panel with its captions.
class BackgroundPainter
{
  public:
    enum class Display
    {
        headDisc,
        goniometer
    };

    explicit BackgroundPainter(const UiFont& uiFont) : font(uiFont), display(uiFont), legend(uiFont) {}

    juce::Image paint(Display mode) const;

  private:
    void paintWindow(juce::Graphics& g) const;
    void paintTitleStrip(juce::Graphics& g) const;
    void paintLogo(juce::Graphics& g, juce::Point<float> centre) const;
    void paintMeterPanel(juce::Graphics& g, juce::Rectangle<float> panel, const int* meterX, int meterCount,
                         bool scaleOnLeft, const juce::String& title) const;
    void paintTroughs(juce::Graphics& g, const int* meterX, int meterCount) const;
    void paintScale(juce::Graphics& g, float firstTroughX, float lastTroughX, bool numbersOnLeft) const;
    void paintDialPanel(juce::Graphics& g) const;
    void paintCaption(juce::Graphics& g, const juce::String& text, float centreX, float baselineY) const;

    const UiFont& font;
    DisplayPainter display;
    LegendPainter legend;
};
