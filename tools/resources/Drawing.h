#pragma once

#include <juce_graphics/juce_graphics.h>

// Small drawing helpers shared by the painters.
namespace Drawing
{
// The point at the given radius and angle (radians, clockwise from 12 o'clock).
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle);

juce::Path circle(juce::Point<float> centre, float radius);
juce::Path arc(juce::Point<float> centre, float radius, float fromAngle, float toAngle);

// A raised panel: soft shadow, vertical gradient, hairline edge with a lit top.
void raisedPanel(juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

// An engraved line: a dark line with a light one beside it.
void engravedLine(juce::Graphics& g, juce::Line<float> line);

// Strokes a path several times, wider and fainter each time, so that it seems to glow.
void glow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width, float spread);

// A faint, reproducible grain that keeps large gradients from banding.
void addGrain(juce::Image& image, juce::Rectangle<int> area, int amplitude, juce::uint32 seed);
} // namespace Drawing
