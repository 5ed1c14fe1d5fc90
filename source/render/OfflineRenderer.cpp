/*
 * Renders a whole input through the processor block by block, with the output aligned to the
 * input. prepare() configures the processor and runs silence through it; render() then processes
 * in place the chunks that ChunkedFileIo reads ahead, drops the latency at the start, adds a tail
 * unless the input's length is to be kept, and hands the chunks back for writing. Files are read
 * and written on another thread, so a failed write surfaces at a later check.
 */
#include "OfflineRenderer.h"

#include "ChunkedFileIo.h"
#include "ReaderStream.h"

#include <algorithm>

namespace
{
constexpr int settlingTarget = 8192;
constexpr int chunkTarget = 16384;
} // namespace

OfflineRenderer::OfflineRenderer(LumarindAudioProcessor& processorToUse, int samplesPerBlock,
                                 bool keepInputLength)
    : processor(processorToUse), blockSize(samplesPerBlock), sameLength(keepInputLength),
      block(4, samplesPerBlock)
{
}

int OfflineRenderer::settlingSamples(int samplesPerBlock)
{
    // Rounded up to whole blocks: 480 gives (8192 + 479) / 480 = 18 blocks, 8640 samples.
    return (settlingTarget + samplesPerBlock - 1) / samplesPerBlock * samplesPerBlock;
}

int OfflineRenderer::settlingSamplesAt(double sampleRate) const
{
    const int settling = settlingSamples(blockSize);
    if (processor.idxDecoder != 1)
        return settling;
    // With this decoder index the silence also lasts at least as long as switchSamples(), in whole
    // blocks.
    const int switching = DecoderCrossfade::switchSamples(sampleRate);
    return std::max(settling, (switching + blockSize - 1) / blockSize * blockSize);
}

// Depends on the decoder and partitions in use, so render() asks after prepare().
int OfflineRenderer::tailSamples() const
{
    if (processor.engine.decoders.parametricHeard())
        return ParametricDecoder::tailSamples;
    return processor.engine.activePartitions * BinauralEngine::partitionSize;
}

void OfflineRenderer::configure(LumarindAudioProcessor& processorToPrepare, double sampleRate, int samplesPerBlock)
{
    processorToPrepare.setPlayConfigDetails(4, 2, sampleRate, samplesPerBlock);
    processorToPrepare.prepareToPlay(sampleRate, samplesPerBlock);
}

void OfflineRenderer::settle(LumarindAudioProcessor& processorToSettle, int samples, juce::AudioBuffer<float>& block,
                             juce::MidiBuffer& midi)
{
    for (int done = 0; done < samples; done += block.getNumSamples())
    {
        // Cleared every time, because processBlock() leaves its output in the same buffer.
        block.clear();
        processorToSettle.processBlock(block, midi);
    }
}

void OfflineRenderer::prepareSettled(LumarindAudioProcessor& processorToPrepare, double sampleRate,
                                     juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)
{
    configure(processorToPrepare, sampleRate, block.getNumSamples());
    settle(processorToPrepare, settlingSamples(block.getNumSamples()), block, midi);
}

juce::String OfflineRenderer::prepare(double sampleRate)
{
    configure(processor, sampleRate, blockSize);
    // Waits before settling, so the silence is not spent while the decoder is still getting ready.
    if (const auto why = processor.waitForDecoder(); why.isNotEmpty())
        return "cannot use the parametric decoder: " + why;
    settle(processor, settlingSamplesAt(sampleRate), block, midi);
    return {};
}

int OfflineRenderer::chunkSamples(int samplesPerBlock)
{
    // Whole blocks near the target: 480 gives 34 * 480 = 16320; a block above 16384 gives a chunk
    // of one block.
    return std::max(1, chunkTarget / samplesPerBlock) * samplesPerBlock;
}

OfflineRenderer::Result OfflineRenderer::render(juce::AudioFormatReader& input,
                                                juce::AudioFormatWriter& output, const Progress& progress)
{
    ReaderStream stream(input);
    return render(stream, output, progress);
}

OfflineRenderer::Result OfflineRenderer::render(SampleStream& input, juce::AudioFormatWriter& output,
                                                const Progress& progress)
{
    Result result;
    if (result.error = prepare(input.sampleRate()); result.error.isNotEmpty())
        return result;

    const juce::int64 tail = sameLength ? 0 : tailSamples();
    // Known at once for a file; for a stream once the chunk with its last sample is read.
    std::optional<juce::int64> total;
    if (const auto length = input.exactLength())
        total = *length + tail;
    // Serves the progress display alone; the loop ends by total.
    const juce::int64 announced = input.estimatedLength().value_or(0) + tail;
    // Output samples still owed to the latency before the first one that belongs to the file.
    int latencyLeft = LumarindAudioProcessor::latencySamples;
    const int chunkLength = chunkSamples(blockSize);
    ChunkedFileIo files(input, output, chunkLength);
    juce::int64 rendered = 0;

    for (juce::int64 chunk = 0; !total || rendered < *total; ++chunk)
    {
        float* const* samples = files.waitForChunk(chunk);
        if (samples == nullptr)
        {
            const auto why = input.failure();
            result.error = "reading the input failed at sample " + juce::String(chunk * chunkLength) +
                           (why.empty() ? juce::String() : ": " + juce::String::fromUTF8(why.c_str()));
            return result;
        }
        if (!total)
            if (const auto length = files.inputLength())
                total = *length + tail;
        // The output of a chunk is one stretch: only the first blocks lose samples to the
        // latency, only the last ones to the end.
        int first = 0;
        int count = 0;
        for (int start = 0; start < chunkLength && (!total || rendered < *total); start += blockSize)
        {
            // A view onto the slot's own memory: the output lands in channels 0 and 1, where
            // write() picks it up.
            juce::AudioBuffer<float> view(samples, 4, start, blockSize);
            processor.processBlock(view, midi);

            // Were the latency 700 and the block 512, the first block would skip 512 and add 0,
            // the second skip 188 and add 324, with first at 700.
            const int skip = std::min(latencyLeft, blockSize);
            latencyLeft -= skip;
            const auto n = static_cast<int>(total ? std::min<juce::int64>(blockSize - skip, *total - rendered)
                                                  : blockSize - skip);
            if (count == 0)
                first = start + skip;
            count += n;
            rendered += n;
            // Before the end is known, the total reported is never below what is rendered, even if
            // the estimate was too low.
            if (progress && !progress(rendered, total ? *total : std::max(announced, rendered)))
            {
                result.cancelled = true;
                return result;
            }
        }
        // Called even for a count of 0, since this is what frees the slot for a later read.
        files.write(chunk, first, count);
        if (files.writeFailedSoFar())
            break;
    }

    if (!files.finish())
    {
        result.error = "writing the output failed (disk full?)";
        return result;
    }
    // total is set here: without it the loop ends only through a failed write, which has returned
    // above.
    result.inputSamples = *total - tail;
    result.samplesWritten = rendered;
    result.peak = files.peak();
    return result;
}
