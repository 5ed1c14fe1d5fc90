#pragma once

#include <juce_graphics/juce_graphics.h>

// Encoders for the embedded pictures: 8-bit RGBA PNG (colour type 6, not interlaced) from
// an ARGB image, baseline JPEG with three components from an RGB image.
namespace ImageEncoding
{
juce::MemoryBlock png(const juce::Image& image);
juce::MemoryBlock jpeg(const juce::Image& image, float quality);
} // namespace ImageEncoding
