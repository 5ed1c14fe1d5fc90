// The device callback: what reaches the device's outputs is what the renderer makes of the
// same samples, from the file or the live input, whatever the device's block length; MIDI
// from the app's inputs reaches the processor.
#include "PlayerAudioCallback.h"
#include "InputFile.h"
#include "OfflineRenderer.h"
#include "PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlock = 512;

// A device that only says what it was opened with; the tests call the callback themselves.
class FakeDevice : public juce::AudioIODevice
{
  public:
    FakeDevice() : juce::AudioIODevice("fake", "test") {}

    juce::StringArray getOutputChannelNames() override { return {"1", "2", "3", "4"}; }
    juce::StringArray getInputChannelNames() override { return {"1", "2", "3", "4"}; }
    juce::Array<double> getAvailableSampleRates() override { return {rate}; }
    juce::Array<int> getAvailableBufferSizes() override { return {preparedBlock}; }
    int getDefaultBufferSize() override { return preparedBlock; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return preparedBlock; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 15; }
    juce::BigInteger getActiveInputChannels() const override { return 15; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

void setParameter(LumarindAudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost(value);
}

// Settings other than the defaults, so that a processor left at its defaults shows.
void configure(LumarindAudioProcessor& processor)
{
    setParameter(processor, LumarindAudioProcessor::yawIndex, 40.0f / 360.0f + 0.5f);
    setParameter(processor, LumarindAudioProcessor::widthIndex, 0.7f);
    setParameter(processor, LumarindAudioProcessor::gainIndex, 0.86f);
    processor.setBassBoost(1);
}

// What the renderer makes of `file` with the same settings (its latency already removed).
juce::AudioBuffer<float> renderFile(const ScratchFolder& folder, const juce::File& file)
{
    juce::String error;
    auto reader = InputFile::open(file, error);
    EXPECT_NE(reader, nullptr) << error;
    const auto out = folder.file("rendered.wav");
    out.deleteFile();
    {
        auto stream = std::make_unique<juce::FileOutputStream>(out);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            juce::WavAudioFormat().createWriterFor(stream.get(), rate, 2, 32, {}, 0));
        stream.release();
        LumarindAudioProcessor processor;
        configure(processor);
        OfflineRenderer renderer(processor, preparedBlock, false);
        EXPECT_EQ(renderer.render(*reader, *writer, {}).error, "");
    }
    return readAudio(out).samples;
}

// The device: `total` samples in callbacks of `deviceBlock`, the inputs taken from `input`
// (its first numInputs channels), numOutputs outputs filled with garbage beforehand. Before
// each callback it waits until the player has the samples ready, so that nothing underruns.
juce::AudioBuffer<float> runDevice(PlayerAudioCallback& callback, FilePlayer& player,
                                   const juce::AudioBuffer<float>& input, int numInputs, int numOutputs,
                                   int total, int deviceBlock)
{
    juce::AudioBuffer<float> out(numOutputs, total);
    juce::AudioBuffer<float> in(4, total);
    in.clear();
    for (int c = 0; c < numInputs; ++c)
        in.copyFrom(c, 0, input, c, 0, std::min(total, input.getNumSamples()));
    for (int c = 0; c < numOutputs; ++c)
        juce::FloatVectorOperations::fill(out.getWritePointer(c), 7.0f, total);

    for (int start = 0; start < total; start += deviceBlock)
    {
        const int n = std::min(deviceBlock, total - start);
        if (player.isPlaying() && callback.source() == PlayerAudioCallback::Source::file)
            waitForSamples(player, std::min(n, static_cast<int>(player.length() - player.position())), 2000);
        const float* inputs[4];
        float* outputs[4];
        for (int c = 0; c < numInputs; ++c)
            inputs[c] = in.getReadPointer(c, start);
        for (int c = 0; c < numOutputs; ++c)
            outputs[c] = out.getWritePointer(c, start);
        callback.audioDeviceIOCallbackWithContext(inputs, numInputs, outputs, numOutputs, n, {});
    }
    return out;
}

// Channel `channel` of `buffer` from `start` on, `length` samples (zeros past its end).
juce::AudioBuffer<float> ear(const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
{
    juce::AudioBuffer<float> out(1, length);
    out.clear();
    const int n = std::max(0, std::min(length, buffer.getNumSamples() - start));
    if (n > 0)
        out.copyFrom(0, 0, buffer, channel, start, n);
    return out;
}

juce::AudioBuffer<float> silence(int length)
{
    juce::AudioBuffer<float> out(1, length);
    out.clear();
    return out;
}

// A fresh processor, player and callback: the processor's bass filter never quite forgets
// what it played, and the renderer starts from a fresh processor too.
struct Rig
{
    LumarindAudioProcessor processor;
    FilePlayer player;
    PlayerAudioCallback callback{processor, player};
    FakeDevice device;

    // Settings changed just before, as a restored state changes them: the file may play
    // from the first block on.
    void startDevice()
    {
        configure(processor);
        callback.audioDeviceAboutToStart(&device);
    }

    juce::AudioBuffer<float> run(const juce::AudioBuffer<float>& input, int numInputs, int numOutputs,
                                 int total, int deviceBlock)
    {
        return runDevice(callback, player, input, numInputs, numOutputs, total, deviceBlock);
    }
};

struct CallbackFixture : ::testing::Test
{
    ScratchFolder folder;
    juce::AudioBuffer<float> noSignal{4, 1};
};
} // namespace

TEST_F(CallbackFixture, TheFilePlaysAsTheRendererRendersItInAnyDeviceBlockLength)
{
    const int length = 9000;
    const auto file = folder.file("in.wav");
    writeAudio(file, makeNoise(4, length, 3), rate);
    const auto rendered = renderFile(folder, file);
    ASSERT_GT(rendered.getNumSamples(), length);

    // Whole prepared blocks, several in one call, and calls that end inside a block. The
    // device has more outputs than the two ears, or only one.
    const struct
    {
        int deviceBlock;
        int outputs;
    } cases[] = {{preparedBlock, 2}, {4 * preparedBlock, 4}, {700, 2}, {preparedBlock, 1}};
    for (const auto& device : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << device.deviceBlock << "-sample calls, " << device.outputs << " outputs");
        Rig rig;
        rig.startDevice();
        ASSERT_EQ(rig.player.open(file), "");
        rig.player.play();
        const int total = LumarindAudioProcessor::latencySamples + rendered.getNumSamples() + 1000;
        const auto out = rig.run(noSignal, 0, device.outputs, total, device.deviceBlock);

        // The processor's latency comes first, in silence.
        for (int c = 0; c < std::min(device.outputs, 2); ++c)
        {
            EXPECT_TRUE(sameSamples(ear(out, c, 0, LumarindAudioProcessor::latencySamples),
                                    silence(LumarindAudioProcessor::latencySamples)));
            EXPECT_TRUE(
                sameSamples(ear(out, c, LumarindAudioProcessor::latencySamples, rendered.getNumSamples()),
                            ear(rendered, c, 0, rendered.getNumSamples())))
                << "ear " << c;
        }
        for (int c = 2; c < device.outputs; ++c)
            EXPECT_TRUE(sameSamples(ear(out, c, 0, total), silence(total)))
                << "output " << c << " is not silent";
    }
}

