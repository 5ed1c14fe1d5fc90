#include "ExportJob.h"

#include "InputFile.h"
#include "LumarindAudioProcessor.h"
#include "OfflineRenderer.h"
#include "OutputFile.h"
#include "SavedState.h"

#include <filesystem>

namespace
{
// orvella-render's defaults, which `orvella-render --state STATE INPUT TARGET` renders with.
constexpr int blockSize = 512;
constexpr bool floatSamples = false;
constexpr bool sameLength = false;

// Also through a link or a second name: the rename at the end would replace the input.
bool sameFile(const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return a == b || std::filesystem::equivalent(a.getFullPathName().toStdString(),
                                                 b.getFullPathName().toStdString(), error);
}
} // namespace

ExportJob::ExportJob(const juce::File& inputFile, const juce::MemoryBlock& stateData,
                     const juce::File& targetFile)
    : input(inputFile), state(stateData), target(targetFile)
{
}

ExportJob::~ExportJob()
{
    cancel();
    if (worker.joinable())
        worker.join();
}

void ExportJob::start()
{
    if (result != Outcome::notStarted)
        return;
    result = Outcome::running;
    worker = std::thread([this] { run(); });
}

void ExportJob::cancel()
{
    cancelRequested = true;
}

double ExportJob::progress() const
{
    return fractionDone;
}

ExportJob::Outcome ExportJob::outcome() const
{
    return result;
}

bool ExportJob::isFinished() const
{
    const auto now = result.load();
    return now != Outcome::notStarted && now != Outcome::running;
}

juce::String ExportJob::error() const
{
    std::lock_guard lock(mutex);
    return failure;
}

bool ExportJob::waitForFinish(int timeoutMs) const
{
    std::unique_lock lock(mutex);
    const auto done = [this] { return isFinished(); };
    if (timeoutMs < 0)
    {
        finished.wait(lock, done);
        return true;
    }
    return finished.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
}

void ExportJob::finish(Outcome outcome, const juce::String& reason)
{
    {
        std::lock_guard lock(mutex);
        failure = reason;
        result = outcome;
    }
    finished.notify_all();
}

// The steps of orvella-render with --state and nothing else, in its order: the input, the
// processor prepared at the file's rate (so that a SOFA set is prepared once, for the rate it
// will run at), the state, the output, the render, the rename.
void ExportJob::run()
{
    if (sameFile(input, target))
        return finish(Outcome::failed, "the output would replace the input " + input.getFullPathName());

    juce::String error;
    const auto reader = InputFile::open(input, error);
    if (reader == nullptr)
        return finish(Outcome::failed, error);

    LumarindAudioProcessor processor;
    processor.visualsWanted = false;
    processor.prepareToPlay(reader->sampleRate, blockSize);
    if (error = SavedState::apply(state, processor, "the player's settings"); error.isEmpty())
        error = SavedState::checkSofaSet(processor);
    if (error.isNotEmpty())
        return finish(Outcome::failed, error);
    // The settings' head tracking would listen on the port the app's own processor listens
    // on; the export renders the pose the settings hold.
    processor.headTracking.setEnabled(false);
    if (cancelRequested)
        return finish(Outcome::cancelled);

    auto outcome = Outcome::failed;
    {
        const auto output = OutputFile::create(target, floatSamples, reader->sampleRate, error);
        if (output == nullptr)
            return finish(Outcome::failed, error);

        OfflineRenderer renderer(processor, blockSize, sameLength);
        const auto rendered = renderer.render(
            *reader, output->writer(),
            [this](juce::int64 written, juce::int64 total)
            {
                fractionDone = total > 0 ? static_cast<double>(written) / static_cast<double>(total) : 1.0;
                return !cancelRequested.load();
            });
        if (rendered.cancelled)
            outcome = Outcome::cancelled;
        else if (rendered.error.isNotEmpty())
            error = rendered.error + "; nothing was written";
        else if (error = output->commit(rendered.samplesWritten); error.isEmpty())
            outcome = Outcome::succeeded;
        // Leaving this scope removes the temporary file unless it was committed, before the
        // outcome is told.
    }
    finish(outcome, outcome == Outcome::failed ? error : juce::String());
}
