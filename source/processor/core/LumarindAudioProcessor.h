#pragma once

#include "BinauralEngine.h"
#include "OscHeadTracking.h"
#include "ParametricPreparer.h"
#include "RelaxedAtomic.h"
#include "SofaLoader.h"
#include "SofaReaderProcess.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstdint>
#include <vector>

// The plug-in's audio processor: the one object a host creates, drives and saves.
//
// Its public fields are the channel between the audio thread, the message thread (editor,
// option panels, state) and the editor's display. Each is a single value read and written
// whole without a lock; the editor polls them on a timer.
class LumarindAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numParameters = 5;
    static constexpr int numInputChannels = 4;
    static constexpr int maxBlockSamples = 8192;
    static constexpr int latencySamples = 512;
    static constexpr int lissajousLength = 256;
    static constexpr int numMeters = 6;

    enum ParameterIndex
    {
        yawIndex = 0,
        widthIndex = 1,
        gainIndex = 2,
        pitchIndex = 3,
        rollIndex = 4
    };

    LumarindAudioProcessor();
    ~LumarindAudioProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int estimatedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    const juce::String getInputChannelName(int channelIndex) const override;
    const juce::String getOutputChannelName(int channelIndex) const override;
    bool isInputChannelStereoPair(int index) const override;
    bool isOutputChannelStereoPair(int index) const override;
    bool silenceInProducesSilenceOut() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumParameters() override;
    const juce::String getParameterName(int index) override;
    float getParameter(int index) override;
    const juce::String getParameterText(int index) override;
    float getParameterDefaultValue(int index) override;
    void setParameter(int index, float newValue) override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Options, used by the editor's panels and the state restore.
    void setBassBoost(int index);
    void setInputConfig(int index);
    void requestGuiUpdate();
    void setSofaPresetName(const juce::String& path);
    juce::String getSofaPresetName() const;

    // Reads the listener's HRIR set from a SOFA file (through sofaReaderProcess) and prepares
    // its filters for the current sample rate, all on the calling thread (never the audio
    // thread); the audio thread switches them in at its next filter rebuild. Returns 0, or -1
    // with the set emptied. An empty path only empties the set, without reading anything.
    int loadSofaFile(const juce::String& path);
    // Chooses how SOFA sets are decoded (idxSofaDecode); a loaded set decoded otherwise is
    // loaded again with the new choice, in the background.
    void setSofaDecode(int index);
    // Why the last SOFA load failed, in one line; empty after a success.
    juce::String getSofaLoadError() const;

    // The filter rebuild that serves filtersNeedRebuild at the start of a block.
    void selectBuiltInFilters();

    // Chooses the decoder (idxDecoder): 1 the parametric decoder, anything else the linear
    // decode. The parametric decoder is prepared in the background for the set in use and
    // heard once it is ready; until then, the linear decode plays.
    void setDecoder(int index);
    // What the parametric decoder is prepared from may have changed: the decoder choice, the
    // SOFA set in use (idxHrirType, a load) or the sample rate. Never on the audio thread.
    void updateDecoder();
    // Waits until the parametric decoder, when chosen, is prepared and handed to the audio
    // path (the command-line renderer does, so that its output never depends on timing).
    // Returns an empty text, or why it cannot be used. Never with the callback lock held.
    juce::String waitForDecoder();

    // The one text conversion for parameter values, shared with the host-facing parameters.
    static juce::String parameterValueToText(float value);

    BinauralEngine engine;
    RelaxedAtomic<int> idxGUI{0};
    RelaxedAtomic<float> gainTarget{1.0f};
    float gainCurrent = 1.0f;
    std::array<RelaxedAtomic<float>, numMeters> meterLevels{};
    RelaxedAtomic<int> numAmbiChannels{4};
    int numBinauralChannels = 2;
    std::array<RelaxedAtomic<float>, numParameters> paramValues{};
    RelaxedAtomic<bool> needsGuiUpdate{true};
    RelaxedAtomic<bool> filtersNeedRebuild{false};
    std::array<std::array<RelaxedAtomic<float>, lissajousLength>, 2> lissajousBuffer{};
    RelaxedAtomic<float> lissajousPeak{0.0f};
    RelaxedAtomic<int> lissajousNumSamples{lissajousLength};
    // Off where nothing will ever show the meters and the goniometer (the command-line
    // renderer): processing then leaves them as they are. Set before processing starts.
    bool visualsWanted = true;
    std::array<float, 2> bassLowpassState{};
    RelaxedAtomic<float> bassBoostTarget{0.0f};
    float bassBoostCurrent = 0.0f;
    RelaxedAtomic<int> idxBassBoost{0};
    RelaxedAtomic<int> currentSampleRate{44100};
    // Set by the first prepareToPlay: before it, the rate above is only a placeholder, and
    // nothing is prepared for it that takes long (hosts restore a project's state first).
    RelaxedAtomic<bool> sampleRateKnown{false};
    RelaxedAtomic<int> idxDefaultFilterType{0};
    RelaxedAtomic<int> idxHrirType{0};
    RelaxedAtomic<bool> sofaLoaded{false};
    // How the next SOFA load decodes a set: 1 from every measurement, 0 from five directions
    // as the first releases did (what a restored project that names a set without this
    // choice gets). A loaded set keeps the decode it was loaded with.
    static constexpr int defaultSofaDecode = 1;
    RelaxedAtomic<int> idxSofaDecode{defaultSofaDecode};
    // 0 the linear decode, 1 the parametric decoder (setDecoder).
    RelaxedAtomic<int> idxDecoder{0};
    RelaxedAtomic<int> idxInputConfig{1};
    RelaxedAtomic<float> inputWGainTarget{ambixWGain};
    float inputWGainCurrent = ambixWGain;
    RelaxedAtomic<float> reorderTarget{1.0f};
    float reorderCurrent = 1.0f;
    std::array<std::vector<float>, 4> workBuffers;
    std::array<int, numParameters> midiControllerMap{16, -1, -1, 17, 18};
    // The head tracker's OSC receiver; its orientation reaches Yaw, Pitch and Roll at the
    // start of the next block.
    OscHeadTracking headTracking;

