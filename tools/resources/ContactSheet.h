#pragma once

#include "EditorMockup.h"

// One page with every embedded picture and the head model, for review without a build:
// the window put together in its three states, the pictures as they are, filmstrip frames,
// the small pictures enlarged, and the head as shaded solid and as the head view's points.
class ContactSheet
{
  public:
    ContactSheet();

    juce::Image paint() const;

  private:
    static constexpr int pageWidth = 1656;
    static constexpr int margin = 24;

    int paintTitle(juce::Graphics& g, const juce::String& text, int y) const;
    void paintCaption(juce::Graphics& g, const juce::String& text, int x, int y) const;
    int paintMockups(juce::Graphics& g, int y) const;
    int paintPictures(juce::Graphics& g, int y) const;
    int paintStrip(juce::Graphics& g, int y, const juce::String& name, const juce::Image& strip,
                   int step) const;
    int paintZoomedFrames(juce::Graphics& g, int y) const;
    int paintSmallPictures(juce::Graphics& g, int y) const;
    int paintHead(juce::Graphics& g, int y) const;
    void paintZoomed(juce::Graphics& g, const juce::Image& image, int x, int y, int zoom,
                     const juce::String& caption) const;

    juce::Typeface::Ptr typeface;
    ObjModel head;
    EditorMockup mockup;
};
