/*
 * Sets the palette, paints buttons and option lists as vector shapes, and draws a dial by copying
 * one frame out of a filmstrip. For a button, the base colour is settled first, then the outline
 * is built and filled. For a dial, the slider position is clamped and turned into a frame number,
 * which gives the source row of the region to copy. The drawing methods keep no state between
 * paints.
 */
#include "AltLookAndFeel.h"

#include "BinaryData.h"

#include <algorithm>
#include <cmath>

AltLookAndFeel::AltLookAndFeel()
{
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff000000));
    setColour(juce::ComboBox::buttonColourId, juce::Colour(0xff000000));
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0xfff5f5f5));
    setColour(juce::ComboBox::arrowColourId, juce::Colour(0xffffffff));
    setColour(juce::ComboBox::textColourId, juce::Colour(0xffffffff));
    // The first byte is the alpha: 0xbf is 191 of 255, so this highlight is about three quarters
    // opaque.
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xbf5ec5da));
    setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xbf5ec5da));
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::textColourOnId, juce::Colour(0xffffffff));
    setColour(juce::TextButton::textColourOffId, juce::Colour(0xffffffff));
}

// A new typeface on every call: JUCE's typeface cache keeps the one it asked for, so the
// font is parsed once per cache lifetime, not once per paint.
juce::Typeface::Ptr AltLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // Only the default sans-serif placeholder name is answered with the embedded font; a font that
    // names another typeface goes to the base class.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return juce::Typeface::createSystemTypefaceFor(
            BinaryData::RobotoRegular_ttf, static_cast<size_t>(BinaryData::RobotoRegular_ttfSize));
    return juce::LookAndFeel::getTypefaceForFont(font);
}

void AltLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour& backgroundColour, bool isMouseOverButton,
                                          bool isButtonDown)
{
    // Focus shows through saturation alone. The palette's white has a saturation of 0, which stays
    // 0 when multiplied, so a focused white button looks like an unfocused one.
    auto base = backgroundColour.withMultipliedSaturation(button.hasKeyboardFocus(true) ? 1.3f : 0.9f)
                    .withMultipliedAlpha(button.isEnabled() ? 0.9f : 0.5f);
    // Pressed is tested first, since the mouse is usually over a pressed button too and the
    // stronger contrast should win.
    if (isButtonDown)
        base = base.contrasting(0.2f);
    else if (isMouseOverButton)
        base = base.contrasting(0.1f);

    // One pixel less than the button, because the outline starts at 0.5 and its stroke reaches
    // half a pixel to either side. At a width of 80 the path runs from 0.5 to 79.5 and the stroke
    // covers 0 to 80.
    const float width = static_cast<float>(button.getWidth()) - 1.0f;
    const float height = static_cast<float>(button.getHeight()) - 1.0f;
    // A button one pixel wide or high, or smaller, gets no shape; this also keeps drawButtonShape
    // from dividing by a zero height.
    if (width > 0.0f && height > 0.0f)
        drawButtonShape(g, buttonOutline(button, width, height), base, height);

    // Drawn last, so that the red frame lies over the shape, square even where the corners are
    // round.
    if (button.getToggleState())
    {
        g.setColour(juce::Colour(0xe6ff0000));
        g.drawRect(0.0f, 0.0f, static_cast<float>(button.getWidth()), static_cast<float>(button.getHeight()),
                   1.0f);
    }
}

// Corners stay square where the button meets a neighbour on either adjoining edge.
juce::Path AltLookAndFeel::buttonOutline(const juce::Button& button, float width, float height)
{
    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();
    constexpr float cornerSize = 4.0f;

    juce::Path outline;
    // The flags run top left, top right, bottom left, bottom right. A button joined only on its
    // left gets square corners at top left and bottom left and round ones on the right.
    outline.addRoundedRectangle(0.5f, 0.5f, width, height, cornerSize, cornerSize, !(left || top),
                                !(right || top), !(left || bottom), !(right || bottom));
    return outline;
}