private:
    // ambiX weights W by 1/sqrt(2) against FuMa.
    static constexpr float ambixWGain = 0.70710677f;

    void addParameters();
    void processSlice(juce::AudioBuffer<float>& buffer, int offset, int n);
    void applyMidiControllers(juce::MidiBuffer& midiMessages);
    void applyMidiController(int channel, int controller, int value);
    void applyHeadTracking();
    void convertInputFormat(const float* const* in, int n);
    void applyBassBoost(float* const* ears, int n);
    void applyOutputGain(float* const* ears, int n);
    void updateMeter(int meter, const float* samples, int n);
    void updateGoniometer(juce::AudioBuffer<float>& buffer, int offset, int n);
    void applyEngineParameter(int index, float value);
    void restoreStateElement(const juce::String& name, const juce::String& text);
    void restoreSofaDecode(const juce::XmlElement& root);
    void restoreDecoder(const juce::XmlElement& root);
    static std::unique_ptr<juce::XmlElement> readStateEnvelope(const void* data, int sizeInBytes);
    static void writeStateEnvelope(const juce::XmlElement& xml, juce::MemoryBlock& destData);

    static constexpr int stateMagicNumber = 0x21324356;

    void installSofaFilters(std::unique_ptr<SofaFilters> filters, bool loaded);
    SofaFilters::Decode sofaDecode() const;
    void prepareSofaFiltersForRate(int sampleRate);

    // Guards the two texts below; never taken on the audio thread.
    mutable juce::CriticalSection sofaTextLock;
    juce::String SofaPresetName;
    juce::String sofaLoadError;

    // The last high byte (controller 16, 17, 18) per MIDI channel and parameter, which a
    // following low byte (48, 49, 50) refines; -1 before any.
    std::array<std::array<int, numParameters>, 16> midiHighBytes{};
    std::uint32_t headTrackingGeneration = 0;

    // Stand-ins for channels a host buffer lacks: silence to read, scratch to write.
    std::vector<float> silentInput;
    std::vector<float> discardedOutput;

public:
    // Prepares the parametric decoder for the engine. After the fields it reads, so that it
    // is destroyed (its worker stopped) before them.
    ParametricPreparer parametricPreparer{*this};

    // The program every SOFA file is read through, and its time limit.
    SofaReaderProcess sofaReaderProcess;

    // Every SOFA load of the editor and of a state restore goes through it, so that the newest
    // wins. Declared last, so that it is destroyed first: a load it runs uses everything above.
    SofaLoader sofaLoader{*this};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LumarindAudioProcessor)
};
