// "Export binaural...": the file equals orvella-render's with the same state, byte for byte;
// a cancel or a failure leaves nothing behind; the message thread can watch and stop it.
#include "ExportJob.h"
#include "PlayerTestSupport.h"
#include "RenderCommand.h"
#include "SofaFixture.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace
{
// Sample rate of the noise inputs; the listener's set is deliberately at 44100 instead.
constexpr double rate = 48000.0;

std::string path(const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

// Runs the command inside the test process with its streams captured. Success gives an empty text
// and failure the command's error output, so a comparison with "" prints the reason when it fails.
juce::String renderCommand(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    RenderCommand::Environment environment{out, err};
    const int status = RenderCommand::run(arguments, environment);
    return status == 0 ? juce::String() : juce::String(err.str());
}

juce::MemoryBlock contents(const juce::File& file)
{
    juce::MemoryBlock data;
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    return data;
}

// `value` is JUCE's normalised 0 to 1 position of the parameter, not its value in degrees or
// decibels.
void setParameter(LumarindAudioProcessor& processor, int index, float value)
{
    processor.getParameters()[index]->setValueNotifyingHost(value);
}

// A listener's set of eight horizontal directions.
juce::File writeSofa(const ScratchFolder& folder)
{
    auto fixture = sofa_fixture::SofaFixture::numbered(8, 700);
    // The fixed seed gives the same set on each run.
    std::mt19937 random(23);
    std::uniform_real_distribution<double> uniform(-0.3, 0.3);
    for (auto& sample : fixture.ir)
        sample = uniform(random);
    // Positions are stored in threes; the first of each becomes the azimuth, from 0 for m = 0 to
    // 315 for m = 7.
    for (size_t m = 0; m < 8; ++m)
        fixture.positions[3 * m] = 45.0 * static_cast<double>(m);
    // At another rate than the file's: the set is resampled for the rate the render runs at.
    fixture.sampleRate = 44100.0;
    const auto file = folder.file("listener.sofa");
    EXPECT_EQ(sofa_fixture::write(path(file), fixture), NC_NOERR);
    return file;
}

// Each state comes from a fresh processor, so no setting carries over from another case, and the
// processor is gone before the state is used. An ASSERT that fails inside `configure` leaves just
// that function; the state is still taken.
juce::MemoryBlock stateOf(const std::function<void(LumarindAudioProcessor&)>& configure)
{
    LumarindAudioProcessor processor;
    configure(processor);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

struct ExportFixture : ::testing::Test
{
    // Must stay declared before `input`, whose initialiser asks it for a path.
    ScratchFolder folder;
    juce::File input = folder.file("scene.wav");

    // Four channels of 20000 frames, about 0.42 s at 48000.
    void SetUp() override { writeAudio(input, makeNoise(4, 20000, 6), rate, 24); }

    // Runs a job to its end.
    std::unique_ptr<ExportJob> exportTo(const juce::File& target, const juce::MemoryBlock& state,
                                        const juce::File& from)
    {
        // Mind the order: this helper takes the target first, while the job takes the input first
        // and the target last.
        auto job = std::make_unique<ExportJob>(from, state, target);
        EXPECT_EQ(job->outcome(), ExportJob::Outcome::notStarted);
        job->start();
        // The caller gets a job that has ended, or a recorded failure after 60 seconds, so
        // outcome, error and progress can be read without further waiting.
        EXPECT_TRUE(job->waitForFinish(60000));
        return job;
    }
};
} // namespace

TEST_F(ExportFixture, WritesWhatOrvellaRenderWritesWithTheSameStateByteForByte)
{
    const auto sofa = writeSofa(folder);
    const auto dialsAndLists = [](LumarindAudioProcessor& p)
    {
        setParameter(p, LumarindAudioProcessor::yawIndex, 0.3f);
        setParameter(p, LumarindAudioProcessor::pitchIndex, 0.55f);
        setParameter(p, LumarindAudioProcessor::widthIndex, 0.8f);
        setParameter(p, LumarindAudioProcessor::gainIndex, 0.85f);
        p.setBassBoost(2);
        p.setInputConfig(0);
        p.idxDefaultFilterType = 1;
    };
    // The set is loaded first and then chosen through `idxHrirType`; loadSofaFile returns 0 on
    // success.
    const auto listenersSet = [&](LumarindAudioProcessor& p)
    {
        setParameter(p, LumarindAudioProcessor::yawIndex, 0.6f);
        ASSERT_EQ(p.loadSofaFile(sofa.getFullPathName()), 0) << p.getSofaLoadError();
        p.idxHrirType = 1;
    };
    // The dials run twice with equal settings, once to WAV and once to FLAC, so both written
    // formats are compared.
    const struct
    {
        const char* name;
        std::function<void(LumarindAudioProcessor&)> configure;
    } cases[] = {
        {"defaults.wav", [](LumarindAudioProcessor&) {}},
        {"dials.wav", dialsAndLists},
        {"dials.flac", dialsAndLists},
        {"sofa.wav", listenersSet},
    };
    for (const auto& settings : cases)
    {
        SCOPED_TRACE(settings.name);
        // One block feeds both sides: the command reads it back from state.bin, which each round
        // overwrites, and the job gets it directly.
        const auto state = stateOf(settings.configure);
        const auto stateFile = folder.file("state.bin");
        ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
        const auto rendered = folder.file(juce::String("rendered-") + settings.name);
        ASSERT_EQ(renderCommand({"--state", path(stateFile), path(input), path(rendered)}), "");

        const auto exported = folder.file(juce::String("exported-") + settings.name);
        const auto job = exportTo(exported, state, input);
        EXPECT_EQ(job->outcome(), ExportJob::Outcome::succeeded) << job->error();
        EXPECT_EQ(job->error(), "");
        EXPECT_EQ(job->progress(), 1.0);
        EXPECT_TRUE(contents(exported) == contents(rendered));
    }
    // No temporary file stayed behind.
    for (const auto& name : folder.names())
        EXPECT_FALSE(name.startsWith(".")) << name;
}

// With the parametric decoder chosen, through the listener's set and through the built-in
// head model: the export waits for the decoder as orvella-render does and writes its bytes.
TEST_F(ExportFixture, ExportsTheParametricDecoderAsOrvellaRenderRendersIt)
{
    const auto sofa = writeSofa(folder);
    // The same file names serve both rounds, so the second export also has to replace an existing
    // target.
    for (const bool withSet : {false, true})
    {
        SCOPED_TRACE(withSet ? "listener's set" : "head model");
        const auto state = stateOf(
            [&](LumarindAudioProcessor& p)
            {
                p.setDecoder(1);
                if (withSet)
                {
                    ASSERT_EQ(p.loadSofaFile(sofa.getFullPathName()), 0) << p.getSofaLoadError();
                    p.idxHrirType = 1;
                }
            });
        const auto stateFile = folder.file("state.bin");
        ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
        const auto rendered = folder.file("rendered.wav");
        ASSERT_EQ(renderCommand({"--state", path(stateFile), path(input), path(rendered)}), "");

        const auto exported = folder.file("exported.wav");
        const auto job = exportTo(exported, state, input);
        EXPECT_EQ(job->outcome(), ExportJob::Outcome::succeeded) << job->error();
        EXPECT_TRUE(contents(exported) == contents(rendered));
        // The input's 20000 frames plus the decoder's tail. Equal bytes alone would not show this,
        // since both sides could cut the tail alike.
        EXPECT_EQ(readAudio(exported).samples.getNumSamples(), 20000 + ParametricDecoder::tailSamples);
    }
}

TEST_F(ExportFixture, AHeadTrackerStillSendingDoesNotTurnTheExport)
{
    // Settings with OSC head tracking on, on a port nothing else holds.
    int port = -1;
    // The lambda also hands the port it found to the test through the captured `port`, which the
    // tracker needs later.
    const auto state = stateOf(
        [&](LumarindAudioProcessor& p)
        {
            // Seeded differently on each run, so test processes running side by side are unlikely
            // to try the same ports in the same order.
            std::mt19937 random(std::random_device{}());
            std::uniform_int_distribution<int> ports(20000, 60000);
            for (int attempt = 0; attempt < 100 && port < 0; ++attempt)
            {
                // Switched off and on around the change, so the status read next is about the port
                // just set.
                p.headTracking.setEnabled(false);
                p.headTracking.setPort(ports(random));
                p.headTracking.setEnabled(true);
                if (p.headTracking.getStatus() != OscHeadTracking::Status::portInUse)
                    port = p.headTracking.getPort();
            }
        });
    // Still -1 when all 100 attempts met a port in use.
    ASSERT_GT(port, 0);
    const auto stateFile = folder.file("state.bin");
    ASSERT_TRUE(stateFile.replaceWithData(state.getData(), state.getSize()));
    const auto longInput = folder.file("long.wav");
    // 30 s at 48000 is 1440000 frames, which gives the tracker time to send while the export runs.
    writeAudio(longInput, makeNoise(4, 30 * 48000, 9), rate, 24);
    const auto rendered = folder.file("rendered.wav");
    // The reference is rendered before the tracker exists, so no message can have reached it.
    ASSERT_EQ(renderCommand({"--state", path(stateFile), path(longInput), path(rendered)}), "");

    // The tracker turns the head all through the export; the export keeps the pose the
    // settings hold, as the render without a tracker did.
    juce::OSCSender tracker;
    // OSCSender uses UDP, so a successful connect does not show that anything listens on the port.
    ASSERT_TRUE(tracker.connect("127.0.0.1", port));
    const auto exported = folder.file("exported.wav");
    ExportJob job(longInput, state, exported);
    job.start();
    // Yaw differs in each message, so an export that followed the tracker would differ from the
    // reference. The loop ends when the job does, whatever its outcome.
    for (float yaw = 0.0f; !job.isFinished(); yaw += 7.0f)
    {
        tracker.send(juce::OSCMessage(juce::OSCAddressPattern("/ypr"), yaw, 0.0f, 0.0f));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(job.outcome(), ExportJob::Outcome::succeeded) << job.error();
    EXPECT_TRUE(contents(exported) == contents(rendered));
}

TEST_F(ExportFixture, ProgressRisesToOneWhileTheMessageThreadWatches)
{
    // Ten minutes of silence take no disk space and long enough to watch.
    const auto longInput = folder.file("long.wav");
    // Four channels at 48000 with 10 * 60 * 48000 = 28800000 frames.
    writeSparseRf64(longInput, 4, 48000, 10 * 60 * 48000);
    ExportJob job(longInput, stateOf([](LumarindAudioProcessor&) {}), folder.file("out.flac"));
    job.start();

    std::vector<double> seen;
    while (!job.isFinished())
    {
        seen.push_back(job.progress());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(job.outcome(), ExportJob::Outcome::succeeded) << job.error();
    // Equal neighbours count as sorted, so polling faster than the job advances is fine; a step
    // backwards fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Progress that jumped straight from 0 to 1 would pass the check above but not this one.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](double p) { return p > 0.1 && p < 0.9; }));
    // Read again after the loop, because the last value polled may date from before the end.
    EXPECT_EQ(job.progress(), 1.0);
}

TEST_F(ExportFixture, CancelLeavesNeitherTheTargetNorItsTemporaryFile)
{
    const auto longInput = folder.file("long.wav");
    writeSparseRf64(longInput, 4, 48000, 10 * 60 * 48000);
    // Listed once the input exists and before the job starts, so the comparison at the end reveals
    // anything the job added.
    const auto before = folder.names();
    const auto target = folder.file("out.wav");
    ExportJob job(longInput, stateOf([](LumarindAudioProcessor&) {}), target);
    job.start();

    // Cancelled while its hidden temporary file is being written.
    const auto temporaryExists = [&]
    {
        for (const auto& name : folder.names())
            if (name.startsWith(".out.wav."))
                return true;
        return false;
    };
    // Both conditions matter: a cancel before the temporary file exists would leave nothing to
    // clean up and prove nothing.
    ASSERT_TRUE(waitUntil([&] { return job.progress() > 0.0 && temporaryExists(); }, 30000));
    job.cancel();
    // The folder is examined after the job has ended, when its cleanup is due to be complete.
    ASSERT_TRUE(job.waitForFinish(30000));
    EXPECT_EQ(job.outcome(), ExportJob::Outcome::cancelled);
    // A cancel is not reported as a failure: it has its own outcome and no message.
    EXPECT_EQ(job.error(), "");
    // Shows that the cancel came before the export was complete.
    EXPECT_LT(job.progress(), 1.0);
    EXPECT_EQ(folder.names(), before);
    EXPECT_FALSE(target.exists());
}

TEST_F(ExportFixture, AFailureSaysWhyAndWritesNothing)
{
    const auto threeChannels = folder.file("three.wav");
    writeAudio(threeChannels, makeNoise(3, 1000, 1), rate);
    const auto goodState = stateOf([](LumarindAudioProcessor&) {});
    // The 11 characters without the terminating zero.
    juce::MemoryBlock notAState("not a state", 11);
    // Names a set that is never written to the folder. Taking the state succeeds all the same; the
    // trouble appears when the job uses it.
    const auto missingSet = stateOf(
        [&](LumarindAudioProcessor& p)
        {
            p.setSofaPresetName(folder.file("gone.sofa").getFullPathName());
            p.idxHrirType = 1;
        });

    const struct
    {
        const char* name;
        juce::File from;
        juce::MemoryBlock state;
        juce::File target;
        // A part of the message that must appear, not the whole text.
        const char* reason;
    } cases[] = {
        {"three channels", threeChannels, goodState, folder.file("a.wav"), "it has 3 channels"},
        {"no folder", input, goodState, folder.file("none/a.wav"), "does not exist"},
        {"not a state", input, notAState, folder.file("a.wav"), "is not a saved Orvella state"},
        {"missing SOFA set", input, missingSet, folder.file("a.wav"), "which cannot be used"},
        {"over the input", input, goodState, input, "would replace the input"},
        {"unknown extension", input, goodState, folder.file("a.xyz"), "no audio format"},
    };
    // Taken after the inputs are written and compared after each case, which is why several cases
    // can share a.wav as their target.
    const auto before = folder.names();
    for (const auto& failure : cases)
    {
        SCOPED_TRACE(failure.name);
        // exportTo also checks that the job is still notStarted after construction, so even a bad
        // state or target is reported through the outcome of a started job.
        const auto job = exportTo(failure.target, failure.state, failure.from);
        EXPECT_EQ(job->outcome(), ExportJob::Outcome::failed);
        EXPECT_TRUE(job->error().contains(failure.reason)) << job->error();
        EXPECT_EQ(folder.names(), before);
    }
}
