// The decoder choice in the processor: saved only when it is the parametric decoder, restored
// with anything unusable read as the linear decode; the parametric decoder prepared in the
// background, heard exactly as it renders on its own and turned with the head; a preparation
// overtaken by a newer set or rate never heard.
#include "BinauralCues.h"
#include "ProcessorTestSupport.h"
#include "SofaFixture.h"
#include "StateEnvelope.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <random>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

std::string xmlText(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()) + 8, block.getSize() - 9);
}

// Noise from `azimuth` degrees on the horizon, as ambiX (W, Y, Z, X; W at SN3D weighting, the
// processor's default input).
juce::AudioBuffer<float> planeWave(int length, double azimuth)
{
    juce::AudioBuffer<float> b(4, length);
    std::mt19937 rng(11);
    std::normal_distribution<float> normal(0.0f, 0.1f);
    const double a = azimuth * std::numbers::pi / 180.0;
    const float gains[4] = {1.0f, static_cast<float>(std::sin(a)), 0.0f, static_cast<float>(std::cos(a))};
    for (int i = 0; i < length; ++i)
    {
        const float x = normal(rng);
        for (int c = 0; c < 4; ++c)
            b.setSample(c, i, gains[c] * x);
    }
    return b;
}

// What the processor plays for `input` (whole blocks), block by block, beside what
// `reference` renders from the engine's rotated block of each call, scaled by the output gain
// as the processor scales.
struct Heard
{
    juce::AudioBuffer<float> processor, reference;
};

Heard play(LumarindAudioProcessor& processor, ParametricDecoder& reference, const juce::AudioBuffer<float>& input,
           const std::function<void(int start)>& beforeBlock = {})
{
    Heard heard{juce::AudioBuffer<float>(input), juce::AudioBuffer<float>(2, input.getNumSamples())};
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += block)
    {
        if (beforeBlock)
            beforeBlock(start);
        juce::AudioBuffer<float> view(heard.processor.getArrayOfWritePointers(), 4, start, block);
        processor.processBlock(view, midi);
        const float* rotated[4] = {processor.engine.workBlock[0], processor.engine.workBlock[1],
                                   processor.engine.workBlock[2], processor.engine.workBlock[3]};
        float* out[2] = {heard.reference.getWritePointer(0, start), heard.reference.getWritePointer(1, start)};
        reference.process(rotated, out, block);
        for (int e = 0; e < 2; ++e)
            juce::FloatVectorOperations::multiply(out[e], processor.gainTarget.get(), block);
    }
    return heard;
}

::testing::AssertionResult sameFrom(const Heard& heard, int from)
{
    for (int e = 0; e < 2; ++e)
        for (int i = from; i < heard.reference.getNumSamples(); ++i)
            if (heard.processor.getSample(e, i) != heard.reference.getSample(e, i))
                return ::testing::AssertionFailure() << "ear " << e << " sample " << i << ": "
                                                     << heard.processor.getSample(e, i) << " instead of "
                                                     << heard.reference.getSample(e, i);
    return ::testing::AssertionSuccess();
}

binaural_cues::Cues cuesOf(const juce::AudioBuffer<float>& ears, int from, int to)
{
    std::vector<double> left, right;
    for (int i = from; i < to; ++i)
    {
        left.push_back(ears.getSample(0, i));
        right.push_back(ears.getSample(1, i));
    }
    return binaural_cues::measure(left, right, rate);
}

// A preparation the test holds open: it tells when one has started, and prepares as the
// processor does once let go.
class HeldPreparation
{
  public:
    ParametricPreparer::Preparation function()
    {
        return [this](const std::shared_ptr<const SofaHrirSet>& set, int sampleRate, juce::String& error)
        {
            {
                std::unique_lock<std::mutex> lock(mutex);
                rates.push_back(sampleRate);
                changed.notify_all();
                changed.wait(lock, [this] { return open; });
            }
            return ParametricPreparer::prepare(set, sampleRate, error);
        };
    }

    // Waits until `count` preparations have started; returns the rates they were for.
    std::vector<int> waitForStarts(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return rates.size() >= count; });
        return rates;
    }

    void letGo()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

  private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> rates;
    bool open = false;
};
} // namespace

