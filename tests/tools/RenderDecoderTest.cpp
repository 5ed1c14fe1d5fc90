// orvella-render's --decoder, through the built program: the choice read from the command line
// and from a state, the parametric decoder's render (deterministic, with its own tail, named
// in the summary), and with the MIT KEMAR set a source localised as KEMAR's own responses
// place it.
#include "BinauralCues.h"
#include "ChildProcess.h"
#include "RenderCommand.h"
#include "RenderOptions.h"
#include "SofaReader.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

Outcome render(const std::vector<std::string>& arguments)
{
    return runProgram(ORVELLA_RENDER_BINARY, arguments);
}

juce::MemoryBlock contents(const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    return data;
}

binaural_cues::Cues cuesOf(const juce::AudioBuffer<float>& ears, double rate)
{
    std::vector<double> left(ears.getReadPointer(0), ears.getReadPointer(0) + ears.getNumSamples());
    std::vector<double> right(ears.getReadPointer(1), ears.getReadPointer(1) + ears.getNumSamples());
    return binaural_cues::measure(left, right, rate);
}

// KEMAR's own cues for the measurement at `azimuth` on the horizon: its two responses.
std::optional<binaural_cues::Cues> kemarCues(const SofaHrirSet& set, double azimuth)
{
    for (int m = 0; m < set.measurementCount; ++m)
    {
        const auto k = static_cast<size_t>(m);
        if (std::abs(set.azimuth[k] - azimuth) > 0.01 || std::abs(set.elevation[k]) > 0.01)
            continue;
        const auto length = static_cast<size_t>(set.irLength);
        const float* left = set.impulseResponses.data() + 2 * k * length;
        const float* right = left + length;
        return binaural_cues::measure(std::vector<double>(left, left + length),
                                      std::vector<double>(right, right + length), set.sampleRate);
    }
    return std::nullopt;
}
} // namespace

TEST(RenderDecoder, ReadsTheChoiceFromTheCommandLine)
{
    const struct
    {
        std::vector<std::string> arguments;
        std::optional<RenderOptions::Decoder> decoder;
        std::string error;
    } cases[] = {
        {{"in.wav", "out.wav"}, std::nullopt, ""},
        {{"--decoder", "parametric", "in.wav", "out.wav"}, RenderOptions::Decoder::parametric, ""},
        {{"--decoder=Linear", "in.wav", "out.wav"}, RenderOptions::Decoder::linear, ""},
        {{"--decoder", "dirac", "in.wav", "out.wav"}, std::nullopt, "--decoder takes linear or parametric, not \"dirac\""},
        {{"in.wav", "out.wav", "--decoder"}, std::nullopt, "--decoder needs a value (see --help)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const auto parsed = RenderOptions::parse(c.arguments);
        EXPECT_EQ(parsed.error, c.error);
        if (c.error.empty())
        {
            ASSERT_TRUE(parsed.options.has_value());
            EXPECT_EQ(parsed.options->decoder, c.decoder);
        }
    }
    EXPECT_NE(RenderOptions::usage().find("--decoder linear|parametric"), std::string::npos);
}

// The choice a state makes is the render's unless --decoder says otherwise. The parametric
// render is the same every time, rings on for the decoder's tail, and the summary says which
// decoder was heard through which responses.
TEST(RenderDecoder, RendersWithTheStatesChoiceAndNamesTheDecoder)
{
    ScratchFolder folder;
    constexpr double rate = 48000.0;
    const int length = 12000;
    const auto input = folder.file("in.wav");
    writeAudio(input, encode(makeNoise(1, length, 5), 60.0, 0.0), rate);
    LumarindAudioProcessor configured;
    configured.setDecoder(1);
    juce::MemoryBlock state;
    configured.getStateInformation(state);
    const auto stateFile = folder.file("parametric.state");
    ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));

    const auto first = folder.file("first.wav");
    const auto again = folder.file("again.wav");
    for (const auto& output : {first, again})
    {
        const auto outcome = render({"--state", path(stateFile), "--bits", "32f", path(input), path(output)});
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("stereo; decoder: parametric; responses: built-in head model, 2522 directions)"),
                  std::string::npos)
            << outcome.out;
    }
    EXPECT_TRUE(contents(first) == contents(again)) << "nothing depends on how fast the preparation went";
    const auto rendered = readAudio(first).samples;
    EXPECT_EQ(rendered.getNumSamples(), length + ParametricDecoder::tailSamples);
    EXPECT_GT(energy(rendered, 0, length, ParametricDecoder::tailSamples), 0.0) << "the tail is not silent";

    const auto overridden = folder.file("overridden.wav");
    const auto plain = folder.file("plain.wav");
    const auto linear =
        render({"--state", path(stateFile), "--decoder", "linear", path(input), path(overridden)});
    ASSERT_EQ(linear.status, 0) << linear.err;
    EXPECT_NE(linear.out.find("stereo; decoder: linear; filters: built-in Kestrava)"), std::string::npos)
        << linear.out;
    ASSERT_EQ(render({path(input), path(plain)}).status, 0);
    EXPECT_TRUE(contents(overridden) == contents(plain));
}

