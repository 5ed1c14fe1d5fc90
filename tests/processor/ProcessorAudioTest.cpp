#include "ProcessorTestSupport.h"

#include "BuiltInFilterBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
juce::AudioBuffer<float> silence(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    buffer.clear();
    return buffer;
}

juce::AudioBuffer<float> noise(int channels, int samples, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, uniform(random));
    return buffer;
}

void process(LumarindAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

struct ParameterChange
{
    int index;
    float value;
};

class RecordingListener : public juce::AudioProcessorListener
{
public:
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back({index, value});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::vector<ParameterChange> changes;
};

juce::MidiMessage rawMessage(std::initializer_list<juce::uint8> bytes)
{
    const std::vector<juce::uint8> data(bytes);
    return juce::MidiMessage(data.data(), static_cast<int>(data.size()));
}
} // namespace

TEST(ProcessorMidi, ControllersSteerTheHeadOnAnyChannel)
{
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        int index;
        float value;
    };
    const Case cases[] = {
        {"CC16=127 on channel 10", rawMessage({0xb9, 16, 127}), LumarindAudioProcessor::yawIndex, 1.0f},
        {"CC16=0 on channel 1", rawMessage({0xb0, 16, 0}), LumarindAudioProcessor::yawIndex, 0.0f},
        {"CC16=64 on channel 16", rawMessage({0xbf, 16, 64}), LumarindAudioProcessor::yawIndex, 64.0f / 127.0f},
        {"CC17=127", rawMessage({0xb3, 17, 127}), LumarindAudioProcessor::pitchIndex, 1.0f},
        {"CC18=32", rawMessage({0xb0, 18, 32}), LumarindAudioProcessor::rollIndex, 32.0f / 127.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makePreparedProcessor();
        RecordingListener listener;
        processor->addListener(&listener);
        juce::MidiBuffer midi;
        midi.addEvent(c.message, 37);
        auto buffer = silence(4, 256);

        processor->processBlock(buffer, midi);

        EXPECT_EQ(processor->getParameter(c.index), c.value);
        ASSERT_EQ(listener.changes.size(), 1u) << "the host must hear of the change";
        EXPECT_EQ(listener.changes[0].index, c.index);
        EXPECT_EQ(listener.changes[0].value, c.value);
        EXPECT_TRUE(midi.isEmpty());
        processor->removeListener(&listener);
    }
}

TEST(ProcessorMidi, OtherEventsChangeNothingAndNoMidiLeaves)
{
    auto processor = makePreparedProcessor();
    RecordingListener listener;
    processor->addListener(&listener);
    const auto before = parameterValues(*processor);

    juce::MidiBuffer midi;
    midi.addEvent(rawMessage({0xb0, 7, 100}), 0);                  // volume controller
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 10);      // note
    midi.addEvent(juce::MidiMessage::pitchWheel(1, 16000), 20);     // pitch bend
    midi.addEvent(juce::MidiMessage::programChange(1, 16), 30);     // program 16, not controller 16
    midi.addEvent(juce::MidiMessage::channelPressureChange(1, 17), 40);
    auto buffer = silence(4, 128);
    processor->processBlock(buffer, midi);

    EXPECT_EQ(parameterValues(*processor), before);
    EXPECT_TRUE(listener.changes.empty());
    EXPECT_TRUE(midi.isEmpty());
    processor->removeListener(&listener);
}

