// The five host parameters and the options of the editor's panels: what they hold and how
// each value reaches the audio path.
#include "LumarindAudioProcessor.h"

#include "IndexedParameter.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indexed like the names and ids below. The angles rest at 0.5, which applyEngineParameter turns
// into 0, and gain at 0.9, which it turns into 0 dB.
constexpr float parameterDefaults[LumarindAudioProcessor::numParameters] = {0.5f, 1.0f, 0.9f, 0.5f, 0.5f};
constexpr const char* parameterNames[LumarindAudioProcessor::numParameters] = {"Yaw", "Width", "Gain", "Pitch",
                                                                              "Roll"};
constexpr const char* parameterIds[LumarindAudioProcessor::numParameters] = {"yaw", "width", "gain", "pitch",
                                                                            "roll"};

bool isParameterIndex(int index)
{
    return index >= 0 && index < LumarindAudioProcessor::numParameters;
}

// A value from a host, a MIDI message or a saved state may be anything; inside the processor
// it is always a finite normalised value, so one bad value cannot silence the plug-in for good.
float sanitiseParameterValue(int index, float value)
{
    // NaN has to be caught before the clamp: it fails both comparisons inside std::clamp and would
    // come back unchanged. Infinities need no such case, they end at 0 or 1.
    if (std::isnan(value))
        return parameterDefaults[index];
    return std::clamp(value, 0.0f, 1.0f);
}
} // namespace

void LumarindAudioProcessor::addParameters()
{
    for (int i = 0; i < numParameters; ++i)
        addParameter(new IndexedParameter(*this, i, parameterIds[i]));

    // Runs after the loop above because getParameters()[index] exists only once that parameter has
    // been added.
    for (int index : {widthIndex, rollIndex, pitchIndex, yawIndex, gainIndex})
        getParameters()[index]->setValueNotifyingHost(parameterDefaults[index]);
}

int LumarindAudioProcessor::getNumParameters()
{
    return numParameters;
}

const juce::String LumarindAudioProcessor::getParameterName(int index)
{
    return isParameterIndex(index) ? juce::String(parameterNames[index]) : juce::String();
}

float LumarindAudioProcessor::getParameter(int index)
{
    return isParameterIndex(index) ? paramValues[static_cast<size_t>(index)].get() : 0.0f;
}

const juce::String LumarindAudioProcessor::getParameterText(int index)
{
    return isParameterIndex(index) ? parameterValueToText(paramValues[static_cast<size_t>(index)])
                                   : juce::String();
}

float LumarindAudioProcessor::getParameterDefaultValue(int index)
{
    return isParameterIndex(index) ? parameterDefaults[index] : 0.0f;
}

void LumarindAudioProcessor::setParameter(int index, float newValue)
{
    if (!isParameterIndex(index))
        return;
    // The stored value and the one sent to the engine are the same cleaned value, so getParameter
    // reports what is heard.
    const float value = sanitiseParameterValue(index, newValue);
    paramValues[static_cast<size_t>(index)] = value;
    applyEngineParameter(index, value);
    needsGuiUpdate = true;
}

void LumarindAudioProcessor::applyEngineParameter(int index, float value)
{
    const double v = value;
    switch (index)
    {
        case yawIndex:
            // Yaw is mirrored, unlike pitch and roll: a parameter of 0.75 gives -0.25 here but
            // +0.25 for the other two.
            engine.setYaw(static_cast<float>(0.5 - v));
            break;
        case widthIndex:
            engine.setWidth(value);
            break;
        case pitchIndex:
            engine.setPitch(static_cast<float>(v - 0.5));
            break;
        case rollIndex:
            engine.setRoll(static_cast<float>(v - 0.5));
            break;
        case gainIndex:
        {
            // Linear in decibels: 0 gives -90 dB, 0.9 gives 0 dB (factor 1) and 1 gives +10 dB
            // (factor about 3.16). Only the target changes here; applyOutputGain glides towards it
            // sample by sample.
            const float dB = 100.0f * value - 90.0f;
            gainTarget = dB > -100.0f ? std::pow(10.0f, 0.05f * dB) : 0.0f;
            break;
        }
        default:
            break;
    }
}

juce::String LumarindAudioProcessor::parameterValueToText(float value)
{
    // The text is the normalised value itself, not an angle or a level in dB.
    return juce::String(value);
}

void LumarindAudioProcessor::setBassBoost(int index)
{
    idxBassBoost = index;
    // The target scales the low-passed signal that applyBassBoost adds to the dry one, so the
    // lowest frequencies rise by 1 + target: factors 2, 3 and 5 for indices 1 to 3. Any other
    // index turns the boost off.
    switch (index)
    {
        case 1:
            bassBoostTarget = 1.0f;
            break;
        case 2:
            bassBoostTarget = 2.0f;
            break;
        case 3:
            bassBoostTarget = 4.0f;
            break;
        default:
            bassBoostTarget = 0.0f;
            break;
    }
}

void LumarindAudioProcessor::setInputConfig(int index)
{
    idxInputConfig = index;
    needsGuiUpdate = true;
    const bool ambix = index == 1;
    inputWGainTarget = ambix ? ambixWGain : 1.0f;
    // Must be exactly 0 or 1: once the glide has settled, convertInputFormat compares it with 0
    // and takes any other value as ambiX order.
    reorderTarget = ambix ? 1.0f : 0.0f;
}

void LumarindAudioProcessor::requestGuiUpdate()
{
    needsGuiUpdate = true;
}
