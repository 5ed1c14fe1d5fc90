#include "DropZoneText.h"

namespace
{
const juce::String ellipsis = juce::String::charToString(static_cast<juce::juce_wchar>(0x2026));
} // namespace

DropZoneText::DropZoneText(const juce::String& message, const juce::String& path,
                           juce::Rectangle<float> area_, const juce::Font& font_)
    : font(font_), area(area_)
{
    lines = layOut(message);
    if (fits(lines) || path.isEmpty() || !message.contains(path))
        return;

    // The longest shortened path with which everything fits; with none, the shortest one.
    int low = 0, high = path.length() - 1;
    while (low < high)
    {
        const int keep = (low + high + 1) / 2;
        if (fits(layOut(message.replaceFirstOccurrenceOf(path, shorten(path, keep)))))
            low = keep;
        else
            high = keep - 1;
    }
    lines = layOut(message.replaceFirstOccurrenceOf(path, shorten(path, low)));
    pathShortened = true;
}

juce::Rectangle<float> DropZoneText::getLineBounds(int index) const
{
    const float height = font.getHeight();
    const float top = area.getY() + (area.getHeight() - height * static_cast<float>(lines.size())) * 0.5f;
    return {area.getX(), top + height * static_cast<float>(index), font.getStringWidthFloat(lines[index]),
            height};
}

void DropZoneText::draw(juce::Graphics& g) const
{
    g.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto bounds = getLineBounds(i);
        g.drawSingleLineText(lines[i], juce::roundToInt(bounds.getX()),
                             juce::roundToInt(bounds.getY() + font.getAscent()));
    }
}

juce::StringArray DropZoneText::layOut(const juce::String& text) const
{
    juce::StringArray result;
    for (const auto& paragraph : juce::StringArray::fromLines(text))
        breakLine(paragraph, result);
    // Empty lines at the end take no room, as in JUCE's own fitted text.
    while (!result.isEmpty() && result[result.size() - 1].trim().isEmpty())
        result.remove(result.size() - 1);
    return result;
}

void DropZoneText::breakLine(juce::String text, juce::StringArray& into) const
{
    while (text.isNotEmpty() && font.getStringWidthFloat(text) > area.getWidth())
    {
        const int fit = juce::jmax(1, charactersThatFit(text));
        const int cut = breakPoint(text, fit);
        into.add(text.substring(0, cut).trimEnd());
        text = text.substring(cut);
        if (text.startsWithChar(' '))
            text = text.substring(1);
    }
    into.add(text);
}

// After the last '/' among the first `fit` characters if it leaves the line at least half
// full, so that folder names stay whole; else after the last '/' or blank; else at `fit`.
int DropZoneText::breakPoint(const juce::String& text, int fit)
{
    int slash = 0, any = 0;
    for (int i = fit; i > 0 && (slash == 0 || any == 0); --i)
    {
        const auto c = text[i - 1];
        if (text.substring(0, i).trim().isEmpty())
            break;
        if (c == '/' && slash == 0)
            slash = i;
        if ((c == '/' || c == ' ') && any == 0)
            any = i;
    }
    if (slash >= fit / 2)
        return slash;
    return any > 0 ? any : fit;
}

int DropZoneText::charactersThatFit(const juce::String& text) const
{
    int low = 0, high = text.length();
    while (low < high)
    {
        const int count = (low + high + 1) / 2;
        if (font.getStringWidthFloat(text.substring(0, count)) <= area.getWidth())
            low = count;
        else
            high = count - 1;
    }
    return low;
}

bool DropZoneText::fits(const juce::StringArray& candidate) const
{
    return font.getHeight() * static_cast<float>(candidate.size()) <= area.getHeight();
}

juce::String DropZoneText::shorten(const juce::String& path, int keep)
{
    // More of the end than of the beginning: the file's name tells sets apart.
    const int head = keep / 3;
    return path.substring(0, head) + ellipsis + path.substring(path.length() - (keep - head));
}
