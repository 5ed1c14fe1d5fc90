#include "SofaLoader.h"

#include "LumarindAudioProcessor.h"
#include "SofaFilters.h"

SofaLoader::SofaLoader(LumarindAudioProcessor& owner) : processor(owner) {}

SofaLoader::~SofaLoader()
{
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        quitting = true;
        waiting.reset();
    }
    wake.notify_all();
    if (worker.joinable())
        worker.join();
}

void SofaLoader::loadInBackground(const juce::String& path, int hrirType)
{
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        waiting = Request{newRequest(path), path, hrirType};
        // Started on the first request: most processors (command-line tools, hosts that never
        // open the editor) never need it.
        if (!worker.joinable())
            worker = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void SofaLoader::loadNow(const juce::String& path)
{
    Request request;
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        request = Request{newRequest(path), path, 0};
        waiting.reset();
    }
    load(request, false);
}

bool SofaLoader::isLoading() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return finishedRequest != newestRequest;
}

juce::String SofaLoader::requestedPath() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return newestPath;
}

SofaLoader::LoadedSet SofaLoader::loadedSet() const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return lastLoaded;
}

// Called with stateMutex held.
std::uint64_t SofaLoader::newRequest(const juce::String& path)
{
    newestPath = path;
    return ++newestRequest;
}

void SofaLoader::run()
{
    for (;;)
    {
        Request request;
        {
            std::unique_lock<std::mutex> lock(stateMutex);
            wake.wait(lock, [this] { return quitting || waiting.has_value(); });
            if (quitting)
                return;
            request = std::move(*waiting);
            waiting.reset();
        }
        load(request, true);
    }
}

void SofaLoader::load(const Request& request, bool applyHrirType)
{
    const std::lock_guard<std::mutex> loading(loadMutex);
    // A newer request arrived while this one waited for the previous load: it decides.
    if (!isNewest(request.id))
        return;

    processor.loadSofaFile(request.path);
    const LoadedSet set = readLoadedSet();
    {
        const std::lock_guard<std::mutex> lock(stateMutex);
        lastLoaded = set;
        if (request.id == newestRequest)
        {
            if (applyHrirType)
            {
                // The type first: a rebuild must never run with the flag cleared and the old type.
                processor.idxHrirType = request.hrirType;
                processor.filtersNeedRebuild = true;
            }
            finishedRequest = request.id;
        }
        // Posted before the lock is released, so that whoever sees isLoading() turn false
        // finds the notification already queued behind it.
        sendChangeMessage();
    }
    // The type may have changed which set the parametric decoder renders through.
    processor.updateDecoder();
}

bool SofaLoader::isNewest(std::uint64_t id) const
{
    const std::lock_guard<std::mutex> lock(stateMutex);
    return id == newestRequest;
}

SofaLoader::LoadedSet SofaLoader::readLoadedSet() const
{
    // A rate change (prepareToPlay, on the host's thread) may swap the prepared filters at any
    // time; the set as read stays the same.
    const juce::ScopedLock lock(processor.getCallbackLock());
    const auto& filters = processor.engine.sofaFilters;
    if (!processor.sofaLoaded || filters == nullptr)
        return {};
    const auto& set = filters->setAsRead();
    return {static_cast<juce::int64>(set.sampleRate), set.irLength};
}
