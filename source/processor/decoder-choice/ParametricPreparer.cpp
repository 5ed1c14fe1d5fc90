/*
 * Keeps the engine's parametric decoder in step with the processor through one worker thread and
 * two flags, requested and working. update() compares what is wanted with what was last handed
 * over or last failed, picks the decoder to play and raises requested if a preparation is due.
 * run() turns the request into work, builds with no lock held and passes the result to finish(),
 * which reads the wanted state again before it offers the decoder. waitUntilPrepared() sleeps
 * until both flags are down.
 */
#include "ParametricPreparer.h"

#include "LumarindAudioProcessor.h"

#include <new>

namespace
{
using Decoder = DecoderCrossfade::Decoder;
} // namespace

ParametricPreparer::ParametricPreparer(LumarindAudioProcessor& owner) : processor(owner) {}

ParametricPreparer::~ParametricPreparer()
{
    {
        // Set under the mutex so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
        const std::lock_guard<std::mutex> lock(mutex);
        quitting = true;
    }
    wake.notify_all();
    // The mutex is free again here, as a worker still preparing has to pass through finish(),
    // which takes it. Without any request so far there is no thread to join.
    if (worker.joinable())
        worker.join();
}

ParametricPreparer::Wanted ParametricPreparer::readWanted() const
{
    Wanted wanted;
    wanted.parametric = processor.idxDecoder == 1 && processor.sampleRateKnown;
    wanted.source.sampleRate = processor.currentSampleRate;
    const auto& filters = processor.engine.sofaFilters;
    // The shared pointer keeps the set alive while the worker reads it without a lock. Left null,
    // it stands for the head model.
    if (processor.idxHrirType == 1 && processor.sofaLoaded && filters != nullptr)
        wanted.source.set = filters->sharedSetAsRead();
    return wanted;
}

bool ParametricPreparer::settledFor(const Source& source) const
{
    // Sets compare by pointer, so a newly loaded set counts as new even with equal contents. An
    // empty optional equals no source.
    return handedOverFor == source || failedFor == source;
}

template<typename Step>
std::unique_ptr<ParametricDecoder> ParametricPreparer::withBothLocks(Step&& step)
{
    const juce::ScopedLock callback(processor.getCallbackLock());
    const Wanted wanted = readWanted();
    const std::lock_guard<std::mutex> lock(mutex);
    step(wanted);
    return processor.engine.decoders.collectReleased();
}

void ParametricPreparer::update()
{
    bool start = false;
    const auto released = withBothLocks(
        [&](const Wanted& wanted)
        {
            const bool ready = handedOverFor == wanted.source;
            // A changed rate or set makes ready false, so the linear decode is chosen at once,
            // before the worker has begun.
            processor.engine.decoders.choose(wanted.parametric && ready ? Decoder::parametric : Decoder::linear);
            // A source that has just failed is not tried again on each update.
            start = wanted.parametric && !settledFor(wanted.source);
            if (!start)
                return;
            requested = true;
            // Started on the first request: most processors never choose the parametric decoder.
            if (!worker.joinable())
                worker = std::thread([this] { run(); });
        });
    if (start)
        wake.notify_one();
}

juce::String ParametricPreparer::waitUntilPrepared()
{
    update();
    {
        std::unique_lock<std::mutex> lock(mutex);
        // run() lowers requested and raises working under one lock, so this never sees both down
        // between the two.
        idle.wait(lock, [this] { return !requested && !working; });
    }
    juce::String reason;
    // Read afresh, since the wanted source may have changed during the wait; a failure of another
    // source is not reported.
    withBothLocks(
        [&](const Wanted& wanted)
        {
            if (wanted.parametric && failedFor == wanted.source)
                reason = failure;
        });
    return reason;
}

int ParametricPreparer::handedOver() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return handOvers;
}

void ParametricPreparer::setPreparation(Preparation newPreparation)
{
    const std::lock_guard<std::mutex> lock(mutex);
    // run() copies the function before it calls it, so a preparation already under way keeps the
    // old one.
    preparation = std::move(newPreparation);
}

void ParametricPreparer::run()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return quitting || requested; });
            if (quitting)
                return;
            requested = false;
            working = true;
        }
        Wanted wanted;
        Preparation prepareNow;
        const auto released = withBothLocks(
            [&](const Wanted& now)
            {
                wanted = now;
                // The request may be out of date by now: with the linear choice made or the source
                // settled, prepareNow stays empty and the waiters are woken instead.
                working = wanted.parametric && !settledFor(wanted.source);
                if (working)
                    prepareNow = preparation;
            });
        if (!prepareNow)
        {
            idle.notify_all();
            continue;
        }
        juce::String error;
        auto decoder = prepareNow(wanted.source.set, wanted.source.sampleRate, error);
        finish(wanted.source, std::move(decoder), error);
    }
}

// The decoder goes to the engine only if it is still for the set and rate the processor
// wants; the displaced one (offered earlier, never taken) and any the engine has let go of
// are freed here, after both locks are released.
void ParametricPreparer::finish(const Source& built, std::unique_ptr<ParametricDecoder> decoder,
                                const juce::String& error)
{
    std::unique_ptr<ParametricDecoder> displaced;
    const auto released = withBothLocks(
        [&](const Wanted& now)
        {
            auto& decoders = processor.engine.decoders;
            // If the rate went from 48000 to 44100 meanwhile, neither branch applies: the decoder
            // is dropped and nothing is recorded as ready or failed.
            if (now.source == built && decoder != nullptr)
            {
                displaced = decoders.offer(std::move(decoder));
                handedOverFor = built;
                ++handOvers;
                // The choice may have gone back to linear during the preparation. The decoder is
                // handed over all the same, ready for a later switch.
                decoders.choose(now.parametric ? Decoder::parametric : Decoder::linear);
            }
            else if (now.source == built)
            {
                failedFor = built;
                failure = error;
            }
            // Cleared whatever the outcome, or waitUntilPrepared() would never return.
            working = false;
        });
    idle.notify_all();
}

std::unique_ptr<ParametricDecoder> ParametricPreparer::prepare(const std::shared_ptr<const SofaHrirSet>& set,
                                                               int sampleRate, juce::String& error)
{
    if (sampleRate < minSampleRate || sampleRate > maxSampleRate)
    {
        error = "it runs at " + juce::String(minSampleRate) + " to " + juce::String(maxSampleRate) + " Hz, not " +
                juce::String(sampleRate) + " Hz";
        return nullptr;
    }
    try
    {
        auto decoder = std::make_unique<ParametricDecoder>();
        if (set != nullptr)
            decoder->prepare(*set, sampleRate);
        else
            decoder->prepareHeadModel(sampleRate);
        if (decoder->isPrepared())
            return decoder;
        error = "the SOFA set has no measurement with a usable direction";
    }
    catch (const std::bad_alloc&)
    {
        error = "out of memory";
    }
    return nullptr;
}
