#pragma once

#include <cstdint>

// The two sound sources of the demo scene, synthesised sample by sample at a given rate.
// Both are deterministic: the same rate gives the same samples on every machine.
class SceneVoices
{
  public:
    explicit SceneVoices(double sampleRate);

    // A wood-block tap four times a second: a noise click and two damped partials.
    float percussion(std::int64_t sampleIndex);

    // A sung vowel line: a pulse train with vibrato through three formant resonators that
    // move from vowel to vowel, syllable by syllable, with short pauses between phrases.
    float voice(std::int64_t sampleIndex);

  private:
    struct Resonator
    {
        float process(float x, double frequency, double bandwidth, double sampleRate);
        double y1 = 0.0;
        double y2 = 0.0;
    };

    float noise();

    const double sampleRate;
    std::uint32_t noiseState = 0x2545f491u;
    double glottalPhase = 0.0;
    Resonator formants[3];
};
