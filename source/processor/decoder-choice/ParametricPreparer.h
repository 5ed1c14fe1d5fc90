#pragma once

#include "ParametricDecoder.h"
#include "SofaHrirSet.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class LumarindAudioProcessor;

// Prepares the processor's parametric decoder off the audio thread, on a worker thread of its
// own, and hands it to the engine (BinauralEngine::decoders) whole: from the SOFA set the
// processor decodes with (all of its measurements, at the session's rate) or, without one,
// from our head model's dense set (HeadModelSet, computed here: about 0.4 s of CPU at
// 48 kHz).
//
// What it prepares for is read from the processor whenever update() is called: the decoder
// choice (idxDecoder), the set in use (idxHrirType, sofaLoaded, the engine's sofaFilters) and
// the sample rate. A decoder is prepared only while the parametric choice is made and the
// processor has been prepared to play, once per set and rate; choosing it again for a set it
// was prepared for is heard at once. Until the decoder for the current set and rate has been
// handed over, the linear decode plays.
//
// The newest request wins: a preparation that ends after the set or the rate has changed is
// dropped (the check and the hand-over happen under the host's callback lock, under which the
// set is exchanged), and the worker prepares again for what is wanted then. Decoders the
// engine lets go of are freed here, never on the audio thread.
//
// Lock order: the host's callback lock, then the preparer's own; the worker never holds its
// own lock while it takes the callback lock, and holds neither while it prepares.
class ParametricPreparer
{
  public:
    // Prepares a decoder from `set` (none: the head model) at `sampleRate`; returns nothing
    // and says why in `error` when it cannot.
    using Preparation = std::function<std::unique_ptr<ParametricDecoder>(
        const std::shared_ptr<const SofaHrirSet>& set, int sampleRate, juce::String& error)>;

    // Session rates the parametric decoder runs at.
    static constexpr int minSampleRate = 8000;
    static constexpr int maxSampleRate = 384000;

    explicit ParametricPreparer(LumarindAudioProcessor& owner);
    // Waits for a running preparation to end (it cannot be stopped half way).
    ~ParametricPreparer();

    // Looks again at what the processor wants; prepares in the background if need be. Any
    // thread but the audio thread.
    void update();

    // Prepares for what the processor wants now, if need be, and waits until nothing is being
    // prepared or waits to be; returns an empty text, or why the parametric decoder cannot be
    // used for what the processor wants (the linear decode plays then). Never with the callback
    // lock held: the worker needs it to finish.
    juce::String waitUntilPrepared();

    // Decoders handed to the engine so far.
    int handedOver() const;

    // Prepares with `preparation` from now on instead of prepare() (the tests hold a
    // preparation open with it, as the SOFA tests hold a load open in a stand-in reader).
    void setPreparation(Preparation preparation);

    // The preparation: ParametricDecoder::prepare or prepareHeadModel at rates from
    // minSampleRate to maxSampleRate.
    static std::unique_ptr<ParametricDecoder> prepare(const std::shared_ptr<const SofaHrirSet>& set, int sampleRate,
                                                      juce::String& error);

  private:
    struct Source
    {
        std::shared_ptr<const SofaHrirSet> set; // none: the head model
        int sampleRate = 0;
        bool operator==(const Source& other) const = default;
    };
    struct Wanted
    {
        bool parametric = false;
        Source source;
    };

    // With the callback lock held.
    Wanted readWanted() const;
    // Runs `step` with what the processor wants now, under the callback lock and then the
    // preparer's own (the order every thread takes them in). Returns a decoder the engine has
    // let go of, to be freed once both locks are released.
    template<typename Step>
    std::unique_ptr<ParametricDecoder> withBothLocks(Step&& step);
    // With `mutex` held: whether the engine has a decoder for `source`, or it has failed.
    bool settledFor(const Source& source) const;
    void run();
    void finish(const Source& built, std::unique_ptr<ParametricDecoder> decoder, const juce::String& error);

    LumarindAudioProcessor& processor;

    // Guards everything below it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    bool requested = false;
    bool working = false;
    bool quitting = false;
    // What the engine's decoder was prepared from, and the last source that failed and why.
    std::optional<Source> handedOverFor;
    std::optional<Source> failedFor;
    juce::String failure;
    int handOvers = 0;
    Preparation preparation{&ParametricPreparer::prepare};

    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE(ParametricPreparer)
};
