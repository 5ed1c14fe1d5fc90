#pragma once

#include "HeadPreview.h"

#include <juce_graphics/juce_graphics.h>

// The 520 x 400 window put together from the embedded pictures the way the editor draws
// them (background, channel legend, meters from the colour ramp, dial frames, value boxes,
// buttons, head points or goniometer figure), for judging the pictures in place.
class EditorMockup
{
  public:
    enum class View
    {
        head,
        goniometer,
        welcome
    };

    EditorMockup(const ObjModel& headModel, juce::Typeface::Ptr roboto) : preview(headModel), typeface(roboto)
    {
    }

    juce::Image paint(View view) const;

  private:
    void paintMeters(juce::Graphics& g) const;
    void paintDials(juce::Graphics& g) const;
    void paintValueText(juce::Graphics& g) const;
    void paintButtons(juce::Graphics& g, View view) const;
    void paintGoniometerFigure(juce::Graphics& g) const;
    void paintWelcomePanel(juce::Graphics& g) const;
    juce::Font font(float height) const { return juce::Font(typeface).withHeight(height); }

    HeadPreview preview;
    juce::Typeface::Ptr typeface;
};
