#pragma once

#include "TransportLookAndFeel.h"

// The player window's frame: a dark title bar in the strip's colours, with quiet minimise and
// close glyphs, the Options button drawn as the strip's buttons, and dark menus. The editor
// inside keeps the plug-in's own look (the window gives it the default family explicitly).
class PlayerLookAndFeel : public TransportLookAndFeel
{
  public:
    PlayerLookAndFeel();

    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                    int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                    bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;
};
