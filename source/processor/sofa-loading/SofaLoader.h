#pragma once

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

class LumarindAudioProcessor;

// Runs a processor's SOFA loads one at a time, so that the newest request decides which set
// ends up loaded. A file dropped on the editor loads on the loader's own thread (reading and
// preparing a large set takes long enough to freeze the window); a state restore loads on
// the host's thread. A load that has started cannot be stopped, so a newer request waits for
// it and then replaces its result; a request still waiting when a newer one arrives is never
// run, and one that ends after a newer request was made leaves the options to that one.
//
// The loader belongs to the processor and outlives any editor; its listeners hear on the
// message thread that a load has ended.
class SofaLoader : public juce::ChangeBroadcaster
{
  public:
    // What the options panel shows of the set the last load left in the engine, as the file
    // stores it. Zero when that load failed.
    struct LoadedSet
    {
        juce::int64 sampleRate = 0;
        int irLength = 0;
    };

    explicit SofaLoader(LumarindAudioProcessor& owner);
    // Waits for a running load to end; a waiting one is dropped.
    ~SofaLoader() override;

    // Loads `path` on the loader's thread and returns at once. Once loaded, and only if no
    // newer request was made meanwhile, the processor decodes with SOFA filters or the
    // built-in ones as `hrirType` says (its idxHrirType) and rebuilds its filters.
    void loadInBackground(const juce::String& path, int hrirType);

    // Loads `path` on the calling thread, after a running load has ended, and drops a waiting
    // one. The outcome is the processor's (sofaLoaded, getSofaLoadError).
    void loadNow(const juce::String& path);

    // From a request until the newest one has ended.
    bool isLoading() const;
    // The path of the newest request.
    juce::String requestedPath() const;
    LoadedSet loadedSet() const;

  private:
    struct Request
    {
        std::uint64_t id = 0;
        juce::String path;
        int hrirType = 0;
    };

    std::uint64_t newRequest(const juce::String& path);
    void run();
    void load(const Request& request, bool applyHrirType);
    bool isNewest(std::uint64_t id) const;
    LoadedSet readLoadedSet() const;

    LumarindAudioProcessor& processor;

    // Guards everything below it; never held during a load.
    mutable std::mutex stateMutex;
    std::condition_variable wake;
    std::optional<Request> waiting;
    std::uint64_t newestRequest = 0;
    std::uint64_t finishedRequest = 0;
    juce::String newestPath;
    LoadedSet lastLoaded;
    bool quitting = false;

    // Held for the whole of each load, so that loads never overlap.
    std::mutex loadMutex;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(SofaLoader)
};
