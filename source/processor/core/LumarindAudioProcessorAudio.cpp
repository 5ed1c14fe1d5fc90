// The audio path: preparation, the block loop around the engine, input format conversion,
// bass boost, output gain, meters, goniometer, bypass and the filter rebuild.
#include "LumarindAudioProcessor.h"

#include "BuiltInFilterBank.h"
#include "SampleKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float glideThreshold = 1.0e-6f;

// One sample of the glide. Stored as float, the blend stops moving a few ulps short of a
// target near 1 (the step rounds away), still farther than the snap threshold; a step that
// changes nothing therefore lands on the target, so every glide really settles.
float glideStep(float current, float target)
{
    const auto next =
        static_cast<float>(0.005 * static_cast<double>(target) + 0.995 * static_cast<double>(current));
    return next == current ? target : next;
}

bool mustGlide(float current, float target)
{
    return std::fabs(current - target) > glideThreshold;
}

// Hosts occasionally deliver NaN or infinite samples (a broken plug-in earlier in the chain);
// they are read as silence so that no filter or smoothing state downstream keeps them.
float finiteOrZero(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}
} // namespace

void LumarindAudioProcessor::prepareToPlay(double sampleRate, int)
{
    // Only a usable rate replaces the stored one; a host passing 0 or NaN keeps the old rate.
    if (std::isfinite(sampleRate) && sampleRate >= 1.0 && sampleRate < 1.0e7)
        currentSampleRate = static_cast<int>(sampleRate);
    prepareSofaFiltersForRate(currentSampleRate);
    setLatencySamples(latencySamples);
    filtersNeedRebuild = true;
    sampleRateKnown = true;
    updateDecoder();
}

void LumarindAudioProcessor::releaseResources()
{
}

void LumarindAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // Decaying filter tails and glides would otherwise fall into slow denormal arithmetic.
    const juce::ScopedNoDenormals noDenormals;
    const int total = buffer.getNumSamples();
    buffer.getArrayOfWritePointers();

    if (filtersNeedRebuild)
        selectBuiltInFilters();

    applyMidiControllers(midiMessages);
    applyHeadTracking();

    // The engine takes at most maxBlockSamples per call; longer host blocks are rendered in
    // consecutive slices so that nothing is dropped.
    int offset = 0;
    do
    {
        const int n = std::min(total - offset, maxBlockSamples);
        processSlice(buffer, offset, n);
        offset += n;
    } while (offset < total);
}

void LumarindAudioProcessor::processSlice(juce::AudioBuffer<float>& buffer, int offset, int n)
{
    const int numChannels = buffer.getNumChannels();
    const float* in[4];
    for (int c = 0; c < 4; ++c)
        in[c] = c < numChannels ? buffer.getReadPointer(c, offset) : silentInput.data();

    convertInputFormat(in, n);

    if (getTotalNumInputChannels() < numAmbiChannels)
        numAmbiChannels = getTotalNumInputChannels();
    const int ambiChannels = numAmbiChannels;

    if (visualsWanted)
        for (int c = 0; c < ambiChannels; ++c)
            updateMeter(c, in[c], n);

    float* ears[2];
    for (int e = 0; e < 2; ++e)
        ears[e] = e < numChannels ? buffer.getWritePointer(e, offset) : discardedOutput.data();

    const float* work[4] = {workBuffers[0].data(), workBuffers[1].data(), workBuffers[2].data(),
                            workBuffers[3].data()};
    engine.renderBlock(work, ears, ambiChannels, n);

    applyBassBoost(ears, n);
    applyOutputGain(ears, n);

    if (visualsWanted)
        for (int meter = ambiChannels; meter < numMeters; ++meter)
        {
            const int channel = meter - ambiChannels;
            updateMeter(meter, channel < numChannels ? buffer.getReadPointer(channel, offset) : silentInput.data(), n);
        }

    const int numOutputs = std::min(getTotalNumOutputChannels(), numChannels);
    for (int channel = numBinauralChannels; channel < numOutputs; ++channel)
        buffer.clear(channel, offset, n);

    if (visualsWanted)
        updateGoniometer(buffer, offset, n);
}

