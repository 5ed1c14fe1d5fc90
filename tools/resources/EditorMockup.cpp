#include "EditorMockup.h"

#include "BinaryData.h"

#include <cmath>

namespace
{
juce::Image picture(const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom(data, static_cast<size_t>(size));
}

void drawFrame(juce::Graphics& g, const juce::Image& strip, int frame, juce::Rectangle<int> source,
               juce::Rectangle<int> destination)
{
    g.drawImage(strip, destination.getX(), destination.getY(), destination.getWidth(),
                destination.getHeight(), source.getX(), source.getY() + 70 * frame, source.getWidth(),
                source.getHeight());
}
} // namespace

juce::Image EditorMockup::paint(View view) const
{
    const bool goniometer = view == View::goniometer;
    juce::Image window(juce::Image::RGB, 520, 400, true);
    juce::Graphics g(window);
    const auto background = goniometer ? picture(BinaryData::InterfaceOrvellagoniometre_nue_jpg,
                                                 BinaryData::InterfaceOrvellagoniometre_nue_jpgSize)
                                       : picture(BinaryData::InterfaceOrvellatete3D_nue_jpg,
                                                 BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    g.drawImageAt(background, 0, 0);
    g.drawImageAt(picture(BinaryData::WYZX_png, BinaryData::WYZX_pngSize), 51, 281);
    paintMeters(g);
    if (goniometer)
        paintGoniometerFigure(g);
    else
        g.drawImageAt(preview.points(background.getClippedImage({143, 43, 250, 250}), {0.58f, 0.5f, 0.5f}),
                      143, 43);
    g.setOpacity(1.0f);
    paintDials(g);
    paintValueText(g);
    paintButtons(g, view);
    if (view == View::welcome)
        paintWelcomePanel(g);
    return window;
}

void EditorMockup::paintMeters(juce::Graphics& g) const
{
    const auto ramp = picture(BinaryData::vuMeterVertical_png, BinaryData::vuMeterVertical_pngSize);
    const float levels[] = {0.80f, 0.66f, 0.58f, 0.49f, 0.87f, 0.84f};
    const int x[] = {54, 64, 74, 84, 452, 462};
    for (int i = 0; i < 6; ++i)
    {
        const int destY = static_cast<int>(209.0f * (1.0f - levels[i]));
        const int destH = static_cast<int>(209.0f * levels[i]);
        const int srcY = static_cast<int>(143.0f * (1.0f - levels[i]));
        const int srcH = static_cast<int>(143.0f * levels[i]);
        g.drawImage(ramp, x[i], 65 + destY, 3, destH, 0, srcY, 10, srcH);
    }
}

void EditorMockup::paintDials(juce::Graphics& g) const
{
    const auto width = picture(BinaryData::bouton_AW_70x70_png, BinaryData::bouton_AW_70x70_pngSize);
    const auto gain = picture(BinaryData::bouton_G_70x70_png, BinaryData::bouton_G_70x70_pngSize);
    const auto turn = picture(BinaryData::bouton_360_70x70_png, BinaryData::bouton_360_70x70_pngSize);
    drawFrame(g, width, 126, {5, 5, 60, 60}, {17 + 50, 324 + 8, 60, 60});
    drawFrame(g, gain, 63, {0, 0, 70, 70}, {395 + 45, 326, 70, 70});
    const int frames[] = {14, 0, 172}; // +30, 0, -16 degrees
    const int x[] = {160, 232, 306};
    for (int i = 0; i < 3; ++i)
        drawFrame(g, turn, frames[i], {0, 0, 70, 70}, {x[i], 325, 70, 70});
}

void EditorMockup::paintValueText(juce::Graphics& g) const
{
    const juce::String degree = juce::String::charToString(static_cast<juce::juce_wchar>(0xb0));
    const char* values[] = {"28", "0", "-16"};
    const int x[] = {174, 246, 319};
    g.setFont(font(13.0f));
    g.setColour(juce::Colour(0xffab7a88));
    for (int i = 0; i < 3; ++i)
        g.drawText(juce::String(values[i]) + degree, x[i], 362, 44, 16, juce::Justification::centred);

    const juce::Rectangle<int> boxes[] = {{19, 364, 41, 15}, {397, 363, 41, 15}};
    const char* texts[] = {"100 %", "0 dB"};
    for (int i = 0; i < 2; ++i)
    {
        g.setColour(juce::Colour(0x5092928d));
        g.fillRect(boxes[i]);
        g.setColour(juce::Colour(0xffd7d7d7));
        g.setFont(font(13.0f));
        g.drawText(texts[i], boxes[i], juce::Justification::centred);
    }
}

void EditorMockup::paintButtons(juce::Graphics& g, View view) const
{
    g.setOpacity(0.85f);
    g.drawImage(picture(BinaryData::engrenage_png, BinaryData::engrenage_pngSize),
                {482.0f, 5.0f, 18.0f, 18.0f}, juce::RectanglePlacement::centred);
    g.setOpacity(1.0f);
    const auto icon = view == View::goniometer
                          ? picture(BinaryData::vue_on_png, BinaryData::vue_on_pngSize)
                          : picture(BinaryData::vue_off_png, BinaryData::vue_off_pngSize);
    g.drawImageAt(icon, 418, 46);
}

void EditorMockup::paintGoniometerFigure(juce::Graphics& g) const
{
    const float cx = 125.0f, cy = 125.0f;
    juce::Path path;
    for (int k = 0; k < 256; ++k)
    {
        const float t = static_cast<float>(k) / 256.0f * 6.2831855f;
        const float left = 0.62f * std::sin(3.0f * t) + 0.25f * std::sin(7.0f * t + 0.4f);
        const float right = 0.55f * std::sin(3.0f * t + 0.5f) + 0.2f * std::sin(5.0f * t);
        const float x = (left - right) * 0.5f * cx + cx;
        const float y = cy + (left + right) * 0.5f * cy;
        if (k == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    juce::Graphics::ScopedSaveState state(g);
    g.setOrigin(143, 43);
    g.setColour(juce::Colour(0xbfceb16f));
    g.strokePath(path, juce::PathStrokeType(1.0f));
    path.closeSubPath();
    juce::ColourGradient fill(juce::Colour(0xffceb16f).withAlpha(0.08f), cx, cy, juce::Colour(0xe65ec5da),
                              cx + 30.0f, cy + 30.0f, true);
    g.setGradientFill(fill);
    g.fillPath(path);
}

void EditorMockup::paintWelcomePanel(juce::Graphics& g) const
{
    g.drawImageAt(picture(BinaryData::welcome_png, BinaryData::welcome_pngSize), 160, 30);
    g.setColour(juce::Colour(0xfffcfcfc));
    g.setFont(font(18.0f));
    g.drawText("Orvella v1.2", 160 + 22, 30 + 55, 175, 52, juce::Justification::centred);
    g.setColour(juce::Colour(0xffe10035));
    g.setFont(font(14.0f));
    g.drawText("orvella.example", 160 + 26, 30 + 239, 168, 22, juce::Justification::centred);
}
