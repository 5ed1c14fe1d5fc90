#pragma once

#include <array>
#include <cstdint>
#include <string>

// The lines printed after a successful render: what was written, how long it is, how loud
// each ear peaks and how fast the render ran compared with real time.
struct RenderSummary
{
    std::string outputPath;
    // What was read, when INPUT is no WAV, AIFF or FLAC file; empty otherwise.
    std::string inputDescription;
    std::string formatDescription;
    // The decoder and its filters or responses.
    std::string decoderDescription;
    double sampleRate = 0.0;
    std::int64_t inputSamples = 0;
    std::int64_t samplesWritten = 0;
    std::array<float, 2> peak{};
    bool integerOutput = true;
    // The input's streams a video output does not copy; empty when none.
    std::string leftOut;
    double secondsTaken = 0.0;

    std::string text() const;
};