void LumarindAudioProcessor::applyMidiControllers(juce::MidiBuffer& midiMessages)
{
    for (const auto event : midiMessages)
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0xb0)
            applyMidiController(event.data[0] & 0x0f, event.data[1], event.data[2]);
    midiMessages.clear();
}

// A controller mapped to a parameter sets it at once to value / 127. The controller 32
// above it carries the low seven bits of the same value, as head trackers send it: after a
// high byte on the same channel it refines the parameter to 14 bits.
void LumarindAudioProcessor::applyMidiController(int channel, int controller, int value)
{
    auto& highBytes = midiHighBytes[static_cast<size_t>(channel)];
    for (int index = 0; index < numParameters; ++index)
    {
        const int highController = midiControllerMap[static_cast<size_t>(index)];
        auto& high = highBytes[static_cast<size_t>(index)];
        if (highController == controller)
        {
            high = value;
            getParameters()[index]->setValueNotifyingHost(static_cast<float>(value) / 127.0f);
        }
        else if (highController >= 0 && highController < 32 && highController + 32 == controller && high >= 0)
        {
            getParameters()[index]->setValueNotifyingHost(static_cast<float>(high * 128 + value) / 16383.0f);
        }
    }
}

void LumarindAudioProcessor::applyHeadTracking()
{
    HeadRotation::ParameterValues values;
    if (!headTracking.tracker().takeUpdate(values, headTrackingGeneration))
        return;
    getParameters()[yawIndex]->setValueNotifyingHost(values.yaw);
    getParameters()[pitchIndex]->setValueNotifyingHost(values.pitch);
    getParameters()[rollIndex]->setValueNotifyingHost(values.roll);
}

void LumarindAudioProcessor::convertInputFormat(const float* const* in, int n)
{
    float* w = workBuffers[0].data();
    float* x = workBuffers[1].data();
    float* y = workBuffers[2].data();
    float* z = workBuffers[3].data();

    const float wTarget = inputWGainTarget;
    if (mustGlide(inputWGainCurrent, wTarget))
    {
        for (int i = 0; i < n; ++i)
        {
            inputWGainCurrent = glideStep(inputWGainCurrent, wTarget);
            w[i] = finiteOrZero(in[0][i]) * inputWGainCurrent;
        }
    }
    else
    {
        inputWGainCurrent = wTarget;
        SampleKernels::multiplyFinite(in[0], wTarget, w, n);
    }

    const float orderTarget = reorderTarget;
    if (mustGlide(reorderCurrent, orderTarget))
    {
        for (int i = 0; i < n; ++i)
        {
            reorderCurrent = glideStep(reorderCurrent, orderTarget);
            const float m = reorderCurrent;
            const float keep = 1.0f - m;
            const float in1 = finiteOrZero(in[1][i]);
            const float in2 = finiteOrZero(in[2][i]);
            const float in3 = finiteOrZero(in[3][i]);
            x[i] = keep * in1 + m * in3;
            y[i] = keep * in2 + m * in1;
            z[i] = keep * in3 + m * in2;
        }
        return;
    }

    reorderCurrent = orderTarget;
    // ambiX carries W, Y, Z, X; FuMa carries W, X, Y, Z.
    const bool fumaOrder = orderTarget == 0.0f;
    const float* fromX = fumaOrder ? in[1] : in[3];
    const float* fromY = fumaOrder ? in[2] : in[1];
    const float* fromZ = fumaOrder ? in[3] : in[2];
    SampleKernels::copyFinite(fromX, x, n);
    SampleKernels::copyFinite(fromY, y, n);
    SampleKernels::copyFinite(fromZ, z, n);
}

