#include "BackgroundPainter.h"

#include "Drawing.h"
#include "Theme.h"

namespace
{
constexpr float captionHeight = 9.5f;
constexpr float captionTracking = 0.14f;

const juce::Rectangle<float> inputPanel{14.0f, 37.0f, 94.0f, 262.0f};
const juce::Rectangle<float> outputPanel{412.0f, 37.0f, 94.0f, 262.0f};
const juce::Rectangle<float> dialPanel{8.0f, 305.0f, 504.0f, 91.0f};

juce::String minusSign()
{
    return juce::String::charToString(static_cast<juce::juce_wchar>(0x2212));
}

juce::String decibelText(int decibels)
{
    if (decibels > 0)
        return "+" + juce::String(decibels);
    if (decibels < 0)
        return minusSign() + juce::String(-decibels);
    return "0";
}
} // namespace

juce::Image BackgroundPainter::paint(Display mode) const
{
    juce::Image image(juce::Image::RGB, Theme::windowWidth, Theme::windowHeight, true);
    {
        juce::Graphics g(image);
        paintWindow(g);
        Drawing::addGrain(image, image.getBounds(), 1, 0x0badcafeu);
        paintTitleStrip(g);
        paintMeterPanel(g, inputPanel, Theme::inputMeterX, 4, true, "INPUT");
        paintMeterPanel(g, outputPanel, Theme::outputMeterX, 2, false, "OUTPUT");
        legend.draw(g, "LR", static_cast<float>(Theme::outputMeterX[0]) + 1.5f,
                    static_cast<float>(Theme::legendTop));
        g.setColour(Theme::textDim);
        font.drawLine(g, "VIEW", Theme::viewButton.toFloat().getCentreX(), 77.0f, 7.5f, 0.12f,
                      juce::Justification::horizontallyCentred);
        if (mode == Display::headDisc)
            display.paintHeadDisc(g);
        else
            display.paintGoniometerFace(g);
        paintDialPanel(g);
    }
    return image;
}

void BackgroundPainter::paintWindow(juce::Graphics& g) const
{
    g.setGradientFill(juce::ColourGradient::vertical(Theme::windowTop, 0.0f, Theme::windowBottom,
                                                     static_cast<float>(Theme::windowHeight)));
    g.fillAll();
    // A soft light pool behind the display lifts the middle of the window.
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.045f), 268.0f, 150.0f,
                                           juce::Colours::transparentWhite, 268.0f + 260.0f, 150.0f, true));
    g.fillAll();
}

void BackgroundPainter::paintTitleStrip(juce::Graphics& g) const
{
    const auto strip = juce::Rectangle<float>(0.0f, 0.0f, Theme::windowWidth, Theme::titleHeight);
    g.setGradientFill(
        juce::ColourGradient::vertical(Theme::titleTop, 0.0f, Theme::titleBottom, strip.getBottom()));
    g.fillRect(strip);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.fillRect(strip.withTop(strip.getBottom() - 1.0f));
    g.setColour(juce::Colours::white.withAlpha(0.07f));
    g.fillRect(strip.withTop(strip.getBottom()).withHeight(1.0f));
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    g.fillRect(strip.withHeight(1.0f));

    paintLogo(g, {20.0f, 15.0f});
    g.setColour(Theme::textBright);
    font.drawLine(g, "ORVELLA", 34.0f, 20.0f, 17.0f, 0.16f, juce::Justification::left);
    const float wordWidth = font.lineWidth("ORVELLA", 17.0f, 0.16f);
    g.setColour(Theme::accent.withAlpha(0.85f));
    font.drawLine(g, "BINAURAL", 34.0f + wordWidth + 9.0f, 20.0f, 9.5f, 0.18f, juce::Justification::left);
    g.setColour(Theme::textDim);
    font.drawLine(g, "FIRST-ORDER AMBISONICS DECODER", 476.0f - 12.0f, 19.0f, 8.5f, 0.14f,
                  juce::Justification::right);
    Drawing::engravedLine(g, {471.5f, 7.0f, 471.5f, 23.0f});
}