TEST(ProcessorDecoder, OnlyTheParametricChoiceIsSaved)
{
    LumarindAudioProcessor fresh;
    const auto freshState = saveState(fresh);

    LumarindAudioProcessor processor;
    processor.setDecoder(1);
    const auto parametricState = saveState(processor);
    EXPECT_NE(xmlText(parametricState).find("<idxDecoder>1</idxDecoder>"), std::string::npos)
        << xmlText(parametricState);
    processor.setDecoder(0);
    EXPECT_EQ(saveState(processor), freshState) << "the linear choice leaves the bytes of every earlier release";

    LumarindAudioProcessor restored;
    restore(restored, parametricState);
    EXPECT_EQ(restored.idxDecoder.get(), 1);
    EXPECT_EQ(saveState(restored), parametricState);
}

TEST(ProcessorDecoder, AMissingOrUnusableElementRestoresTheLinearDecode)
{
    LumarindAudioProcessor source;
    source.setBassBoost(2);
    source.setParameter(LumarindAudioProcessor::widthIndex, 0.25f);
    auto xml = xmlText(saveState(source));
    const auto end = xml.rfind("</Root>");
    ASSERT_NE(end, std::string::npos);

    const std::pair<std::optional<std::string>, int> cases[] = {
        {std::nullopt, 0}, {"1", 1},  {" 1\n", 1}, {"0", 0},   {"2", 0},           {"-1", 0},
        {"one", 0},        {"", 0},   {"1.5", 0},  {"1x", 0},  {"4294967297", 0},
    };
    for (const auto& [text, expected] : cases)
    {
        SCOPED_TRACE(text.value_or("(no element)"));
        auto state = xml;
        if (text)
            state.insert(end, "<idxDecoder>" + *text + "</idxDecoder>");
        LumarindAudioProcessor processor;
        processor.setDecoder(1);
        restore(processor, envelope(state));
        EXPECT_EQ(processor.idxDecoder.get(), expected);
        EXPECT_EQ(processor.idxBassBoost.get(), 2) << "the rest of the state is restored";
        EXPECT_FLOAT_EQ(processor.getParameter(LumarindAudioProcessor::widthIndex), 0.25f);
    }
}

// Prepared in the background, the head model's decoder is heard from the first block on as
// soon as its switch is over, sample for sample what it renders on its own from the same
// rotated block; a source on the left is heard on the left, and in front once Yaw turns the
// head 90 degrees towards it.
TEST(ProcessorDecoder, TheParametricDecoderIsHeardAsItRendersAndTurnsWithTheHead)
{
    auto processor = makePreparedProcessor(rate, 2, block);
    processor->setDecoder(1);
    ASSERT_EQ(processor->waitForDecoder(), "");
    EXPECT_EQ(processor->getLatencySamples(), 512);
    ParametricDecoder reference;
    reference.prepareHeadModel(rate);

    const int switched = DecoderCrossfade::switchSamples(rate);
    const int second = static_cast<int>(rate);
    const int turnAt = (switched + second) / block * block;
    const auto input = planeWave(turnAt + 3 * second / block * block, 90.0);
    const auto heard = play(*processor, reference, input,
                            [&](int start)
                            {
                                if (start == turnAt)
                                    processor->setParameter(LumarindAudioProcessor::yawIndex, 0.75f);
                            });
    EXPECT_TRUE(sameFrom(heard, switched));
    EXPECT_FALSE(sameFrom(heard, DecoderCrossfade::warmUpSamples)) << "the fade comes before";

    const auto left = cuesOf(heard.processor, turnAt - second, turnAt);
    const auto front = cuesOf(heard.processor, turnAt + second, input.getNumSamples());
    EXPECT_GT(left.ildDb, 6.0);
    EXPECT_GT(left.itdSeconds, 500e-6);
    EXPECT_LT(std::abs(front.ildDb), 0.5);
    EXPECT_LT(std::abs(front.itdSeconds), 25e-6);
    std::cout << "source at 90 degrees: ILD " << left.ildDb << " dB, ITD " << left.itdSeconds * 1e6
              << " us; turned to the front: ILD " << front.ildDb << " dB, ITD " << front.itdSeconds * 1e6
              << " us\n";
}