void LumarindAudioProcessor::applyBassBoost(float* const* ears, int n)
{
    const float target = bassBoostTarget;
    if (target == 0.0f && bassBoostCurrent == 0.0f)
        return;

    const bool gliding = mustGlide(bassBoostCurrent, target);
    if (!gliding)
        bassBoostCurrent = target;

    for (int i = 0; i < n; ++i)
    {
        if (gliding)
            bassBoostCurrent = glideStep(bassBoostCurrent, target);
        for (int e = 0; e < numBinauralChannels; ++e)
        {
            const float x = ears[e][i];
            float s = static_cast<float>(0.01 * static_cast<double>(x) +
                                         0.99 * static_cast<double>(bassLowpassState[static_cast<size_t>(e)]));
            // Denormals cost time on the audio thread; a non-finite state would never decay.
            if (std::fabs(s) < 1.0e-6f || !std::isfinite(s))
                s = 0.0f;
            bassLowpassState[static_cast<size_t>(e)] = s;
            ears[e][i] = x + s * bassBoostCurrent;
        }
    }
}

void LumarindAudioProcessor::applyOutputGain(float* const* ears, int n)
{
    const float target = gainTarget;
    if (mustGlide(gainCurrent, target))
    {
        for (int i = 0; i < n; ++i)
        {
            gainCurrent = glideStep(gainCurrent, target);
            for (int e = 0; e < numBinauralChannels; ++e)
                ears[e][i] *= gainCurrent;
        }
        return;
    }

    gainCurrent = target;
    // Unity gain, the default, leaves every sample as it is (no denormals reach this point).
    if (target == 1.0f)
        return;
    for (int e = 0; e < numBinauralChannels; ++e)
    {
        float* ear = ears[e];
        for (int i = 0; i < n; ++i)
            ear[i] *= target;
    }
}

void LumarindAudioProcessor::updateMeter(int meter, const float* samples, int n)
{
    const float peak = SampleKernels::peakMagnitude(samples, n);
    float dB = -60.0f;
    if (peak > 0.0f)
    {
        dB = 20.0f * std::log10(peak);
        dB = dB <= -100.0f ? -60.0f : std::clamp(dB, -60.0f, 10.0f);
    }
    const float level = static_cast<float>(static_cast<double>((dB - 10.0f) / 70.0f) + 1.0);

    auto& stored = meterLevels[static_cast<size_t>(meter)];
    if (level > stored)
        stored = level;
    else
        stored = static_cast<float>(0.9 * static_cast<double>(stored.get()) + 0.1 * static_cast<double>(level));
}

// The points are computed in plain arrays, where the divisions vectorise, and then published.
void LumarindAudioProcessor::updateGoniometer(juce::AudioBuffer<float>& buffer, int offset, int n)
{
    const int count = std::min(n, lissajousLength);
    float peak = 0.0f;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        peak = std::max(peak, SampleKernels::peakMagnitude(buffer.getReadPointer(channel, offset), n));

    lissajousNumSamples = count;
    lissajousPeak = peak;
    const float divisor = static_cast<float>(static_cast<double>(peak) + 0.05);
    const float* ears[2] = {buffer.getNumChannels() > 0 ? buffer.getReadPointer(0, offset) : silentInput.data(),
                            buffer.getNumChannels() > 1 ? buffer.getReadPointer(1, offset) : silentInput.data()};
    for (size_t e = 0; e < 2; ++e)
    {
        std::array<float, lissajousLength> points;
        for (int k = 0; k < count; ++k)
            points[static_cast<size_t>(k)] = ears[e][k] / divisor;
        auto& published = lissajousBuffer[e];
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
            published[k] = points[k];
    }
}

void LumarindAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numOutputs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = numBinauralChannels; channel < numOutputs; ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());
}

void LumarindAudioProcessor::selectBuiltInFilters()
{
    if (const float* table = BuiltInFilterBank::table(currentSampleRate, idxDefaultFilterType))
        std::memcpy(engine.builtInStaging, table, sizeof(engine.builtInStaging));
    engine.prepareFilters(idxHrirType == 1 && sofaLoaded ? 1 : 0);
    filtersNeedRebuild = false;
}