TEST(RenderDecoder, ARateTheParametricDecoderCannotRunAtStopsTheRender)
{
    ScratchFolder folder;
    const auto input = folder.file("in.wav");
    writeAudio(input, makeNoise(4, 4000, 9), 4000.0);
    const auto outcome = render({"--decoder", "parametric", path(input), path(folder.file("out.wav"))});
    EXPECT_EQ(outcome.status, RenderCommand::renderFailed);
    EXPECT_EQ(outcome.err, "orvella-render: cannot use the parametric decoder: it runs at 8000 to 384000 Hz, not "
                           "4000 Hz; nothing was written\n");
    EXPECT_EQ(folder.names(), juce::StringArray{"in.wav"});
}

// Through the built program, at KEMAR's own rate: noise from 30 and from 90 degrees on the
// left, rendered with KEMAR's set by both decoders. The parametric decoder gives the level and
// time differences of KEMAR's own responses for those directions; first order through eight
// filters cannot follow the time difference beyond about 500 us.
TEST(RenderDecoder, ParametricWithKemarPlacesASourceOnTheLeftAsKemarDoes)
{
    if (!juce::File(kemarPath).existsAsFile())
        GTEST_SKIP() << kemarPath << " is missing (Debian package libmysofa1)";
    SofaHrirSet kemar;
    ASSERT_EQ(readSofaFile(kemar, kemarPath), 0);
    const double rate = kemar.sampleRate;

    ScratchFolder folder;
    for (const double azimuth : {30.0, 90.0})
    {
        SCOPED_TRACE(azimuth);
        const auto own = kemarCues(kemar, azimuth);
        ASSERT_TRUE(own.has_value());
        const auto input = folder.file("in.wav");
        writeAudio(input, encode(makeNoise(1, static_cast<int>(rate), 13), azimuth, 0.0), rate);
        std::map<std::string, binaural_cues::Cues> heard;
        for (const std::string decoder : {"linear", "parametric"})
        {
            const auto output = folder.file(decoder + ".wav");
            const auto outcome =
                render({"--decoder", decoder, "--sofa", kemarPath, "--bits", "32f", path(input), path(output)});
            ASSERT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_NE(outcome.out.find("decoder: " + decoder), std::string::npos) << outcome.out;
            heard[decoder] = cuesOf(readAudio(output).samples, rate);
            std::cout << azimuth << " degrees, " << decoder << ": ILD " << heard[decoder].ildDb << " dB (KEMAR "
                      << own->ildDb << "), ITD " << heard[decoder].itdSeconds * 1e6 << " us (KEMAR "
                      << own->itdSeconds * 1e6 << ")\n";
        }
        EXPECT_NEAR(heard["parametric"].ildDb, own->ildDb, 1.0);
        EXPECT_NEAR(heard["parametric"].itdSeconds, own->itdSeconds, 25e-6);
        EXPECT_GT(heard["linear"].ildDb, 0.0) << "on the left too";
    }
}
