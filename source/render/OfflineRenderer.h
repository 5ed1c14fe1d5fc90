#pragma once

#include "LumarindAudioProcessor.h"
#include "SampleStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <functional>

// Plays a B-format file through the processor as a host would play it, block by block with
// the plug-in's configuration (4 inputs, 2 outputs, prepared at the file's rate), and writes
// what comes out with the processor's latency removed. The file is read and written in chunks
// of many blocks on a second thread (ChunkedFileIo); the processor sees the same blocks either
// way.
//
// Before the file, the processor runs on silence until every glide of its settings and the
// switch to the filters for the file's rate are over, as they are in a host by the time
// playback starts. Silence leaves no trace in the convolution, so the file then meets a
// processor in its steady state: the output depends only on the file and the settings. With
// the parametric decoder chosen, the render first waits for its preparation (in the
// background in a host) and the silence lasts until the switch to it is over too.
class OfflineRenderer
{
  public:
    struct Result
    {
        juce::int64 inputSamples = 0;
        juce::int64 samplesWritten = 0;
        // Largest magnitude written per ear, before any conversion to integer samples.
        std::array<float, 2> peak{};
        bool cancelled = false;
        // Empty unless reading or writing failed.
        juce::String error;
    };

    // Told the output samples rendered so far and in all after every block; returning false
    // stops the render between two blocks. Until a stream's end has been read, the total is
    // what its container announces (at least what is written).
    using Progress = std::function<bool(juce::int64 written, juce::int64 total)>;

    OfflineRenderer(LumarindAudioProcessor& processor, int blockSize, bool sameLength);

    // Silence the processor runs on before the file: whole blocks, at least long enough for
    // the slowest glide (a change of channel order, about 2800 samples) to settle.
    static int settlingSamples(int blockSize);
    // The same, or as long as the switch to the parametric decoder when it is chosen (from
    // the first block on, at `sampleRate`), whichever is longer.
    int settlingSamplesAt(double sampleRate) const;
    // Prepares `processor` as every render starts: the plug-in's configuration at `sampleRate`
    // in blocks as long as `block` (four channels), then silence in `block` for
    // settlingSamples. A player that starts so plays what a render of the same samples gives,
    // however soon after the start its first sample comes. It does not wait for the
    // parametric decoder: a player plays the linear decode until it is ready and then fades
    // over, as a host does.
    static void prepareSettled(LumarindAudioProcessor& processor, double sampleRate, juce::AudioBuffer<float>& block,
                               juce::MidiBuffer& midi);

    // Samples the decoder heard keeps ringing after the input ends: the active filters'
    // length, or the parametric decoder's tail.
    int tailSamples() const;

    Result render(juce::AudioFormatReader& input, juce::AudioFormatWriter& output, const Progress& progress);
    // The same for an input whose length may show only at its end (a pipe, a compressed
    // stream): the output is what a file of the same samples gives.
    Result render(SampleStream& input, juce::AudioFormatWriter& output, const Progress& progress);

    // Samples per file access: whole blocks, at least about a third of a second at 48 kHz.
    static int chunkSamples(int blockSize);

  private:
    // Returns an empty text, or why the chosen decoder cannot be used.
    juce::String prepare(double sampleRate);
    static void configure(LumarindAudioProcessor& processor, double sampleRate, int samplesPerBlock);
    static void settle(LumarindAudioProcessor& processor, int samples, juce::AudioBuffer<float>& block,
                       juce::MidiBuffer& midi);

    LumarindAudioProcessor& processor;
    const int blockSize;
    const bool sameLength;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;
};
