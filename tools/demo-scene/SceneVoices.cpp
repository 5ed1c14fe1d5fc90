#include "SceneVoices.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double twoPi = 6.28318530717958647692;
constexpr double tapInterval = 0.25;
constexpr double syllableSeconds = 0.3;
constexpr int syllablesPerPhrase = 6;

// First three formants (Hz) of five vowels: a, e, i, o, u.
constexpr double vowelFormants[5][3] = {{730.0, 1090.0, 2440.0},
                                        {530.0, 1840.0, 2480.0},
                                        {270.0, 2290.0, 3010.0},
                                        {570.0, 840.0, 2410.0},
                                        {300.0, 870.0, 2240.0}};
constexpr double formantBandwidths[3] = {80.0, 110.0, 160.0};
constexpr double formantGains[3] = {1.0, 0.6, 0.35};
constexpr int vowelSequence[] = {0, 2, 3, 1, 4, 0, 1, 3, 2, 0, 4, 1};

double smoothStep(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}
} // namespace

SceneVoices::SceneVoices(double rate) : sampleRate(rate) {}

float SceneVoices::noise()
{
    noiseState ^= noiseState << 13;
    noiseState ^= noiseState >> 17;
    noiseState ^= noiseState << 5;
    return static_cast<float>(static_cast<double>(noiseState) / 2147483648.0 - 1.0);
}

float SceneVoices::percussion(std::int64_t sampleIndex)
{
    const double t = static_cast<double>(sampleIndex) / sampleRate;
    const double sinceTap = std::fmod(t, tapInterval);
    const auto tapNumber = static_cast<int>(t / tapInterval);
    // Every fourth tap is accented, so the circling source keeps a recognisable rhythm.
    const double accent = tapNumber % 4 == 0 ? 1.0 : 0.6;
    const double click = noise() * std::exp(-sinceTap / 0.002);
    const double body = std::sin(twoPi * 1150.0 * sinceTap) * std::exp(-sinceTap / 0.035) +
                        0.5 * std::sin(twoPi * 2730.0 * sinceTap) * std::exp(-sinceTap / 0.018);
    return static_cast<float>(accent * (0.5 * click + body));
}

float SceneVoices::voice(std::int64_t sampleIndex)
{
    const double t = static_cast<double>(sampleIndex) / sampleRate;
    const auto syllable = static_cast<int>(t / syllableSeconds);
    const double inSyllable = std::fmod(t, syllableSeconds) / syllableSeconds;
    const bool pause = syllable % (syllablesPerPhrase + 1) == syllablesPerPhrase;

    // Intonation: each phrase rises and falls around 140 Hz, with a 5.5 Hz vibrato.
    const double phrasePosition =
        std::fmod(t, syllableSeconds * (syllablesPerPhrase + 1)) / (syllableSeconds * syllablesPerPhrase);
    const double f0 = 140.0 * (1.0 + 0.12 * std::sin(3.14159265 * std::min(phrasePosition, 1.0))) *
                      (1.0 + 0.012 * std::sin(twoPi * 5.5 * t));
    glottalPhase += f0 / sampleRate;
    glottalPhase -= std::floor(glottalPhase);
    // A glottal pulse: a quick opening and a sharper closure, plus a breath of noise.
    const double pulse = glottalPhase < 0.6 ? std::sin(3.14159265 * glottalPhase / 0.6) : 0.0;
    const double source = pulse * pulse - 0.3 + 0.05 * noise();

    const int count = static_cast<int>(std::size(vowelSequence));
    const auto& from = vowelFormants[vowelSequence[syllable % count]];
    const auto& to = vowelFormants[vowelSequence[(syllable + 1) % count]];
    const double glide = smoothStep((inSyllable - 0.7) / 0.3);

    double out = 0.0;
    for (int k = 0; k < 3; ++k)
    {
        const double frequency = from[k] + (to[k] - from[k]) * glide;
        out += formantGains[k] *
               formants[k].process(static_cast<float>(source), frequency, formantBandwidths[k], sampleRate);
    }
    const double envelope = pause ? 0.0 : smoothStep(inSyllable / 0.15) * (1.0 - 0.35 * inSyllable);
    return static_cast<float>(0.25 * envelope * out);
}

float SceneVoices::Resonator::process(float x, double frequency, double bandwidth, double rate)
{
    // A two-pole resonator normalised to unit gain at its centre frequency.
    const double r = std::exp(-3.14159265 * bandwidth / rate);
    const double a1 = 2.0 * r * std::cos(twoPi * frequency / rate);
    const double a2 = -r * r;
    const double y = (1.0 - r) * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
}
