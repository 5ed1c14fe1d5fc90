#include "PlayerLookAndFeel.h"

#include "TransportPalette.h"

PlayerLookAndFeel::PlayerLookAndFeel()
{
    setColour(juce::PopupMenu::backgroundColourId, TransportPalette::panelBottom);
    setColour(juce::PopupMenu::textColourId, TransportPalette::text);
    setColour(juce::PopupMenu::headerTextColourId, TransportPalette::dimText);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, TransportPalette::accent.withAlpha(0.3f));
    setColour(juce::PopupMenu::highlightedTextColourId, TransportPalette::text);
}

void PlayerLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w,
                                                   int h, int titleSpaceX, int titleSpaceW,
                                                   const juce::Image*, bool)
{
    auto area = juce::Rectangle<int>(w, h).toFloat();
    g.setGradientFill(juce::ColourGradient::vertical(TransportPalette::panelTop, 0.0f,
                                                     TransportPalette::frame, area.getBottom()));
    g.fillRect(area);
    g.setColour(TransportPalette::panelShadow);
    g.fillRect(area.removeFromBottom(1.0f));

    g.setColour(window.isActiveWindow() ? TransportPalette::text : TransportPalette::dimText);
    g.setFont(juce::Font(15.0f));
    // Centred on the window, as the editor's own title is, unless the buttons leave too little room.
    const int textWidth = juce::roundToInt(g.getCurrentFont().getStringWidthFloat(window.getName())) + 8;
    if (textWidth <= titleSpaceW && (w - textWidth) / 2 >= titleSpaceX &&
        (w + textWidth) / 2 <= titleSpaceX + titleSpaceW)
        g.drawText(window.getName(), 0, 0, w, h, juce::Justification::centred, true);
    else
        g.drawText(window.getName(), titleSpaceX, 0, titleSpaceW, h, juce::Justification::centred, true);
}

juce::Button* PlayerLookAndFeel::createDocumentWindowButton(int buttonType)
{
    juce::Path glyph;
    const bool close = buttonType == juce::DocumentWindow::closeButton;
    if (close)
    {
        glyph.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, 0.12f);
        glyph.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, 0.12f);
    }
    else
        glyph.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, 0.12f);
    auto* button = new juce::ShapeButton(close ? "close" : "minimise", TransportPalette::dimText,
                                         close ? TransportPalette::error : TransportPalette::text,
                                         TransportPalette::accent);
    button->setShape(glyph, true, true, false);
    button->setBorderSize(juce::BorderSize<int>(8));
    return button;
}
