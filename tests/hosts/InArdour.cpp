// Ardour 7, headless, as a new user would meet the plug-in: a 4-channel track made as the "Add
// Track" dialog makes it, the plug-in inserted, a B-format file with a source on the left on
// the track, and the session exported from the master bus. The export must be the two ears
// exactly as orvella-render makes them from the same file: the source on the left, centred
// when the head turns 90 degrees, and aligned in time (Ardour compensates the plug-in's
// latency). Registered only where Ardour is installed; see the README.

#include "ArdourSessionFile.h"
#include "ArdourTools.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace
{
constexpr int sampleRate = 48000;
constexpr int length = sampleRate;
const juce::String trackName = "B-format";
const juce::String inputFileName = "bformat.wav";

struct Format
{
    const char* name;
    const char* luaType;
    const char* identifier;
    // Ardour 7.3 widens a VST3 effect's output to its track's input count on a Strict-I/O
    // track, and VST3 has no way to ask otherwise: the README has the user set two outputs in
    // the plug-in's pin configuration.
    bool outputsSetByHand;
};
const Format formats[] = {
    {"LV2", "LV2", ORVELLA_LV2_URI, false},
    {"VST3", "VST3", "Orvella", true},
};

// A new track as Ardour's "Add Track" dialog makes one for a 4-channel file: four inputs, as
// many outputs as the master bus has inputs, and Strict I/O as the preferences say (on by
// default). The first snapshot has the plug-in as inserted; the one named "yaw" has the head
// turned by setting Yaw to 0.75 (90 degrees) through Ardour's own control. Facts for the test
// are printed as "fact <name> <value>".
const char* const sessionScript = R"lua(
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session("@FOLDER@", "@NAME@", @RATE@), "no session")
local master = Session:master_out():n_inputs():n_audio()
local track = Session:new_audio_track(4, master, nil, 1, "@TRACK@", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true):front()
track:set_strict_io(ARDOUR.config():get_strict_io())
local function fact(name, value) print("fact " .. name .. " " .. tostring(value)) end
local plugin = ARDOUR.LuaAPI.new_plugin(Session, "@IDENTIFIER@", ARDOUR.PluginType.@TYPE@, "")
assert(not plugin:isnil(), "plug-in not found")
assert(track:add_processor_by_index(plugin, 0, nil, true) == 0, "plug-in not inserted")
fact("strict-io", track:strict_io() and 1 or 0)
fact("plugin-outputs", plugin:to_plugininsert():output_streams():n_audio())
fact("track-outputs", track:n_outputs():n_audio())
-- Ardour learns a plug-in's latency in a process cycle after inserting it.
for _ = 1, 30 do
  if track:signal_latency() > 0 then break end
  ARDOUR.LuaAPI.usleep(100000)
end
fact("latency", track:signal_latency())
Session:save_state("", false, false, false, false, false)

local yaw = nil
for parameter in plugin:to_automatable():all_automatable_params():iter() do
  local control = plugin:to_automatable():automation_control(parameter, false)
  local name = control:name()
  if name == "Yaw" or name:sub(-4) == ":yaw" then yaw = control end
end
assert(yaw, "no Yaw control")
yaw:set_value(0.75, PBD.GroupControlDisposition.NoGroup)
ARDOUR.LuaAPI.usleep(1000000) -- an LV2 property reaches the plug-in in a later process cycle
Session:save_state("yaw", false, false, false, false, false)
close_session()
)lua";

juce::File makeScratchFolder()
{
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("orvella-ardour-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(pattern);
}

// First-order ambiX (W, Y, Z, X, SN3D) of noise arriving from the left: W and Y carry it.
juce::AudioBuffer<float> sourceOnTheLeft()
{
    std::mt19937 random(19);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    juce::AudioBuffer<float> signal(4, length);
    signal.clear();
    for (int i = 0; i < length; ++i)
    {
        const float sample = uniform(random);
        signal.setSample(0, i, sample);
        signal.setSample(1, i, sample);
    }
    return signal;
}

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& signal)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream(file.createOutputStream());
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned>(signal.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(signal, 0, signal.getNumSamples());
}

// Empty when the file is missing or not a WAV file.
juce::AudioBuffer<float> readAudio(const juce::File& file)
{
    std::unique_ptr<juce::InputStream> stream(file.createInputStream());
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> signal(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&signal, 0, signal.getNumSamples(), 0, true, true);
    return signal;
}

// Left over right ear, in dB.
double interauralLevelDifference(const juce::AudioBuffer<float>& ears)
{
    return juce::Decibels::gainToDecibels(ears.getRMSLevel(0, 0, ears.getNumSamples())) -
           juce::Decibels::gainToDecibels(ears.getRMSLevel(1, 0, ears.getNumSamples()));
}

::testing::AssertionResult sameEars(const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    if (actual.getNumChannels() != 2 || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << actual.getNumChannels() << " channels of " << actual.getNumSamples()
                                             << " samples instead of 2 of " << expected.getNumSamples();
    for (int ear = 0; ear < 2; ++ear)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (std::abs(actual.getSample(ear, i) - expected.getSample(ear, i)) > 1.0e-6f)
                return ::testing::AssertionFailure() << "ear " << ear << " sample " << i << ": "
                                                     << actual.getSample(ear, i) << " instead of "
                                                     << expected.getSample(ear, i);
    return ::testing::AssertionSuccess();
}

// The value the session script printed for a fact, or -1 if it printed none.
int factIn(const std::string& output, const char* name)
{
    const auto prefix = juce::String("fact ") + name + " ";
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith(prefix))
            return line.fromFirstOccurrenceOf(prefix, false, false).getIntValue();
    return -1;
}