TEST_F(CallbackFixture, LiveInputPlaysTheDevicesFirstFourInputsAndTheFileWaits)
{
    const int length = 6000;
    const auto live = makeNoise(4, length, 8);
    const auto fileSamples = makeNoise(4, 20000, 12);
    const auto file = folder.file("file.wav");
    writeAudio(file, fileSamples, rate);

    // Live from the start, or after the file has played a while. A device with fewer inputs
    // than four feeds silence to the rest, whatever the file left there.
    const struct
    {
        int inputs;
        int fileFirst;
    } cases[] = {{4, 0}, {2, 6 * preparedBlock}};
    for (const auto& switching : cases)
    {
        SCOPED_TRACE(testing::Message() << switching.inputs << " inputs after " << switching.fileFirst
                                        << " samples of the file");
        juce::AudioBuffer<float> heard(4, switching.fileFirst + length);
        heard.clear();
        for (int c = 0; c < 4; ++c)
            heard.copyFrom(c, 0, fileSamples, c, 0, switching.fileFirst);
        for (int c = 0; c < switching.inputs; ++c)
            heard.copyFrom(c, switching.fileFirst, live, c, 0, length);
        const auto heardFile = folder.file("heard.wav");
        writeAudio(heardFile, heard, rate);
        const auto rendered = renderFile(folder, heardFile);

        Rig rig;
        ASSERT_EQ(rig.player.open(file), "");
        rig.startDevice();
        rig.player.play();
        const auto fromFile = rig.run(noSignal, 0, 2, switching.fileFirst, preparedBlock);
        rig.callback.setSource(PlayerAudioCallback::Source::liveInput);
        EXPECT_EQ(rig.callback.source(), PlayerAudioCallback::Source::liveInput);
        const int total = LumarindAudioProcessor::latencySamples + rendered.getNumSamples();
        const auto fromLive = rig.run(live, switching.inputs, 2, total - switching.fileFirst, preparedBlock);

        juce::AudioBuffer<float> out(2, total);
        for (int c = 0; c < 2; ++c)
        {
            out.copyFrom(c, 0, fromFile, c, 0, switching.fileFirst);
            out.copyFrom(c, switching.fileFirst, fromLive, c, 0, total - switching.fileFirst);
            EXPECT_TRUE(
                sameSamples(ear(out, c, LumarindAudioProcessor::latencySamples, rendered.getNumSamples()),
                            ear(rendered, c, 0, rendered.getNumSamples())))
                << "ear " << c;
        }
        // Nothing more of the file was taken meanwhile.
        EXPECT_EQ(rig.player.position(), switching.fileFirst);
    }
}

TEST_F(CallbackFixture, MidiControllersFromTheInputsReachTheProcessorAtTheNextBlock)
{
    Rig rig;
    auto& processor = rig.processor;
    rig.startDevice();
    // Controller 16 steers yaw; its high byte and the low byte 32 above refine it to 14 bits.
    const auto yaw = [&] { return processor.getParameters()[LumarindAudioProcessor::yawIndex]->getValue(); };
    rig.callback.handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(1, 16, 100));
    rig.callback.handleIncomingMidiMessage(nullptr, juce::MidiMessage::controllerEvent(1, 48, 5));
    EXPECT_FLOAT_EQ(yaw(), 40.0f / 360.0f + 0.5f);
    rig.run(noSignal, 0, 2, preparedBlock, preparedBlock);
    EXPECT_FLOAT_EQ(yaw(), (100.0f * 128.0f + 5.0f) / 16383.0f);

    // Once taken, a message is not taken again.
    setParameter(processor, LumarindAudioProcessor::yawIndex, 0.25f);
    rig.run(noSignal, 0, 2, preparedBlock, preparedBlock);
    EXPECT_FLOAT_EQ(yaw(), 0.25f);
}
