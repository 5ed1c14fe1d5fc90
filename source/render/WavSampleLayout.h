#pragma once

// What the renderer's own WAV readers share: the sample formats they unpack themselves and
// how they read them.
namespace wav_samples
{
constexpr int framesPerRead = 16384;
// The sample unpacking reads up to 3 bytes before a channel's first sample.
constexpr int leadingBytes = 4;
constexpr int pcmFormat = 1;
constexpr int floatFormat = 3;
constexpr int extensibleFormat = 0xfffe;

// 16-, 24- and 32-bit integers and 32-bit floats; other files go to a general reader.
constexpr bool unpacked(int format, int bits)
{
    return (format == pcmFormat && (bits == 16 || bits == 24 || bits == 32)) || (format == floatFormat && bits == 32);
}
} // namespace wav_samples
