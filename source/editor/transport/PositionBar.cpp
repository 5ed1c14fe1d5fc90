/*
 * Maps between samples of the file and pixels along a track, and settles whether the player or the
 * user decides the position shown. The player's reports enter through setPosition(), which drops
 * them during a drag and until heldUntil. Mouse and keys go through holdAt(), which sets both the
 * position and that deadline. Each way in clamps, so shown stays within 0 to length, as paint()
 * relies on.
 */
#include "PositionBar.h"

#include "TransportPalette.h"

#include <algorithm>
#include <cmath>

PositionBar::PositionBar()
{
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
    // Repaints when the mouse enters or leaves, since paint() draws a larger thumb under it.
    setRepaintsOnMouseActivity(true);
}

void PositionBar::setLength(juce::int64 lengthInSamples)
{
    length = std::max<juce::int64>(lengthInSamples, 0);
    shown = std::clamp<juce::int64>(shown, 0, length);
    // A new length ends a drag and a hold, so the player's next report shows at once. A mouse
    // button still down does nothing more until it is pressed again.
    dragging = false;
    heldUntil = 0;
    setMouseCursor(length > 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void PositionBar::setPosition(juce::int64 fileSample)
{
    if (dragging || juce::Time::getMillisecondCounter() < heldUntil)
        return;
    const auto clamped = std::clamp<juce::int64>(fileSample, 0, length);
    if (clamped == shown)
        return;
    shown = clamped;
    repaint();
}

juce::Rectangle<float> PositionBar::getTrackArea() const
{
    // A thumb's radius is left free at each end so that the thumb is not cut off: in a bar 212
    // wide the track runs from x 6 to 206.
    const auto bounds = getLocalBounds().toFloat();
    return {bounds.getX() + thumbRadius, bounds.getCentreY() - 0.5f * trackHeight,
            bounds.getWidth() - 2.0f * thumbRadius, trackHeight};
}

juce::int64 PositionBar::sampleAt(float x) const
{
    const auto track = getTrackArea();
    if (length <= 0 || track.getWidth() <= 0.0f)
        return 0;
    // In that bar, with 480000 samples, x 56 gives (56 - 6) / 200 = 0.25 and so sample 120000; an
    // x beyond either end gives 0 or 480000.
    const double fraction = std::clamp((x - track.getX()) / track.getWidth(), 0.0f, 1.0f);
    return std::clamp<juce::int64>(
        static_cast<juce::int64>(std::llround(fraction * static_cast<double>(length))), 0, length);
}

float PositionBar::xOf(juce::int64 fileSample) const
{
    const auto track = getTrackArea();
    if (length <= 0)
        return track.getX();
    // Divided in double because a float holds each whole number exactly only up to 16777216, under
    // six minutes at 48 kHz.
    return track.getX() + track.getWidth() * static_cast<float>(static_cast<double>(fileSample) /
                                                                static_cast<double>(length));
}

void PositionBar::paint(juce::Graphics& g)
{
    const auto track = getTrackArea();
    const float enabledAlpha = isEnabled() ? 1.0f : 0.4f;
    const float radius = track.getHeight() * 0.5f;

    g.setColour(TransportPalette::well.withMultipliedAlpha(enabledAlpha));
    g.fillRoundedRectangle(track.expanded(1.0f), radius + 1.0f);
    g.setColour(TransportPalette::panelEdge.withMultipliedAlpha(0.6f * enabledAlpha));
    g.drawRoundedRectangle(track.expanded(1.0f), radius + 1.0f, 1.0f);
    if (length <= 0)
        return;

    const float x = xOf(shown);
    g.setGradientFill(juce::ColourGradient::horizontal(
        TransportPalette::accent.darker(0.3f).withMultipliedAlpha(enabledAlpha), track.getX(),
        TransportPalette::accent.withMultipliedAlpha(enabledAlpha), std::max(x, track.getX() + 1.0f)));
    // At least as wide as it is high, so that the rounded ends keep their shape at the start of
    // the file.
    g.fillRoundedRectangle(track.withRight(std::max(x, track.getX() + track.getHeight())), radius);

    const bool hot = isEnabled() && (dragging || isMouseOver());
    const float r = hot ? thumbRadius : thumbRadius - 1.0f;
    const auto thumb = juce::Rectangle<float>(2.0f * r, 2.0f * r).withCentre({x, track.getCentreY()});
    g.setColour(TransportPalette::panelShadow.withAlpha(0.6f * enabledAlpha));
    g.fillEllipse(thumb.translated(0.0f, 1.0f));
    g.setColour(TransportPalette::text.withMultipliedAlpha(enabledAlpha));
    g.fillEllipse(thumb);
    g.setColour(TransportPalette::accent.withMultipliedAlpha(enabledAlpha));
    g.fillEllipse(thumb.reduced(r * 0.55f));
}

void PositionBar::showSeek(juce::int64 fileSample)
{
    holdAt(std::clamp<juce::int64>(fileSample, 0, length));
}

void PositionBar::holdAt(juce::int64 fileSample)
{
    heldUntil = juce::Time::getMillisecondCounter() + holdAfterSeekMs;
    if (fileSample == shown)
        return;
    shown = fileSample;
    repaint();
}

void PositionBar::seekTo(float x, bool always)
{
    const auto sample = sampleAt(x);
    // Compared before holdAt(), which overwrites shown. A press seeks even to the sample already
    // shown, a drag only when the sample changes.
    const bool moved = sample != shown;
    holdAt(sample);
    if ((moved || always) && onSeek)
        onSeek(sample);
}

void PositionBar::mouseDown(const juce::MouseEvent& event)
{
    if (length <= 0 || !isEnabled() || !event.mods.isLeftButtonDown())
        return;
    dragging = true;
    seekTo(event.position.x, true);
}

void PositionBar::mouseDrag(const juce::MouseEvent& event)
{
    if (dragging)
        seekTo(event.position.x, false);
}

void PositionBar::mouseUp(const juce::MouseEvent&)
{
    if (!dragging)
        return;
    dragging = false;
    // The hold starts afresh at release, because a mouse held still may have let the last one run
    // out.
    heldUntil = juce::Time::getMillisecondCounter() + holdAfterSeekMs;
    repaint();
}
