#include "PlayerAudioCallback.h"

#include "OfflineRenderer.h"

#include <algorithm>
#include <cstring>

namespace
{
// A MidiBuffer event: its sample position, its size and up to three bytes, with room to spare.
constexpr int midiBytesPerEvent = 16;
} // namespace

PlayerAudioCallback::PlayerAudioCallback(LumarindAudioProcessor& processorToPlay, FilePlayer& filePlayer)
    : processor(processorToPlay), player(filePlayer)
{
}

PlayerAudioCallback::~PlayerAudioCallback() = default;

void PlayerAudioCallback::setSource(Source newSource)
{
    currentSource = newSource;
}

PlayerAudioCallback::Source PlayerAudioCallback::source() const
{
    return currentSource;
}

void PlayerAudioCallback::prepare(double sampleRate, int blockSize)
{
    blockSize = std::max(blockSize, 1);
    buffer.setSize(LumarindAudioProcessor::numInputChannels, blockSize);
    midi.ensureSize(static_cast<size_t>(midiQueueLength * midiBytesPerEvent));
    midi.clear();
    OfflineRenderer::prepareSettled(processor, sampleRate, buffer, midi);
    player.prepare(sampleRate, blockSize);
    preparedBlockSize = blockSize;
}

void PlayerAudioCallback::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    prepare(device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void PlayerAudioCallback::audioDeviceStopped()
{
    preparedBlockSize = 0;
    processor.releaseResources();
}

void PlayerAudioCallback::audioDeviceIOCallbackWithContext(const float* const* inputChannelData,
                                                           int numInputChannels,
                                                           float* const* outputChannelData,
                                                           int numOutputChannels, int numSamples,
                                                           const juce::AudioIODeviceCallbackContext&)
{
    if (preparedBlockSize > 0)
    {
        collectMidi();
        for (int offset = 0; offset < numSamples; offset += preparedBlockSize)
            processSlice(inputChannelData, numInputChannels, outputChannelData, numOutputChannels, offset,
                         std::min(preparedBlockSize, numSamples - offset));
    }
    // Only the ears sound; whatever else the device offers stays silent.
    const int firstSilent = preparedBlockSize > 0 ? 2 : 0;
    for (int c = firstSilent; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
            std::fill_n(outputChannelData[c], numSamples, 0.0f);
}

void PlayerAudioCallback::processSlice(const float* const* inputs, int numInputs, float* const* outputs,
                                       int numOutputs, int offset, int numSamples) noexcept
{
    juce::AudioBuffer<float> slice(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (currentSource.load(std::memory_order_relaxed) == Source::file)
    {
        player.read(slice.getArrayOfWritePointers(), slice.getNumChannels(), numSamples);
    }
    else
    {
        for (int c = 0; c < slice.getNumChannels(); ++c)
        {
            if (c < numInputs && inputs[c] != nullptr)
                slice.copyFrom(c, 0, inputs[c] + offset, numSamples);
            else
                slice.clear(c, 0, numSamples);
        }
    }

    {
        const juce::ScopedLock lock(processor.getCallbackLock());
        if (processor.isSuspended())
            slice.clear();
        else
            processor.processBlock(slice, midi);
    }
    midi.clear();

    for (int c = 0; c < std::min(numOutputs, 2); ++c)
        if (outputs[c] != nullptr)
            std::memcpy(outputs[c] + offset, slice.getReadPointer(c),
                        static_cast<size_t>(numSamples) * sizeof(float));
}

void PlayerAudioCallback::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Head trackers send controllers; longer messages (system exclusive) mean nothing to the
    // processor.
    const int size = message.getRawDataSize();
    if (size <= 0 || size > static_cast<int>(ShortMessage{}.bytes.size()))
        return;
    std::lock_guard lock(midiProducers);
    const auto written = midiWritten.load(std::memory_order_relaxed);
    if (written - midiRead.load(std::memory_order_acquire) >= static_cast<std::uint32_t>(midiQueueLength))
        return;
    auto& slot = midiQueue[written % midiQueueLength];
    std::memcpy(slot.bytes.data(), message.getRawData(), static_cast<size_t>(size));
    slot.size = static_cast<std::uint8_t>(size);
    midiWritten.store(written + 1, std::memory_order_release);
}

void PlayerAudioCallback::collectMidi() noexcept
{
    midi.clear();
    const auto written = midiWritten.load(std::memory_order_acquire);
    auto read = midiRead.load(std::memory_order_relaxed);
    for (; read != written; ++read)
    {
        const auto& slot = midiQueue[read % midiQueueLength];
        midi.addEvent(slot.bytes.data(), slot.size, 0);
    }
    midiRead.store(read, std::memory_order_release);
}