// Head trackers send each angle as a high byte (16, 17, 18) and then a low byte (48, 49, 50);
// the blocks of a case run one after another on one processor.
TEST(ProcessorMidi, LowBytesRefineTheirHighBytesTo14Bits)
{
    using Blocks = std::vector<std::vector<juce::MidiMessage>>;
    struct Case
    {
        const char* what;
        Blocks blocks;
        int index;
        float value;
        size_t notifications;
    };
    const Case cases[] = {
        {"high 64, low 0", {{rawMessage({0xb0, 16, 64}), rawMessage({0xb0, 48, 0})}},
         LumarindAudioProcessor::yawIndex, 8192.0f / 16383.0f, 2},
        {"high 127, low 127 is the top", {{rawMessage({0xb2, 17, 127}), rawMessage({0xb2, 49, 127})}},
         LumarindAudioProcessor::pitchIndex, 1.0f, 2},
        {"high 0, low 1", {{rawMessage({0xb0, 18, 0}), rawMessage({0xb0, 50, 1})}},
         LumarindAudioProcessor::rollIndex, 1.0f / 16383.0f, 2},
        {"low byte in the next block", {{rawMessage({0xb5, 16, 100})}, {rawMessage({0xb5, 48, 37})}},
         LumarindAudioProcessor::yawIndex, (100.0f * 128.0f + 37.0f) / 16383.0f, 2},
        {"a later low byte refines the same high byte",
         {{rawMessage({0xb0, 17, 10}), rawMessage({0xb0, 49, 5}), rawMessage({0xb0, 49, 90})}},
         LumarindAudioProcessor::pitchIndex, (10.0f * 128.0f + 90.0f) / 16383.0f, 3},
        {"a new high byte alone is plain 7-bit", {{rawMessage({0xb0, 16, 20}), rawMessage({0xb0, 48, 99}), rawMessage({0xb0, 16, 64})}},
         LumarindAudioProcessor::yawIndex, 64.0f / 127.0f, 3},
        {"low byte without a high byte", {{rawMessage({0xb0, 48, 64})}}, LumarindAudioProcessor::yawIndex, 0.5f, 0},
        {"low byte after a high byte on another channel", {{rawMessage({0xb0, 18, 64}), rawMessage({0xb1, 50, 64})}},
         LumarindAudioProcessor::rollIndex, 64.0f / 127.0f, 1},
        {"low byte of another parameter", {{rawMessage({0xb0, 16, 64}), rawMessage({0xb0, 49, 64})}},
         LumarindAudioProcessor::pitchIndex, 0.5f, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto processor = makePreparedProcessor();
        RecordingListener listener;
        processor->addListener(&listener);
        for (const auto& events : c.blocks)
        {
            juce::MidiBuffer midi;
            for (const auto& message : events)
                midi.addEvent(message, 0);
            auto buffer = silence(4, 64);
            processor->processBlock(buffer, midi);
        }
        EXPECT_EQ(processor->getParameter(c.index), c.value);
        size_t notified = 0;
        for (const auto& change : listener.changes)
            notified += change.index == c.index ? 1u : 0u;
        EXPECT_EQ(notified, c.notifications);
        if (c.notifications > 0)
        {
            EXPECT_EQ(listener.changes.back().value, c.value);
        }
        processor->removeListener(&listener);
    }
}

TEST(ProcessorInput, ChannelOrderReachesTheEngineAsWXYZ)
{
    // A signal only on host channel 3: X in ambiX order, Z in FuMa order.
    struct Case
    {
        int inputConfig;
        int expectedWorkChannel;
    };
    for (const Case c : {Case{1, 1}, Case{0, 3}})
    {
        SCOPED_TRACE(c.inputConfig);
        auto processor = makePreparedProcessor();
        processor->setInputConfig(c.inputConfig);
        processor->reorderCurrent = processor->reorderTarget;
        processor->inputWGainCurrent = processor->inputWGainTarget;

        auto buffer = noise(4, 300, 7);
        for (int ch : {0, 1, 2})
            buffer.clear(ch, 0, 300);
        const juce::AudioBuffer<float> input(buffer);
        process(*processor, buffer);

        for (int w = 0; w < 4; ++w)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ(processor->workBuffers[static_cast<size_t>(w)][static_cast<size_t>(i)],
                          w == c.expectedWorkChannel ? input.getSample(3, i) : 0.0f)
                    << "work channel " << w << " sample " << i;
    }
}

TEST(ProcessorInput, FormatChangeGlidesAndSettlesAtABlockBoundary)
{
    auto processor = makePreparedProcessor();
    processor->setInputConfig(0);

    constexpr int blockSize = 64;
    float previousWGain = processor->inputWGainCurrent;
    int reorderSettledAt = -1;
    int wGainSettledAt = -1;
    for (int block = 0; block < 100; ++block)
    {
        auto buffer = silence(4, blockSize);
        process(*processor, buffer);
        const int samplesSoFar = (block + 1) * blockSize;
        EXPECT_GE(processor->inputWGainCurrent, previousWGain);
        previousWGain = processor->inputWGainCurrent;
        if (reorderSettledAt < 0 && processor->reorderCurrent == 0.0f)
            reorderSettledAt = samplesSoFar - blockSize;
        if (wGainSettledAt < 0 && processor->inputWGainCurrent == 1.0f)
            wGainSettledAt = samplesSoFar - blockSize;
    }
    // 0.995^k falls below 1e-6 after about 2760 samples for the order (the snap then waits for
    // the next block start). The W gain approaches 1.0, where float steps stop moving it about
    // 6e-6 short after some 2150 samples; it must land on the target there, not creep forever.
    EXPECT_GE(reorderSettledAt, 2700);
    EXPECT_LE(reorderSettledAt, 2850);
    EXPECT_GE(wGainSettledAt, 2050);
    EXPECT_LE(wGainSettledAt, 2250);
}

TEST(ProcessorMeters, BallisticsFollowTheDecibelScale)
{
    auto processor = makePreparedProcessor();
    constexpr int n = 512;
    auto sine = silence(4, n);
    for (int i = 0; i < n; ++i)
        sine.setSample(0, i, std::sin(2.0f * juce::MathConstants<float>::pi * static_cast<float>(i) / 64.0f));
    sine.setSample(1, 10, 3.2f);
    sine.setSample(2, 10, 0.001f);

    process(*processor, sine);
    EXPECT_NEAR(processor->meterLevels[0], 60.0f / 70.0f, 1.0e-6f);
    EXPECT_EQ(processor->meterLevels[1], 1.0f) << "+10 dB and above is full scale";
    EXPECT_EQ(processor->meterLevels[2], 0.0f) << "-60 dB is the floor";
    EXPECT_EQ(processor->meterLevels[3], 0.0f);

    const float before = processor->meterLevels[0];
    auto quiet = silence(4, n);
    process(*processor, quiet);
    EXPECT_FLOAT_EQ(processor->meterLevels[0], 0.9f * before);
}

TEST(ProcessorMeters, OutputMetersAndGoniometerShowTheEars)
{
    struct Case
    {
        int blockSize;
        int expectedLength;
    };
    for (const Case c : {Case{100, 100}, Case{512, 256}, Case{256, 256}})
    {
        SCOPED_TRACE(c.blockSize);
        auto processor = makePreparedProcessor();
        auto warmUp = noise(4, 4096, 3);
        process(*processor, warmUp);
        auto buffer = noise(4, c.blockSize, 4);
        process(*processor, buffer);

        EXPECT_EQ(processor->lissajousNumSamples, c.expectedLength);
        const float peak = buffer.getMagnitude(0, c.blockSize);
        EXPECT_EQ(processor->lissajousPeak, peak);
        const float divisor = static_cast<float>(static_cast<double>(peak) + 0.05);
        for (int k = 0; k < c.expectedLength; ++k)
        {
            ASSERT_EQ(processor->lissajousBuffer[0][static_cast<size_t>(k)], buffer.getSample(0, k) / divisor);
            ASSERT_EQ(processor->lissajousBuffer[1][static_cast<size_t>(k)], buffer.getSample(1, k) / divisor);
        }
        EXPECT_GT(processor->meterLevels[4], 0.0f);
        EXPECT_GT(processor->meterLevels[5], 0.0f);
    }
}

TEST(ProcessorMeters, SilenceGivesAZeroGoniometer)
{
    auto processor = makePreparedProcessor();
    auto buffer = silence(4, 2048);
    process(*processor, buffer);
    EXPECT_EQ(processor->lissajousPeak, 0.0f);
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(processor->lissajousBuffer[0][static_cast<size_t>(k)], 0.0f);
}

// Without visuals (the renderer's processor) the meters and the goniometer keep what they
// held, and the sound is the same to the bit.
TEST(ProcessorMeters, WithoutVisualsTheSoundIsTheSameAndTheDisplaysRest)
{
    auto shown = makePreparedProcessor();
    auto hidden = makePreparedProcessor();
    hidden->visualsWanted = false;
    for (int block = 0; block < 6; ++block)
    {
        auto a = noise(4, 700, 20 + static_cast<unsigned>(block));
        auto b = a;
        process(*shown, a);
        process(*hidden, b);
        for (int e = 0; e < 2; ++e)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ(b.getSample(e, i), a.getSample(e, i)) << "block " << block << " ear " << e << " sample " << i;
    }
    EXPECT_GT(shown->meterLevels[0], 0.0f);
    EXPECT_GT(shown->lissajousPeak, 0.0f);
    for (const auto& level : hidden->meterLevels)
        EXPECT_EQ(level, 0.0f);
    EXPECT_EQ(hidden->lissajousPeak, 0.0f);
    EXPECT_EQ(hidden->lissajousBuffer[0][0], 0.0f);
}

TEST(ProcessorOutput, BassBoostGlidesOffThenStopsTouchingItsState)
{
    auto processor = makePreparedProcessor();
    processor->setBassBoost(3);
    auto loud = noise(4, 4096, 5);
    process(*processor, loud);
    EXPECT_GT(processor->bassBoostCurrent, 3.0f);
    EXPECT_NE(processor->bassLowpassState[0], 0.0f);

    processor->setBassBoost(0);
    int blocks = 0;
    while (processor->bassBoostCurrent != 0.0f && blocks < 100)
    {
        auto buffer = noise(4, 256, 6 + static_cast<unsigned>(blocks));
        process(*processor, buffer);
        ++blocks;
    }
    ASSERT_EQ(processor->bassBoostCurrent, 0.0f);
    EXPECT_GT(blocks, 5) << "the boost must glide, not step";

    const auto state = processor->bassLowpassState;
    auto more = noise(4, 1024, 99);
    process(*processor, more);
    EXPECT_EQ(processor->bassLowpassState, state) << "a bypassed stage keeps its last state";
}

TEST(ProcessorOutput, BassBoostAddsTheLowBand)
{
    // A DC input settles the one-pole low-pass at the ear level, so +9 dB ("4") gives five
    // times the unboosted output once everything has settled.
    auto plain = makePreparedProcessor();
    auto boosted = makePreparedProcessor();
    boosted->setBassBoost(3);
    boosted->bassBoostCurrent = 4.0f;

    juce::AudioBuffer<float> dc(4, 48000);
    dc.clear();
    for (int i = 0; i < dc.getNumSamples(); ++i)
        dc.setSample(0, i, 0.25f);
    const auto plainOut = processInBlocks(*plain, dc, 512);
    const auto boostedOut = processInBlocks(*boosted, dc, 512);
    const int last = dc.getNumSamples() - 1;
    ASSERT_GT(std::fabs(plainOut.getSample(0, last)), 1.0e-3f);
    EXPECT_NEAR(boostedOut.getSample(0, last) / plainOut.getSample(0, last), 5.0f, 1.0e-3f);
}

TEST(ProcessorOutput, ImpulseOnWGivesTheBuiltInWFilters)
{
    auto processor = makePreparedProcessor(48000.0);
    auto warmUp = silence(4, 2048); // serves the rebuild for 48 kHz and lets the switch finish
    process(*processor, warmUp);

    auto impulse = silence(4, 2048);
    impulse.setSample(0, 0, 1.0f);
    process(*processor, impulse);

    const float* table = BuiltInFilterBank::table(48000, 0);
    for (int ear = 0; ear < 2; ++ear)
    {
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(impulse.getSample(ear, i), 0.0f) << "latency of 512 samples";
        for (int t = 0; t < 512; ++t)
            ASSERT_NEAR(impulse.getSample(ear, 512 + t), 0.70710677f * table[ear * 4 * 512 + t], 2.0e-6f)
                << "ear " << ear << " tap " << t;
    }
}

TEST(ProcessorOutput, ExtraOutputsAreSilentInTheFourOutputLayout)
{
    auto processor = makePreparedProcessor(48000.0, 4);
    auto buffer = noise(4, 1024, 11);
    process(*processor, buffer);
    EXPECT_EQ(buffer.getMagnitude(2, 0, 1024), 0.0f);
    EXPECT_EQ(buffer.getMagnitude(3, 0, 1024), 0.0f);
    EXPECT_GT(buffer.getMagnitude(0, 512, 512), 0.0f);
}

TEST(ProcessorOutput, BypassPassesTheFirstTwoInputs)
{
    for (int outputs : {2, 4})
    {
        SCOPED_TRACE(outputs);
        auto processor = makePreparedProcessor(48000.0, outputs);
        auto buffer = noise(4, 700, 12);
        const juce::AudioBuffer<float> input(buffer);
        const float meterBefore = processor->meterLevels[0];
        juce::MidiBuffer midi;
        midi.addEvent(rawMessage({0xb0, 16, 0}), 0);
        processor->processBlockBypassed(buffer, midi);

        for (int i = 0; i < 700; ++i)
        {
            ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i));
            ASSERT_EQ(buffer.getSample(1, i), input.getSample(1, i));
        }
        if (outputs == 4)
        {
            EXPECT_EQ(buffer.getMagnitude(2, 0, 700) + buffer.getMagnitude(3, 0, 700), 0.0f);
        }
        EXPECT_EQ(processor->meterLevels[0], meterBefore);
        EXPECT_EQ(processor->getParameter(LumarindAudioProcessor::yawIndex), 0.5f) << "bypass ignores MIDI";
        EXPECT_TRUE(processor->filtersNeedRebuild) << "bypass performs no rebuild";
    }
}