// The head model is being prepared when a SOFA set loads: that preparation ends after the set
// has replaced the head model and is dropped; the set's decoder is the only one handed over
// and the one heard.
TEST(ProcessorDecoder, APreparationOvertakenByANewerSetIsNeverHandedOver)
{
    sofa_fixture::TempDir folder;
    const auto path = folder.file("twelve.sofa");
    ASSERT_EQ(sofa_fixture::write(path, sofa_fixture::SofaFixture::numbered(12, 256)), NC_NOERR);
    auto processor = makePreparedProcessor(rate, 2, block);
    HeldPreparation held;
    processor->parametricPreparer.setPreparation(held.function());

    processor->setDecoder(1);
    ASSERT_EQ(held.waitForStarts(1).size(), 1u) << "the head model's preparation has started";
    ASSERT_EQ(processor->loadSofaFile(path), 0);
    processor->idxHrirType = 1;
    processor->updateDecoder();
    held.letGo();
    ASSERT_EQ(processor->waitForDecoder(), "");
    EXPECT_EQ(held.waitForStarts(2).size(), 2u) << "prepared again, for the set";
    EXPECT_EQ(processor->parametricPreparer.handedOver(), 1);

    ParametricDecoder reference;
    reference.prepare(processor->engine.sofaFilters->setAsRead(), rate);
    const int switched = DecoderCrossfade::switchSamples(rate);
    const auto heard = play(*processor, reference, planeWave((switched / block + 8) * block, 40.0));
    EXPECT_TRUE(sameFrom(heard, switched));
}

// Chosen again for the set and rate it was prepared for, the decoder is heard without being
// prepared again. A new rate prepares it anew, and until that preparation has ended the linear
// decode plays: bit for bit what a processor that never left it plays.
TEST(ProcessorDecoder, ARateChangePreparesAnewAndTheLinearDecodePlaysMeanwhile)
{
    auto processor = makePreparedProcessor(rate, 2, block);
    auto linear = makePreparedProcessor(rate, 2, block);
    HeldPreparation held;
    processor->parametricPreparer.setPreparation(held.function());
    processor->setDecoder(1);
    held.letGo();
    ASSERT_EQ(processor->waitForDecoder(), "");

    const int switched = DecoderCrossfade::switchSamples(rate);
    const auto input = planeWave(4 * switched, 90.0);
    juce::AudioBuffer<float> heard(input), expected(input);
    juce::MidiBuffer midi;
    int position = 0;
    const auto playBoth = [&](int samples)
    {
        for (const int end = position + samples; position < end; position += block)
        {
            juce::AudioBuffer<float> view(heard.getArrayOfWritePointers(), 4, position, block);
            processor->processBlock(view, midi);
            juce::AudioBuffer<float> linearView(expected.getArrayOfWritePointers(), 4, position, block);
            linear->processBlock(linearView, midi);
        }
    };
    playBoth(switched + block);
    ASSERT_TRUE(processor->engine.decoders.parametricHeard());
    processor->setDecoder(0);
    processor->setDecoder(1);
    ASSERT_EQ(processor->waitForDecoder(), "");
    EXPECT_EQ(held.waitForStarts(1).size(), 1u) << "not prepared again";
    EXPECT_EQ(processor->parametricPreparer.handedOver(), 1);

    HeldPreparation heldAgain;
    processor->parametricPreparer.setPreparation(heldAgain.function());
    for (auto* p : {processor.get(), linear.get()})
    {
        p->setPlayConfigDetails(4, 2, 44100.0, block);
        p->prepareToPlay(44100.0, block);
    }
    EXPECT_EQ(heldAgain.waitForStarts(1), std::vector<int>{44100});
    const int changed = position;
    playBoth(switched);
    const int fade = static_cast<int>(std::lround(DecoderCrossfade::fadeSeconds * rate));
    for (int e = 0; e < 2; ++e)
        for (int i = changed + fade; i < position; ++i)
            ASSERT_EQ(heard.getSample(e, i), expected.getSample(e, i)) << "ear " << e << " sample " << i;

    heldAgain.letGo();
    ASSERT_EQ(processor->waitForDecoder(), "");
    EXPECT_EQ(processor->parametricPreparer.handedOver(), 2);
    playBoth(switched + block);
    EXPECT_TRUE(processor->engine.decoders.parametricHeard());
}

// At a rate the parametric decoder does not run at, it says so, and the linear decode plays.
TEST(ProcessorDecoder, AnUnusableRateIsReported)
{
    auto processor = makePreparedProcessor(4000.0, 2, block);
    processor->setDecoder(1);
    EXPECT_EQ(processor->waitForDecoder(), "it runs at 8000 to 384000 Hz, not 4000 Hz");
    EXPECT_EQ(processor->parametricPreparer.handedOver(), 0);
    processor->setDecoder(0);
    EXPECT_EQ(processor->waitForDecoder(), "") << "the linear choice needs nothing";
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