// A head seen from above inside two sound rings: the plug-in's mark.
void BackgroundPainter::paintLogo(juce::Graphics& g, juce::Point<float> centre) const
{
    constexpr float pi = juce::MathConstants<float>::pi;
    g.setColour(Theme::accent);
    for (float side : {-1.0f, 1.0f})
    {
        for (float radius : {6.5f, 9.5f})
        {
            const float mid = side * pi * 0.5f;
            g.strokePath(
                Drawing::arc(centre, radius, mid - 0.7f, mid + 0.7f),
                juce::PathStrokeType(1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    g.setColour(Theme::gold);
    g.fillPath(Drawing::circle(centre, 3.2f));
}

void BackgroundPainter::paintMeterPanel(juce::Graphics& g, juce::Rectangle<float> panel, const int* meterX,
                                        int meterCount, bool scaleOnLeft, const juce::String& title) const
{
    Drawing::raisedPanel(g, panel, 6.0f);
    const float firstX = static_cast<float>(meterX[0]);
    const float lastX = static_cast<float>(meterX[meterCount - 1]);
    paintScale(g, firstX - 1.0f, lastX + Theme::meterWidth + 1.0f, scaleOnLeft);
    paintTroughs(g, meterX, meterCount);
    paintCaption(g, title, (firstX + lastX + Theme::meterWidth) * 0.5f, 55.0f);
}

void BackgroundPainter::paintTroughs(juce::Graphics& g, const int* meterX, int meterCount) const
{
    for (int i = 0; i < meterCount; ++i)
    {
        const auto slot = juce::Rectangle<float>(static_cast<float>(meterX[i]) - 1.0f, Theme::meterTop - 1.0f,
                                                 Theme::meterWidth + 2.0f, Theme::meterHeight + 2.0f);
        g.setColour(juce::Colours::white.withAlpha(0.07f));
        g.fillRoundedRectangle(slot.expanded(1.0f).translated(0.0f, 0.5f), 2.0f);
        g.setColour(Theme::trough);
        g.fillRoundedRectangle(slot, 1.5f);
        // Graduations seen through the empty part of the bar.
        g.setColour(juce::Colours::white.withAlpha(0.09f));
        for (int db = 10; db > -60; db -= 10)
            g.fillRect(slot.getX(), std::floor(Theme::meterY(static_cast<float>(db))), slot.getWidth(), 1.0f);
    }
}

void BackgroundPainter::paintScale(juce::Graphics& g, float firstTroughX, float lastTroughX,
                                   bool numbersOnLeft) const
{
    constexpr float numberHeight = 9.0f;
    const float halfCap = font.capHeight(numberHeight) * 0.5f;
    for (int db = 10; db >= -60; db -= 5)
    {
        const bool major = db % 10 == 0;
        const float y = std::floor(Theme::meterY(static_cast<float>(db))) + 0.5f;
        const float length = major ? 5.0f : 3.0f;
        g.setColour(db == 0 ? Theme::gold : Theme::tickColour.withAlpha(major ? 1.0f : 0.6f));
        g.drawLine({firstTroughX - 2.0f - length, y, firstTroughX - 2.0f, y}, 1.0f);
        g.drawLine({lastTroughX + 2.0f, y, lastTroughX + 2.0f + length, y}, 1.0f);
        if (!major)
            continue;
        g.setColour(db == 0 ? Theme::gold : Theme::textMid);
        const float x = numbersOnLeft ? firstTroughX - 9.0f : lastTroughX + 9.0f;
        font.drawLine(g, decibelText(db), x, y + halfCap - 0.5f, numberHeight, 0.02f,
                      numbersOnLeft ? juce::Justification::right : juce::Justification::left);
    }
}

void BackgroundPainter::paintDialPanel(juce::Graphics& g) const
{
    Drawing::raisedPanel(g, dialPanel, 6.0f);
    Drawing::engravedLine(g, {147.5f, 316.0f, 147.5f, 386.0f});
    Drawing::engravedLine(g, {386.5f, 316.0f, 386.5f, 386.0f});

    const char* rotationCaptions[] = {"YAW", "PITCH", "ROLL"};
    for (int i = 0; i < 3; ++i)
        paintCaption(g, rotationCaptions[i], Theme::rotationDialCentres[i].x, 351.0f);
    paintCaption(g, "WIDTH", Theme::widthValueBox.toFloat().getCentreX(), 357.0f);
    paintCaption(g, "GAIN", Theme::gainValueBox.toFloat().getCentreX(), 356.0f);
}

void BackgroundPainter::paintCaption(juce::Graphics& g, const juce::String& text, float centreX,
                                     float baselineY) const
{
    g.setColour(Theme::textMid);
    font.drawLine(g, text, centreX, baselineY, captionHeight, captionTracking,
                  juce::Justification::horizontallyCentred);
}