TEST(ProcessorOutput, BlockSizeDoesNotChangeTheSound)
{
    // Host blocks longer than the engine's 8192 samples are rendered in slices, so one
    // long call sounds exactly like many short ones.
    const auto input = noise(4, 20000, 21);
    auto reference = makePreparedProcessor();
    const auto expected = processInBlocks(*reference, input, 512);

    for (int blockSize : {100, 8192, 20000})
    {
        SCOPED_TRACE(blockSize);
        auto processor = makePreparedProcessor();
        const auto output = processInBlocks(*processor, input, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ(output.getSample(ch, i), expected.getSample(ch, i)) << "channel " << ch << " sample " << i;
    }
    EXPECT_GT(expected.getMagnitude(0, 16384, 3616), 0.0f) << "the end of a long block is rendered too";
}

TEST(ProcessorOutput, MissingInputChannelsReadAsSilence)
{
    auto full = makePreparedProcessor();
    auto narrow = makePreparedProcessor();

    auto fourChannels = noise(4, 3000, 31);
    fourChannels.clear(2, 0, 3000);
    fourChannels.clear(3, 0, 3000);
    juce::AudioBuffer<float> twoChannels(2, 3000);
    twoChannels.copyFrom(0, 0, fourChannels, 0, 0, 3000);
    twoChannels.copyFrom(1, 0, fourChannels, 1, 0, 3000);

    process(*full, fourChannels);
    process(*narrow, twoChannels);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(twoChannels.getSample(ch, i), fourChannels.getSample(ch, i));
}

TEST(ProcessorOutput, NonFiniteInputDoesNotPoisonTheOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto clean = noise(4, 48000, 41);
    auto dirty = clean;
    for (int i : {100, 101, 5000, 5001, 5002})
    {
        dirty.setSample(0, i, nan);
        dirty.setSample(3, i, i % 2 ? inf : -inf);
        clean.setSample(0, i, 0.0f);
        clean.setSample(3, i, 0.0f);
    }

    auto reference = makePreparedProcessor();
    auto processor = makePreparedProcessor();
    reference->setBassBoost(2);
    processor->setBassBoost(2);
    const auto expected = processInBlocks(*reference, clean, 480);
    const auto output = processInBlocks(*processor, dirty, 480);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ(output.getSample(ch, i), expected.getSample(ch, i)) << "channel " << ch << " sample " << i;
    for (int m = 0; m < LumarindAudioProcessor::numMeters; ++m)
        EXPECT_TRUE(std::isfinite(processor->meterLevels[static_cast<size_t>(m)].get())) << m;
}

TEST(ProcessorOutput, NonFiniteParameterFromTheHostKeepsAudioFinite)
{
    auto processor = makePreparedProcessor();
    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
    const auto output = processInBlocks(*processor, noise(4, 8192, 51), 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            ASSERT_TRUE(std::isfinite(output.getSample(ch, i)));
    EXPECT_GT(output.getMagnitude(0, 1024, 7168), 0.0f);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
