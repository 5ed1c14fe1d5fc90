#include "RenderSummary.h"

#include <cmath>
#include <iomanip>
#include <sstream>

namespace
{
std::string decibels(float peak)
{
    if (peak <= 0.0f)
        return "silent";
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << 20.0 * std::log10(static_cast<double>(peak)) << " dBFS";
    return out.str();
}
} // namespace

std::string RenderSummary::text() const
{
    const double inputSeconds = static_cast<double>(inputSamples) / sampleRate;
    const double writtenSeconds = static_cast<double>(samplesWritten) / sampleRate;

    std::ostringstream out;
    out << std::fixed;
    out << "Wrote " << outputPath << " (" << formatDescription << ", " << std::setprecision(0) << sampleRate
        << " Hz, stereo; " << decoderDescription << ")\n";
    if (!inputDescription.empty())
        out << "Read: " << inputDescription << "\n";
    if (!leftOut.empty())
        out << "Left out: " << leftOut << "\n";
    out << std::setprecision(3) << "Duration: " << writtenSeconds << " s (input " << inputSeconds << " s)\n";
    out << "Peak: left " << decibels(peak[0]) << ", right " << decibels(peak[1]) << "\n";
    out << "Time: " << std::setprecision(2) << secondsTaken << " s, ";
    if (secondsTaken > 0.0)
        out << std::setprecision(1) << inputSeconds / secondsTaken << "x real time\n";
    else
        out << "too fast to measure\n";
    if (integerOutput && std::max(peak[0], peak[1]) > 1.0f)
        out << "Warning: the output peaks above 0 dBFS and is clipped in 24-bit samples; lower --gain or use "
               "--bits 32f\n";
    return out.str();
}
