// Construction and what the processor tells a host about itself: name, channel layouts,
// MIDI, editor and programs.
#include "LumarindAudioProcessor.h"

// The input is first-order Ambisonics, so that hosts route a B-format track to it whole
// instead of taking it for quadraphonic sound; the output is the two ears.
LumarindAudioProcessor::LumarindAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::ambisonic(1), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
    SofaPresetName = juce::String();
    setLatencySamples(latencySamples);

    addParameters();

    numAmbiChannels = 4;
    numBinauralChannels = 2;
    gainTarget = 1.0f;
    gainCurrent = 1.0f;
    for (auto& level : meterLevels)
        level = 0.0f;
    needsGuiUpdate = true;

    lissajousNumSamples = lissajousLength;
    for (auto& side : lissajousBuffer)
        for (auto& sample : side)
            sample = 0.0f;
    lissajousPeak = 0.0f;

    bassLowpassState = {0.0f, 0.0f};
    bassBoostTarget = 0.0f;
    bassBoostCurrent = 0.0f;
    idxBassBoost = 0;
    currentSampleRate = 44100;
    idxDefaultFilterType = 0;
    idxHrirType = 0;
    filtersNeedRebuild = false;
    sofaLoaded = false;

    idxInputConfig = 1;
    inputWGainTarget = ambixWGain;
    inputWGainCurrent = ambixWGain;
    reorderTarget = 1.0f;
    reorderCurrent = 1.0f;

    for (auto& channel : workBuffers)
        channel.resize(maxBlockSamples);
    silentInput.assign(maxBlockSamples, 0.0f);
    discardedOutput.assign(maxBlockSamples, 0.0f);

    midiControllerMap = {16, -1, -1, 17, 18};
    for (auto& channel : midiHighBytes)
        channel.fill(-1);
    idxGUI = 0;
}

LumarindAudioProcessor::~LumarindAudioProcessor()
{
    // A load still reading a file would otherwise hold the host's closing of the plug-in for
    // up to the reader's time limit.
    sofaReaderProcess.cancel();
}

const juce::String LumarindAudioProcessor::getName() const
{
    return "Orvella";
}

// Four input channels, and two or four output channels of which the first two carry the
// ears. The channels' names do not matter: hosts without an Ambisonics layout offer four
// discrete or quadraphonic channels, which carry the same B-format signal.
bool LumarindAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const int outputs = layouts.getMainOutputChannelSet().size();
    return layouts.getMainInputChannelSet().size() == numInputChannels && (outputs == 2 || outputs == 4);
}

const juce::String LumarindAudioProcessor::getInputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

const juce::String LumarindAudioProcessor::getOutputChannelName(int channelIndex) const
{
    return juce::String(channelIndex + 1);
}

bool LumarindAudioProcessor::isInputChannelStereoPair(int) const
{
    return true;
}

bool LumarindAudioProcessor::isOutputChannelStereoPair(int) const
{
    return true;
}

bool LumarindAudioProcessor::silenceInProducesSilenceOut() const
{
    return false;
}

double LumarindAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool LumarindAudioProcessor::acceptsMidi() const
{
    return true;
}

bool LumarindAudioProcessor::producesMidi() const
{
    return false;
}

// The window belongs to the plug-in's formats (ProcessorWithEditor), so that the command-line
// tools and the tests of the audio path link no GUI code.
juce::AudioProcessorEditor* LumarindAudioProcessor::createEditor()
{
    return nullptr;
}

bool LumarindAudioProcessor::hasEditor() const
{
    return false;
}

int LumarindAudioProcessor::getNumPrograms()
{
    return 1;
}

int LumarindAudioProcessor::getCurrentProgram()
{
    return 0;
}

void LumarindAudioProcessor::setCurrentProgram(int)
{
}

const juce::String LumarindAudioProcessor::getProgramName(int)
{
    return "Default";
}

void LumarindAudioProcessor::changeProgramName(int, const juce::String&)
{
}
