#pragma once

#include <optional>
#include <string>
#include <vector>

// What the user asked orvella-render for, checked but not yet acted on: parsing reads no
// file and touches no processor, so every command line can be judged on its own.
//
// Settings the user did not give stay empty; they then come from --state or, without it,
// from the plug-in's defaults.
struct RenderOptions
{
    enum class InputFormat
    {
        ambix,
        fuma
    };

    enum class BuiltInHrtf
    {
        kestrava,
        youtube360
    };

    // How a SOFA set of other than four measurements becomes the decoding filters.
    enum class SofaDecode
    {
        all, // from every measurement
        five // from five directions, as the plug-in's first releases did
    };

    enum class Decoder
    {
        linear,    // the eight decoding filters
        parametric // per band and frame a direction, rendered through its full response
    };

    enum class SampleFormat
    {
        int24,
        float32
    };

    struct ParseResult;

    static ParseResult parse(const std::vector<std::string>& arguments);
    static std::string usage();

    static constexpr int defaultBlockSize = 512;
    static constexpr int maxBlockSize = 65536;
    static constexpr int maxStreamIndex = 65535;
    // The range of --audio-bitrate, in kb/s: from what still sounds like stereo to Opus's limit.
    static constexpr int minAudioBitrate = 32;
    static constexpr int maxAudioBitrate = 510;
    // The name that stands for standard input as INPUT and standard output as OUTPUT.
    static constexpr const char* standardStream = "-";

    std::string inputPath;
    std::string outputPath;
    std::optional<InputFormat> inputFormat;
    std::optional<double> yawDegrees;
    std::optional<double> pitchDegrees;
    std::optional<double> rollDegrees;
    std::optional<double> widthPercent;
    std::optional<double> gainDecibels;
    // The bass-boost step as the plug-in's list holds it: 0 off, 1 +3 dB, 2 +6 dB, 3 +9 dB.
    std::optional<int> bassBoostStep;
    std::optional<BuiltInHrtf> builtInHrtf;
    std::optional<std::string> sofaPath;
    std::optional<SofaDecode> sofaDecode;
    std::optional<Decoder> decoder;
    std::optional<std::string> statePath;
    // The stream of INPUT to render, as FFmpeg numbers the streams of a media file.
    std::optional<int> streamIndex;
    SampleFormat sampleFormat = SampleFormat::int24;
    // OUTPUT is a copy of INPUT's video with the binaural stereo as its sound (--video).
    bool video = false;
    // The stereo's bitrate in such a video; empty for the container's default.
    std::optional<int> audioBitrateKbps;
    int blockSize = defaultBlockSize;
    bool sameLength = false;
    bool quiet = false;
    bool helpRequested = false;

    bool inputIsStandardInput() const { return inputPath == standardStream; }
    bool outputIsStandardOutput() const { return outputPath == standardStream; }
};

struct RenderOptions::ParseResult
{
    // Set when the command line is valid; error then stays empty.
    std::optional<RenderOptions> options;
    std::string error;
};
