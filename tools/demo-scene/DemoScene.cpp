#include "DemoScene.h"

#include "AmbixEncoding.h"
#include "SceneVoices.h"

namespace
{
constexpr double fadeSeconds = 0.02;
constexpr float peakLevel = 0.5f;
constexpr float percussionLevel = 0.8f;
constexpr float voiceLevel = 0.5f;
} // namespace

juce::AudioBuffer<float> DemoScene::synthesise(double sampleRate)
{
    const auto length = static_cast<int>(seconds * sampleRate);
    juce::AudioBuffer<float> scene(4, length);
    SceneVoices voices(sampleRate);
    const AmbixGains front(0.0, 0.0);

    for (int i = 0; i < length; ++i)
    {
        const double azimuth = 360.0 * i / length;
        const AmbixGains circling(azimuth, 0.0);
        const float tap = percussionLevel * voices.percussion(i);
        const float voice = voiceLevel * voices.voice(i);
        for (int c = 0; c < 4; ++c)
            scene.setSample(c, i,
                            tap * circling.gains[static_cast<size_t>(c)] +
                                voice * front.gains[static_cast<size_t>(c)]);
    }

    const auto fade = static_cast<int>(fadeSeconds * sampleRate);
    scene.applyGainRamp(0, fade, 0.0f, 1.0f);
    scene.applyGainRamp(length - fade, fade, 1.0f, 0.0f);
    if (const float peak = scene.getMagnitude(0, length); peak > 0.0f)
        scene.applyGain(peakLevel / peak);
    return scene;
}
