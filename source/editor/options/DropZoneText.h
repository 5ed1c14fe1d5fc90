#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The SOFA drop zone's message as it is drawn: left-aligned lines in a block centred
// vertically in an area. The message's line feeds break its lines; a line wider than the
// area breaks again, preferably after a '/' (so a long path wraps between its folders), else
// after a blank, else between two characters. When the lines are too many for the area's
// height, the middle of the file path in the message gives way to an ellipsis, no more than
// needed, so that the lines after the path stay in view.
class DropZoneText
{
  public:
    // `path` is the part of `message` that may be shortened; empty when there is none.
    DropZoneText(const juce::String& message, const juce::String& path, juce::Rectangle<float> area,
                 const juce::Font& font);

    const juce::StringArray& getLines() const { return lines; }
    // Where line `index` is drawn, as wide as its text.
    juce::Rectangle<float> getLineBounds(int index) const;
    bool isPathShortened() const { return pathShortened; }

    // In the context's current colour.
    void draw(juce::Graphics& g) const;

  private:
    juce::StringArray layOut(const juce::String& text) const;
    void breakLine(juce::String text, juce::StringArray& into) const;
    int charactersThatFit(const juce::String& text) const;
    static int breakPoint(const juce::String& text, int fit);
    bool fits(const juce::StringArray& candidate) const;
    static juce::String shorten(const juce::String& path, int keep);

    juce::Font font;
    juce::Rectangle<float> area;
    juce::StringArray lines;
    bool pathShortened = false;
};
