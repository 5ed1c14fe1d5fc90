#include "RenderCommand.h"
#include "BuiltInFilterBank.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <regex>
#include <sstream>

namespace
{
constexpr double rate = 48000.0;

struct Outcome
{
    int status;
    std::string out;
    std::string err;
};

Outcome runCommand(
    const std::vector<std::string>& arguments, bool terminal = false,
    std::function<int()> interruption = [] { return 0; })
{
    std::ostringstream out, err;
    RenderCommand::Environment environment{out, err};
    environment.errIsTerminal = terminal;
    environment.interruption = std::move(interruption);
    const int status = RenderCommand::run(arguments, environment);
    return {status, out.str(), err.str()};
}

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Renders `input` with the given options into a 32-bit float WAV and reads it back.
juce::AudioBuffer<float> render(const ScratchFolder& folder, const juce::AudioBuffer<float>& input,
                                std::vector<std::string> options, double sampleRate = rate)
{
    const auto in = folder.file("in.wav");
    const auto out = folder.file("out.wav");
    writeAudio(in, input, sampleRate);
    options.insert(options.end(), {"--bits", "32f", "--quiet", path(in), path(out)});
    const auto outcome = runCommand(options);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return readAudio(out).samples;
}

void setParameter(LumarindAudioProcessor& processor, int index, double value)
{
    processor.getParameters()[index]->setValueNotifyingHost(static_cast<float>(value));
}

juce::AudioBuffer<float> mono(const juce::AudioBuffer<float>& signal)
{
    juce::AudioBuffer<float> out(1, signal.getNumSamples());
    out.copyFrom(0, 0, signal, 0, 0, signal.getNumSamples());
    return out;
}

float largestDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max(largest, std::fabs(a.getSample(c, i) - b.getSample(c, i)));
    return largest;
}

double earBalanceDb(const juce::AudioBuffer<float>& ears)
{
    return 10.0 * std::log10(energy(ears, 0) / energy(ears, 1));
}
} // namespace

TEST(RenderCommand, OutputEqualsTheProcessorsOwnOutputSampleForSample)
{
    ScratchFolder folder;
    const int length = 9037;
    const auto input = makeNoise(4, length, 7);
    const auto configure = [](LumarindAudioProcessor& p)
    {
        setParameter(p, LumarindAudioProcessor::yawIndex, 30.0 / 360.0 + 0.5);
        setParameter(p, LumarindAudioProcessor::pitchIndex, -10.0 / 360.0 + 0.5);
        setParameter(p, LumarindAudioProcessor::rollIndex, 5.0 / 360.0 + 0.5);
        setParameter(p, LumarindAudioProcessor::widthIndex, 0.8);
        setParameter(p, LumarindAudioProcessor::gainIndex, 0.87);
        p.setBassBoost(2);
        p.idxDefaultFilterType = 1;
    };

    // 1000 and 4097 do not divide the input length, 100 does not divide a frame.
    for (int blockSize : {512, 100, 1000, 4097})
    {
        const auto rendered =
            render(folder, input,
                   {"--yaw", "30", "--pitch", "-10", "--roll", "5", "--width", "80", "--gain", "-3", "--bass",
                    "6", "--hrtf", "youtube360", "--block", std::to_string(blockSize)});
        const auto expected = renderWithProcessor(configure, input, rate, blockSize, length + 512);
        EXPECT_TRUE(sameSamples(rendered, expected)) << "block size " << blockSize;
    }
}

TEST(RenderCommand, OutputIsAlignedWithTheInputAndCarriesTheWholeFilterTail)
{
    ScratchFolder folder;
    const int length = 4000;
    const int impulseAt = 1000;
    juce::AudioBuffer<float> input(4, length);
    input.clear();
    input.setSample(0, impulseAt, 1.0f);
    input.setSample(0, length - 1, 1.0f);

    const auto rendered = render(folder, input, {});
    ASSERT_EQ(rendered.getNumSamples(), length + 512);

    // An impulse on ambiX W reaches each ear as that ear's W filter, at ambiX's -3 dB.
    const float* table = BuiltInFilterBank::table(48000, 0);
    for (int ear = 0; ear < 2; ++ear)
    {
        const float* wFilter = table + ear * 4 * 512;
        for (int i = 0; i < impulseAt; ++i)
            ASSERT_NEAR(rendered.getSample(ear, i), 0.0f, 1.0e-6f) << "before the impulse, sample " << i;
        for (int k = 0; k < 512; ++k)
        {
            ASSERT_NEAR(rendered.getSample(ear, impulseAt + k), 0.70710677f * wFilter[k], 2.0e-6f)
                << "tap " << k;
            // The last input sample rings on through the tail.
            ASSERT_NEAR(rendered.getSample(ear, length - 1 + k), 0.70710677f * wFilter[k], 2.0e-6f)
                << "tail " << k;
        }
    }

    const auto sameLength = render(folder, input, {"--same-length"});
    ASSERT_EQ(sameLength.getNumSamples(), length);
    juce::AudioBuffer<float> prefix(2, length);
    for (int ear = 0; ear < 2; ++ear)
        prefix.copyFrom(ear, 0, rendered, ear, 0, length);
    EXPECT_TRUE(sameSamples(sameLength, prefix));
}

