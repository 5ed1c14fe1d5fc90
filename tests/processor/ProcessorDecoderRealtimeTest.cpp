// The audio thread while the decoders switch and tables are handed over: it allocates, frees
// and locks nothing (beyond the host's callback lock, which the host takes around it) and opens
// no file, while the message thread chooses decoders (directly and by restoring states) and
// loads and clears a SOFA set.
#include "AllocationCounter.h"
#include "AudioThreadCalls.h"
#include "ProcessorTestSupport.h"
#include "SofaFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wdeprecated-declarations")

TEST(ProcessorDecoderRealtime, TheAudioThreadNeitherAllocatesNorFreesNorLocksWhileDecodersSwitch)
{
    sofa_fixture::TempDir folder;
    const auto path = folder.file("twelve.sofa");
    ASSERT_EQ(sofa_fixture::write(path, sofa_fixture::SofaFixture::numbered(12, 256)), NC_NOERR);
    auto processor = makePreparedProcessor(48000.0, 2, 512);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<int> changesHeard{0};
    std::atomic<int>* const counters[] = {&allocations, &heapCalls, &heapReleases, &mutexLocks, &fileCalls};
    const char* const names[] = {"allocations", "C allocations", "frees", "mutex locks", "file calls"};
    std::array<int, std::size(counters)> counted{};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(4, 512);
            juce::MidiBuffer midi;
            bool heard = false;
            while (running)
            {
                for (int c = 0; c < 4; ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample(c, i, 0.2f * std::sin(0.013f * static_cast<float>(i * (c + 1))));
                {
                    // As a host calls the processor: under its callback lock, taken before counting.
                    const juce::ScopedLock lock(processor->getCallbackLock());
                    for (auto* counter : counters)
                        *counter = 0;
                    counting = true;
                    processor->processBlock(buffer, midi);
                    const bool nowHeard = processor->engine.decoders.parametricHeard();
                    counting = false;
                    for (size_t k = 0; k < counted.size(); ++k)
                        counted[k] += *counters[k];
                    changesHeard += nowHeard != heard;
                    heard = nowHeard;
                }
                ++blocks;
                // Room for the threads that take the callback lock to hand tables over.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    const int switchBlocks = DecoderCrossfade::switchSamples(48000.0) / 512 + 2;
    const auto playBlocks = [&](int count)
    {
        const int until = blocks + count;
        while (blocks < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    const auto stateWith = [](int decoder)
    {
        LumarindAudioProcessor source;
        source.setDecoder(decoder);
        juce::MemoryBlock state;
        source.getStateInformation(state);
        return state;
    };
    const auto linearState = stateWith(0);
    const auto parametricState = stateWith(1);

    processor->setDecoder(1);
    EXPECT_EQ(processor->waitForDecoder(), "");
    playBlocks(switchBlocks);
    processor->setStateInformation(linearState.getData(), static_cast<int>(linearState.getSize()));
    playBlocks(switchBlocks);
    processor->setStateInformation(parametricState.getData(), static_cast<int>(parametricState.getSize()));
    EXPECT_EQ(processor->waitForDecoder(), "");
    playBlocks(switchBlocks);
    ASSERT_EQ(processor->loadSofaFile(path), 0);
    processor->idxHrirType = 1;
    processor->updateDecoder();
    EXPECT_EQ(processor->waitForDecoder(), "");
    playBlocks(2 * switchBlocks);
    processor->loadSofaFile({});
    EXPECT_EQ(processor->waitForDecoder(), "");
    playBlocks(2 * switchBlocks);
    running = false;
    audio.join();

    // Decoders the audio thread lets go of are freed on the others.
    for (size_t k = 0; k < counted.size(); ++k)
        EXPECT_EQ(counted[k], 0) << names[k];
    // Heard, left, heard again, left for the set's decoder, heard, left for the head model's,
    // heard: three decoders, each handed over once.
    EXPECT_EQ(changesHeard.load(), 7);
    EXPECT_EQ(processor->parametricPreparer.handedOver(), 3);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