void AltLookAndFeel::drawButtonShape(juce::Graphics& g, const juce::Path& outline, juce::Colour base,
                                     float height)
{
    const float brightness = base.getBrightness();
    const float alpha = base.getFloatAlpha();

    g.setGradientFill(juce::ColourGradient::vertical(base.brighter(0.2f), 0.0f, base.darker(0.25f), height));
    g.fillPath(outline);

    // The highlight fades with the square of the brightness: at alpha 0.9 a white base gives 0.36,
    // one of half brightness only 0.09.
    g.setColour(juce::Colours::white.withAlpha(0.4f * alpha * brightness * brightness));
    // The highlight is moved down by a pixel, then squeezed to stay inside the outline. At height
    // 20 the factor is 0.92, which takes the top edge from 0.5 to 1.38 and the bottom edge from
    // 20.5 to 19.78.
    g.strokePath(outline, juce::PathStrokeType(1.0f),
                 juce::AffineTransform::translation(0.0f, 1.0f).scaled(1.0f, (height - 1.6f) / height));

    g.setColour(juce::Colour(0xffffffff));
    g.strokePath(outline, juce::PathStrokeType(1.0f));
}

juce::Font AltLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return juce::Font(14.0f);
}

void AltLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                  int buttonW, int buttonH, juce::ComboBox& box)
{
    g.fillAll(box.findColour(juce::ComboBox::backgroundColourId));
    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRect(0, 0, width, height, 1);

    const auto x = static_cast<float>(buttonX);
    const auto y = static_cast<float>(buttonY);
    const auto w = static_cast<float>(buttonW);
    const auto h = static_cast<float>(buttonH);
    constexpr float arrowX = 0.3f;
    constexpr float arrowH = 0.2f;

    juce::Path arrows;
    // The upper arrow points up and the lower one down, with a tenth of the height between them.
    // In a 20 x 20 button area at the origin they span rows 5 to 9 and 11 to 15, both from x = 6
    // to 14.
    arrows.addTriangle(x + w * 0.5f, y + h * (0.45f - arrowH), x + w * (1.0f - arrowX), y + h * 0.45f,
                       x + w * arrowX, y + h * 0.45f);
    arrows.addTriangle(x + w * 0.5f, y + h * (0.55f + arrowH), x + w * (1.0f - arrowX), y + h * 0.55f,
                       x + w * arrowX, y + h * 0.55f);

    // The arrows keep their strength on a disabled box: the lists stay readable while the
    // panel greys out what cannot be chosen.
    g.setColour(box.findColour(juce::ComboBox::arrowColourId).withMultipliedAlpha(0.7f));
    g.fillPath(arrows);
}

juce::Font AltLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return juce::Font(14.0f);
}

// The inner 60 x 60 of each frame: the knob keeps 5 pixels clear of the frame's edge.
void AltLookAndFeel::drawRotarySlider(juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                                      juce::Slider&)
{
    // At position 0.5 this is frame 63, copied from row 63 * 70 + 5 = 4415. The destination is
    // fixed and the area passed in is ignored, so a changed slider layout does not move the knob.
    const float k = frameIndex(sliderPos, 126.0f);
    const int sourceY = static_cast<int>(k * frameSize + 5.0f);
    drawFilmstripRegion(g, BinaryData::bouton_AW_70x70_png, BinaryData::bouton_AW_70x70_pngSize,
                        {50, 8, 60, 60}, {5, sourceY, 60, 60});
}

void AltLookAndFeel::drawFilmstripRegion(juce::Graphics& g, const char* pngData, int pngSize,
                                         juce::Rectangle<int> destination, juce::Rectangle<int> source)
{
    const auto strip = juce::ImageCache::getFromMemory(pngData, pngSize);
    g.drawImage(strip, destination.getX(), destination.getY(), destination.getWidth(),
                destination.getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

float AltLookAndFeel::clampedPosition(float position)
{
    // NaN fails the >= test and so becomes 0. Testing for < 0 instead would let it through
    // std::min and on to the callers' conversion to int, which is undefined for NaN.
    return position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
}

float AltLookAndFeel::frameIndex(float position, float lastFrame)
{
    // lastFrame is an index, not a count, and only position 1 reaches it: with 126, a position of
    // 0.999 still gives frame 125.
    return std::floor(clampedPosition(position) * lastFrame);
}