TEST(RenderCommand, SettingsHoldFromTheFirstOutputSample)
{
    // Nothing glides into place at the start of the file: the processor has settled on its
    // settings before the file reaches it.
    ScratchFolder folder;
    const auto input = makeNoise(4, 3000, 11);
    const auto loud = render(folder, input, {"--gain", "0"});
    const auto quiet = render(folder, input, {"--gain", "-20"});
    const float peak = loud.getMagnitude(0, loud.getNumSamples());
    for (int ear = 0; ear < 2; ++ear)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            ASSERT_NEAR(quiet.getSample(ear, i), 0.1f * loud.getSample(ear, i), 1.0e-6f * peak)
                << "sample " << i;
}

TEST(RenderCommand, SourceOnTheLeftIsLouderLeftAndYawBringsItToTheFront)
{
    ScratchFolder folder;
    const auto source = mono(makeNoise(1, 24000, 3));

    const auto left = render(folder, encode(source, 90.0, 0.0), {});
    EXPECT_GT(earBalanceDb(left), 6.0);

    const auto turned = render(folder, encode(source, 90.0, 0.0), {"--yaw", "90"});
    EXPECT_LT(std::fabs(earBalanceDb(turned)), 0.5);
    // Turning the head towards the source is the same as the source being in front.
    const auto front = render(folder, encode(source, 0.0, 0.0), {});
    EXPECT_LT(largestDifference(turned, front), 1.0e-4f * front.getMagnitude(0, front.getNumSamples()));

    const auto right = render(folder, encode(source, 270.0, 0.0), {});
    EXPECT_LT(earBalanceDb(right), -6.0);
}

TEST(RenderCommand, FumaInputWithFumaOptionEqualsTheAmbixRendering)
{
    ScratchFolder folder;
    const auto source = mono(makeNoise(1, 12000, 5));
    for (const double azimuth : {90.0, 200.0})
    {
        const auto ambix = render(folder, encode(source, azimuth, 30.0), {"--yaw", "20"});
        const auto fuma =
            render(folder, encode(source, azimuth, 30.0, true), {"--yaw", "20", "--input-format", "fuma"});
        EXPECT_TRUE(sameSamples(fuma, ambix)) << "azimuth " << azimuth;
    }
}

TEST(RenderCommand, StateFileRendersLikeThePluginItCameFrom)
{
    ScratchFolder folder;
    const auto configure = [](LumarindAudioProcessor& p)
    {
        setParameter(p, LumarindAudioProcessor::yawIndex, 0.3);
        setParameter(p, LumarindAudioProcessor::widthIndex, 0.6);
        setParameter(p, LumarindAudioProcessor::gainIndex, 0.95);
        p.setBassBoost(1);
        p.setInputConfig(0);
        p.idxDefaultFilterType = 1;
        p.filtersNeedRebuild = true;
    };
    LumarindAudioProcessor plugin;
    configure(plugin);
    juce::MemoryBlock state;
    plugin.getStateInformation(state);
    const auto stateFile = folder.file("saved.state");
    ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));

    const auto input = makeNoise(4, 5000, 9);
    const auto rendered = render(folder, input, {"--state", path(stateFile)});
    EXPECT_TRUE(sameSamples(rendered, renderWithProcessor(configure, input, rate, 512, 5000 + 512)));
}

