#pragma once

// Helpers for the options panel's tests: a processor as a host prepares it, SOFA files
// written through netCDF, and the message loop run by hand, no display needed.
#include "PaintTestSupport.h"
#include "ProcessorWithEditor.h"
#include "SofaFixture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace juce
{
// JUCE's own step of its message loop (juce_linux_Messaging.cpp); the public loop functions
// need modal loops, which the plug-in's configuration leaves out.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace option_panel_test
{
// Delivers every message already posted: asynchronous list notifications, button clicks,
// the loader's "load ended" message, due timer callbacks.
inline void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Runs the message loop until `done` holds or `timeout` passes; tells whether it held.
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(60000))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        dispatchPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline bool runUntilLoaded(LumarindAudioProcessor& processor)
{
    const bool loaded = runUntil([&processor] { return !processor.sofaLoader.isLoading(); });
    // The loader queues its notification before it reports the load finished: deliver it.
    dispatchPending();
    return loaded;
}

inline std::unique_ptr<LumarindAudioProcessor> preparedProcessor(double sampleRate = 48000.0)
{
    auto processor = std::make_unique<ProcessorWithEditor>();
    processor->setPlayConfigDetails(4, 2, sampleRate, 512);
    processor->prepareToPlay(sampleRate, 512);
    return processor;
}

// A valid SimpleFreeFieldHRIR file of four measurements of `samples` taps at `rate`.
inline std::string writeSet(const sofa_fixture::TempDir& dir, const std::string& name, size_t samples,
                            double rate = 48000.0)
{
    auto fixture = sofa_fixture::SofaFixture::numbered(4, samples);
    fixture.sampleRate = rate;
    const auto path = dir.file(name);
    EXPECT_EQ(sofa_fixture::write(path, fixture), NC_NOERR) << path;
    return path;
}

constexpr const char* kemarPath = "/usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa";

inline juce::String concatenate(std::initializer_list<juce::String> pieces)
{
    juce::String text;
    for (const auto& piece : pieces)
        text += piece;
    return text;
}
} // namespace option_panel_test
