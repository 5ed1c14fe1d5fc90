#include "OfflineRenderer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int settlingTarget = 8192;

float peakOf(const float* samples, int n, float peak)
{
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}
} // namespace

OfflineRenderer::OfflineRenderer(LumarindAudioProcessor& processorToUse, int samplesPerBlock,
                                 bool keepInputLength)
    : processor(processorToUse), blockSize(samplesPerBlock), sameLength(keepInputLength),
      block(4, samplesPerBlock)
{
}

int OfflineRenderer::settlingSamples(int samplesPerBlock)
{
    return (settlingTarget + samplesPerBlock - 1) / samplesPerBlock * samplesPerBlock;
}

int OfflineRenderer::tailSamples() const
{
    return processor.engine.activePartitions * BinauralEngine::partitionSize;
}

void OfflineRenderer::prepare(double sampleRate)
{
    processor.setPlayConfigDetails(4, 2, sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    for (int done = 0; done < settlingSamples(blockSize); done += blockSize)
    {
        block.clear();
        processor.processBlock(block, midi);
    }
}

bool OfflineRenderer::readBlock(juce::AudioFormatReader& input, juce::int64 position)
{
    block.clear();
    const auto available = std::clamp<juce::int64>(input.lengthInSamples - position, 0, blockSize);
    if (available == 0)
        return true;
    return input.read(block.getArrayOfWritePointers(), 4, position, static_cast<int>(available));
}

OfflineRenderer::Result OfflineRenderer::render(juce::AudioFormatReader& input,
                                                juce::AudioFormatWriter& output, const Progress& progress)
{
    Result result;
    result.inputSamples = input.lengthInSamples;
    prepare(input.sampleRate);

    const juce::int64 total = input.lengthInSamples + (sameLength ? 0 : tailSamples());
    // Output samples still owed to the latency before the first one that belongs to the file.
    int latencyLeft = LumarindAudioProcessor::latencySamples;

    for (juce::int64 position = 0; result.samplesWritten < total; position += blockSize)
    {
        if (!readBlock(input, position))
        {
            result.error = "reading the input failed at sample " + juce::String(position);
            return result;
        }
        processor.processBlock(block, midi);

        const int skip = std::min(latencyLeft, blockSize);
        latencyLeft -= skip;
        const auto count =
            static_cast<int>(std::min<juce::int64>(blockSize - skip, total - result.samplesWritten));
        if (count <= 0)
            continue;

        const float* ears[2] = {block.getReadPointer(0, skip), block.getReadPointer(1, skip)};
        for (size_t e = 0; e < 2; ++e)
            result.peak[e] = peakOf(ears[e], count, result.peak[e]);
        if (!output.writeFromFloatArrays(ears, 2, count))
        {
            result.error = "writing the output failed (disk full?)";
            return result;
        }
        result.samplesWritten += count;

        if (progress && !progress(result.samplesWritten, total))
        {
            result.cancelled = true;
            return result;
        }
    }
    return result;
}