TEST(RenderCommand, ProgressBarOnlyOnATerminalForLongInputsAndNeverWhenQuiet)
{
    ScratchFolder folder;
    const auto longInput = folder.file("long.wav");
    const auto shortInput = folder.file("short.wav");
    writeAudio(longInput, makeNoise(4, 6 * 8000, 1), 8000.0);
    writeAudio(shortInput, makeNoise(4, 2 * 8000, 1), 8000.0);
    const auto out = path(folder.file("out.wav"));

    const auto onTerminal = runCommand({path(longInput), out}, true);
    EXPECT_EQ(onTerminal.status, 0);
    EXPECT_NE(onTerminal.err.find("\r["), std::string::npos);
    EXPECT_NE(onTerminal.err.find("100%"), std::string::npos);
    EXPECT_NE(onTerminal.out.find("Duration: 6.064 s (input 6.000 s)"), std::string::npos) << onTerminal.out;

    EXPECT_EQ(runCommand({path(longInput), out}, false).err, "");
    EXPECT_EQ(runCommand({path(shortInput), out}, true).err, "");
    const auto quiet = runCommand({"--quiet", path(longInput), out}, true);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err + quiet.out, "");
}

TEST(RenderCommand, SummaryReportsThePeakOfEachEarAndTheSpeed)
{
    ScratchFolder folder;
    const auto in = folder.file("in.wav");
    const auto out = folder.file("out.wav");
    writeAudio(in, encode(mono(makeNoise(1, 9600, 2)), 60.0, 0.0), rate);

    const auto outcome = runCommand({"--bits", "32f", path(in), path(out)});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const auto written = readAudio(out).samples;

    std::smatch match;
    ASSERT_TRUE(std::regex_search(outcome.out, match,
                                  std::regex(R"(Peak: left (-?[0-9.]+) dBFS, right (-?[0-9.]+) dBFS)")))
        << outcome.out;
    for (int ear = 0; ear < 2; ++ear)
        EXPECT_NEAR(std::stod(match[ear + 1].str()),
                    20.0 * std::log10(written.getMagnitude(ear, 0, written.getNumSamples())), 0.051);
    EXPECT_TRUE(
        std::regex_search(outcome.out, std::regex(R"(Time: [0-9.]+ s, ([0-9.]+x real time|too fast))")))
        << outcome.out;
    EXPECT_NE(outcome.out.find("Wrote " + path(out) + " (WAV, 32-bit float, 48000 Hz"), std::string::npos);
}

TEST(RenderCommand, WarnsWhenTwentyFourBitOutputClips)
{
    ScratchFolder folder;
    const auto in = folder.file("in.wav");
    writeAudio(in, makeNoise(4, 4800, 4, 1.0f), rate);
    const std::string warning = "clipped in 24-bit samples";

    const auto clipped = runCommand({"--gain", "10", path(in), path(folder.file("out.wav"))});
    EXPECT_NE(clipped.out.find(warning), std::string::npos) << clipped.out;
    const auto asFloat =
        runCommand({"--gain", "10", "--bits", "32f", path(in), path(folder.file("out.wav"))});
    EXPECT_EQ(asFloat.out.find(warning), std::string::npos) << asFloat.out;
    const auto softer = runCommand({"--gain", "-40", path(in), path(folder.file("out.wav"))});
    EXPECT_EQ(softer.out.find(warning), std::string::npos) << softer.out;
}

TEST(RenderCommand, InterruptionLeavesNothingBehind)
{
    ScratchFolder folder;
    const auto in = folder.file("in.wav");
    writeAudio(in, makeNoise(4, 48000, 6), rate);
    const auto before = folder.names();

    int blocks = 0;
    const auto outcome = runCommand({path(in), path(folder.file("out.wav"))}, false,
                                    [&blocks] { return ++blocks > 20 ? SIGINT : 0; });
    EXPECT_EQ(outcome.status, 128 + SIGINT);
    EXPECT_NE(outcome.err.find("interrupted; nothing was written"), std::string::npos) << outcome.err;
    EXPECT_EQ(folder.names(), before);
}

TEST(RenderCommand, ReplacesAnExistingOutputOnlyWhenTheRenderSucceeds)
{
    ScratchFolder folder;
    const auto in = folder.file("in.wav");
    const auto out = folder.file("out.wav");
    writeAudio(in, makeNoise(4, 4800, 8), rate);
    out.replaceWithText("previous render");

    const auto interrupted = runCommand({path(in), path(out)}, false, [] { return SIGTERM; });
    EXPECT_EQ(interrupted.status, 128 + SIGTERM);
    EXPECT_EQ(out.loadFileAsString(), "previous render");

    ASSERT_EQ(runCommand({path(in), path(out)}).status, 0);
    EXPECT_EQ(readAudio(out).samples.getNumSamples(), 4800 + 512);
    EXPECT_EQ(folder.names(), juce::StringArray({"in.wav", "out.wav"}));
}
