#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// "Export binaural...": renders a B-format file with a copy of the plug-in's settings into a
// stereo WAV (24-bit) or FLAC file, as the target's name says, on a thread of its own. The
// settings are the processor's saved state (getStateInformation), applied to a fresh
// processor exactly as `orvella-render --state STATE INPUT TARGET` applies a state file, and
// the render is the renderer's own, so the file equals that command's output byte for byte.
//
// The output is written under a hidden temporary name next to the target and renamed only
// when complete: after a failure or a cancel, neither name is left behind.
//
// Start, progress, cancel and the outcome are for the message thread (or any one thread)
// while the render runs.
class ExportJob
{
  public:
    enum class Outcome
    {
        notStarted,
        running,
        succeeded,
        failed,
        cancelled
    };

    ExportJob(const juce::File& input, const juce::MemoryBlock& state, const juce::File& target);
    // Cancels a render still running and waits for it to stop.
    ~ExportJob();

    void start();
    // Asks the render to stop between two blocks; the outcome becomes cancelled once it has
    // and the temporary file is gone.
    void cancel();

    // 0 to 1: output samples rendered of all.
    double progress() const;
    Outcome outcome() const;
    bool isFinished() const;
    // Why the export failed, in one line; empty unless the outcome is failed.
    juce::String error() const;
    // Waits up to timeoutMs (or without limit when negative) for the render to end; true once
    // it has.
    bool waitForFinish(int timeoutMs) const;

    const juce::File& targetFile() const { return target; }

  private:
    void run();
    void finish(Outcome result, const juce::String& reason = {});

    const juce::File input;
    const juce::MemoryBlock state;
    const juce::File target;

    std::atomic<double> fractionDone{0.0};
    std::atomic<bool> cancelRequested{false};
    std::atomic<Outcome> result{Outcome::notStarted};
    mutable std::mutex mutex;
    mutable std::condition_variable finished;
    juce::String failure;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(ExportJob)
};
