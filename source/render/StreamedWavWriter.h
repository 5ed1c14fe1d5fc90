#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

// A WAV stream whose length is not known when its header goes out: standard output into a
// pipe. The header says 0xFFFFFFFF for the RIFF and the data sizes, as ffmpeg writes them to a
// pipe; ffmpeg, sox and the other readers of streamed WAV then read until the stream ends.
// Where the stream turns out to be a file that can be written in place, the output finishes by
// putting the true sizes there (patchSizes).
//
// Samples go out as JUCE's WAV writer stores them: 24-bit integers from the top of the 32-bit
// integers handed over, or 32-bit floats as they are.
class StreamedWavWriter : public juce::AudioFormatWriter
{
  public:
    static constexpr int headerBytes = 44;

    // Takes ownership of the stream; writes the header at once.
    StreamedWavWriter(juce::OutputStream* stream, double sampleRate, int numChannels, bool floatSamples);

    bool write(const int** samplesToWrite, int numSamples) override;

    // The sizes the header should hold for this many data bytes (little-endian RIFF size at
    // byte 4 and data size at byte 40), or empty when they do not fit in 32 bits.
    static std::vector<std::uint8_t> sizeFields(std::int64_t dataBytes);

  private:
    std::vector<char> frames;
};