class InArdour : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        scratch = makeScratchFolder();
        ASSERT_TRUE(scratch.isDirectory());
        tools = std::make_unique<ArdourTools>(
            ArdourTools::Programs{ORVELLA_ARDOUR_LUA, ORVELLA_ARDOUR_EXPORT, ORVELLA_ARDOUR_VST3_SCANNER},
            juce::File(ORVELLA_VST3_PATH), juce::File(ORVELLA_LV2_FOLDER), scratch);
        const auto scan = tools->scanVst3();
        ASSERT_EQ(scan.exitCode, 0) << scan.output;

        input = scratch.getChildFile(inputFileName);
        ASSERT_TRUE(writeFloatWav(input, sourceOnTheLeft()));
        straight = render({});
        turned = render({"--yaw", "90"});
    }

    static void TearDownTestSuite()
    {
        tools.reset();
        scratch.deleteRecursively();
    }

    // What orvella-render makes of the input file with the given settings.
    static juce::AudioBuffer<float> render(const juce::StringArray& settings)
    {
        const auto output = scratch.getNonexistentChildFile("reference", ".wav");
        juce::StringArray command{ORVELLA_RENDER, "--quiet", "--bits", "32f", "--same-length"};
        command.addArray(settings);
        command.add(input.getFullPathName());
        command.add(output.getFullPathName());
        juce::ChildProcess process;
        EXPECT_TRUE(process.start(command));
        EXPECT_TRUE(process.waitForProcessToFinish(60000));
        EXPECT_EQ(process.getExitCode(), 0u) << command.joinIntoString(" ");
        return readAudio(output);
    }

    static juce::File scratch, input;
    static std::unique_ptr<ArdourTools> tools;
    static juce::AudioBuffer<float> straight, turned;
};

juce::File InArdour::scratch, InArdour::input;
std::unique_ptr<ArdourTools> InArdour::tools;
juce::AudioBuffer<float> InArdour::straight, InArdour::turned;
} // namespace

TEST_F(InArdour, MasterBusCarriesTheEarsAsTheRendererMakesThem)
{
    for (const auto& format : formats)
    {
        SCOPED_TRACE(format.name);
        const auto name = juce::String("orvella-") + juce::String(format.name).toLowerCase();
        const auto folder = scratch.getChildFile(name);
        const auto script = juce::String(sessionScript)
                                .replace("@FOLDER@", folder.getFullPathName())
                                .replace("@NAME@", name)
                                .replace("@RATE@", juce::String(sampleRate))
                                .replace("@TRACK@", trackName)
                                .replace("@IDENTIFIER@", format.identifier)
                                .replace("@TYPE@", format.luaType);
        const auto made = tools->makeSession(script.toStdString(), folder);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        EXPECT_EQ(factIn(made.output, "strict-io"), 1) << "Ardour's default for new tracks";
        EXPECT_EQ(factIn(made.output, "latency"), 512) << "the latency Ardour compensates";
        if (!format.outputsSetByHand)
        {
            EXPECT_EQ(factIn(made.output, "plugin-outputs"), 2);
            EXPECT_EQ(factIn(made.output, "track-outputs"), 2)
                << "the track's panner would fold four channels into the ears";
        }

        // The file as Ardour's import puts it on the track, and the pin configuration's change.
        const auto audioFolder = folder.getChildFile("interchange").getChildFile(name).getChildFile("audiofiles");
        ASSERT_TRUE(input.copyFileTo(audioFolder.getChildFile(inputFileName)));
        for (const auto& snapshot : {name, juce::String("yaw")})
        {
            ArdourSessionFile session(folder.getChildFile(snapshot + ".ardour"));
            ASSERT_TRUE(session.isValid()) << snapshot;
            ASSERT_TRUE(session.addRegion(trackName.toStdString(), inputFileName.toStdString(), 4, length));
            if (format.outputsSetByHand)
            {
                ASSERT_TRUE(session.setOutputsByHand("Orvella", 2));
            }
            ASSERT_TRUE(session.save());
        }

        struct Snapshot
        {
            juce::String name;
            const juce::AudioBuffer<float>& expected;
        };
        for (const auto& snapshot : {Snapshot{name, straight}, Snapshot{"yaw", turned}})
        {
            SCOPED_TRACE(snapshot.name);
            const auto exported = scratch.getChildFile(name + "-" + snapshot.name + ".wav");
            const auto run = tools->exportSnapshot(folder, snapshot.name.toStdString(), exported);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const auto ears = readAudio(exported);
            EXPECT_TRUE(sameEars(ears, snapshot.expected));
            if (&snapshot.expected == &straight)
            {
                EXPECT_GT(interauralLevelDifference(ears), 6.0) << "the source is on the left";
            }
            else
            {
                EXPECT_LT(std::abs(interauralLevelDifference(ears)), 1.0) << "turned towards the source";
            }
        }
    }
}
