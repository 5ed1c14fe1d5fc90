#pragma once

#include "FilePlayer.h"
#include "LumarindAudioProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

// The Standalone player's audio device callback: the processor plays either the file player
// or the device's first four inputs, as the window chooses, and its two ears go to the
// device's first two outputs. It owns neither the processor nor the player.
//
// Live input is off until the window chooses it: choosing it is the listener's consent, so
// there is no feedback guard here (headphone listeners feed an Ambisonic microphone through).
//
// The processor runs under its callback lock, as JUCE's own players run it, on buffers
// allocated when the device starts; a device block longer than the one prepared is processed
// in slices of the prepared length. MIDI from the app's MIDI inputs reaches the processor
// (head trackers send controllers) through a fixed-size queue, without a lock on the audio
// thread.
class PlayerAudioCallback : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
  public:
    enum class Source
    {
        file,
        liveInput
    };

    PlayerAudioCallback(LumarindAudioProcessor& processor, FilePlayer& player);
    ~PlayerAudioCallback() override;

    // Any thread; takes effect at the next device block.
    void setSource(Source source);
    Source source() const;

    // What audioDeviceAboutToStart does with the device's rate and block size: configures
    // and prepares the processor (4 inputs, 2 outputs) as a render does, its glides ended on
    // silence, so that a file played at once sounds as its export; prepares the player and
    // sizes the buffers.
    void prepare(double sampleRate, int blockSize);

    // juce::AudioIODeviceCallback
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    // juce::MidiInputCallback (the MIDI inputs' threads). Messages that find the queue full
    // are dropped.
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

  private:
    static constexpr int midiQueueLength = 1024;
    struct ShortMessage
    {
        std::array<std::uint8_t, 3> bytes{};
        std::uint8_t size = 0;
    };

    void processSlice(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                      int offset, int numSamples) noexcept;
    void collectMidi() noexcept;

    LumarindAudioProcessor& processor;
    FilePlayer& player;
    std::atomic<Source> currentSource{Source::file};

    int preparedBlockSize = 0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    // MIDI inputs may call from several threads: they take turns under the producers' lock,
    // which the audio thread never takes.
    std::mutex midiProducers;
    std::array<ShortMessage, midiQueueLength> midiQueue{};
    std::atomic<std::uint32_t> midiWritten{0};
    std::atomic<std::uint32_t> midiRead{0};

    JUCE_DECLARE_NON_COPYABLE(PlayerAudioCallback)
};
