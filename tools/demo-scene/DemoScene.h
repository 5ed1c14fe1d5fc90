#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A short first-order ambiX scene (W, Y, Z, X; SN3D) of our own synthesis: a wood-block
// tapping source that circles the listener once on the horizontal plane, starting in
// front and moving to the left (counter-clockwise seen from above), and a voice-like source
// standing still in front.
class DemoScene
{
  public:
    static constexpr double seconds = 10.0;

    static juce::AudioBuffer<float> synthesise(double sampleRate);
};
