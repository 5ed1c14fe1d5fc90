#include "RenderOptions.h"

#include "VideoContainer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <sstream>

namespace
{
using Options = RenderOptions;

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string formatNumber(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A plain decimal number, all of the text: no trailing letters, no "inf" or "nan".
std::optional<double> parseNumber(const std::string& text)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+' && end - begin > 1 && begin[1] != '-')
        ++begin;
    if (begin == end || !(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.'))
        return std::nullopt;
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(const std::string& text)
{
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Reads a number within [low, high] into target; returns the error text, empty when accepted.
std::string takeNumber(std::optional<double>& target, const std::string& option, const std::string& value,
                       double low, double high, const std::string& unit)
{
    const auto number = parseNumber(value);
    if (!number)
        return option + " takes a number of " + unit + ", not " + inQuotes(value);
    if (*number < low || *number > high)
        return option + " must be between " + formatNumber(low) + " and " + formatNumber(high) + " " + unit +
               ", not " + value;
    target = *number;
    return {};
}

template<typename T>
std::string takeChoice(std::optional<T>& target, const std::string& option, const std::string& value,
                       const std::vector<std::pair<std::string, T>>& choices)
{
    const auto key = lowerCase(value);
    for (const auto& [name, choice] : choices)
    {
        if (name == key)
        {
            target = choice;
            return {};
        }
    }
    std::string names;
    for (size_t i = 0; i < choices.size(); ++i)
        names += (i == 0 ? "" : (i + 1 == choices.size() ? " or " : ", ")) + choices[i].first;
    return option + " takes " + names + ", not " + inQuotes(value);
}

struct OptionRule
{
    std::string name;
    bool takesValue;
    std::function<std::string(Options&, const std::string& option, const std::string& value)> apply;
};

const std::vector<OptionRule>& optionRules()
{
    static const std::vector<OptionRule> rules = {
        {"--input-format", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             return takeChoice<Options::InputFormat>(
                 o.inputFormat, n, v,
                 {{"ambix", Options::InputFormat::ambix}, {"fuma", Options::InputFormat::fuma}});
         }},
        {"--yaw", true,
         [](Options& o, const std::string& n, const std::string& v)
         { return takeNumber(o.yawDegrees, n, v, -180.0, 180.0, "degrees"); }},
        {"--pitch", true,
         [](Options& o, const std::string& n, const std::string& v)
         { return takeNumber(o.pitchDegrees, n, v, -180.0, 180.0, "degrees"); }},
        {"--roll", true,
         [](Options& o, const std::string& n, const std::string& v)
         { return takeNumber(o.rollDegrees, n, v, -180.0, 180.0, "degrees"); }},
        {"--width", true,
         [](Options& o, const std::string& n, const std::string& v)
         { return takeNumber(o.widthPercent, n, v, 0.0, 100.0, "percent"); }},
        {"--gain", true,
         [](Options& o, const std::string& n, const std::string& v)
         { return takeNumber(o.gainDecibels, n, v, -90.0, 10.0, "dB"); }},
        {"--bass", true,
         [](Options& o, const std::string& n, const std::string& v) {
             return takeChoice<int>(o.bassBoostStep, n, v, {{"off", 0}, {"3", 1}, {"6", 2}, {"9", 3}});
         }},
        {"--hrtf", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             return takeChoice<Options::BuiltInHrtf>(o.builtInHrtf, n, v,
                                                     {{"kestrava", Options::BuiltInHrtf::kestrava},
                                                      {"youtube360", Options::BuiltInHrtf::youtube360}});
         }},
        {"--sofa", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             if (v.empty())
                 return n + " needs a file name";
             o.sofaPath = v;
             return std::string();
         }},
        {"--sofa-decode", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             return takeChoice<Options::SofaDecode>(
                 o.sofaDecode, n, v,
                 {{"all", Options::SofaDecode::all}, {"five", Options::SofaDecode::five}});
         }},
        {"--decoder", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             return takeChoice<Options::Decoder>(
                 o.decoder, n, v,
                 {{"linear", Options::Decoder::linear}, {"parametric", Options::Decoder::parametric}});
         }},
        {"--state", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             if (v.empty())
                 return n + " needs a file name";
             o.statePath = v;
             return std::string();
         }},
        {"--stream", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             const auto index = parseInteger(v);
             if (!index || *index < 0 || *index > Options::maxStreamIndex)
                 return n + " takes a stream number from 0 to " + std::to_string(Options::maxStreamIndex) +
                        " (as ffprobe numbers them), not " + inQuotes(v);
             o.streamIndex = *index;
             return std::string();
         }},
        {"--bits", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             std::optional<Options::SampleFormat> format;
             auto error = takeChoice<Options::SampleFormat>(
                 format, n, v,
                 {{"24", Options::SampleFormat::int24}, {"32f", Options::SampleFormat::float32}});
             if (format)
                 o.sampleFormat = *format;
             return error;
         }},
        {"--block", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             const auto size = parseInteger(v);
             if (!size || *size < 1 || *size > Options::maxBlockSize)
                 return n + " takes a whole number of samples from 1 to " +
                        std::to_string(Options::maxBlockSize) + ", not " + inQuotes(v);
             o.blockSize = *size;
             return std::string();
         }},
        {"--video", false,
         [](Options& o, const std::string&, const std::string&)
         {
             o.video = true;
             return std::string();
         }},
        {"--audio-bitrate", true,
         [](Options& o, const std::string& n, const std::string& v)
         {
             const auto kbps = parseInteger(v);
             if (!kbps || *kbps < Options::minAudioBitrate || *kbps > Options::maxAudioBitrate)
                 return n + " takes a whole number of kb/s from " + std::to_string(Options::minAudioBitrate) +
                        " to " + std::to_string(Options::maxAudioBitrate) + ", not " + inQuotes(v);
             o.audioBitrateKbps = *kbps;
             return std::string();
         }},
        {"--same-length", false,
         [](Options& o, const std::string&, const std::string&)
         {
             o.sameLength = true;
             return std::string();
         }},
        {"--quiet", false,
         [](Options& o, const std::string&, const std::string&)
         {
             o.quiet = true;
             return std::string();
         }},
    };
    return rules;
}

std::string extensionOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return lowerCase(path.substr(dot));
}

// A video is read twice (its sound for the render, its packets for the copy) and written
// with an index at its end: files on both sides. Its sound is encoded from float samples.
std::string checkVideo(const Options& options, bool bitsGiven)
{
    if (!options.video)
        return options.audioBitrateKbps ? "--audio-bitrate sets the bitrate of --video's sound"
                                        : std::string();
    if (options.inputIsStandardInput() || options.outputIsStandardOutput())
        return "--video reads INPUT and writes OUTPUT as files, not as standard input or output";
    if (bitsGiven)
        return "--bits chooses the samples of an audio file; --video encodes its sound as AAC or Opus";
    if (!VideoContainer::forFileName(options.outputPath))
        return "with --video the output name must end in " + VideoContainer::extensions() +
               " to choose its container: " + inQuotes(options.outputPath);
    return {};
}

// The output's container comes from its name; the sample format must be one it can hold.
// Standard output carries WAV, which holds either.
std::string checkOutputName(const Options& options)
{
    if (options.outputIsStandardOutput() || options.video)
        return {};
    const auto extension = extensionOf(options.outputPath);
    const bool wav = extension == ".wav";
    const bool aiff = extension == ".aif" || extension == ".aiff";
    const bool flac = extension == ".flac";
    if (!wav && !aiff && !flac)
        return "the output name must end in .wav, .aif, .aiff or .flac to choose its format" +
               std::string(VideoContainer::forFileName(options.outputPath) ? " (a video needs --video)"
                                                                           : "") +
               ": " + inQuotes(options.outputPath);
    if (options.sampleFormat == Options::SampleFormat::float32 && !wav)
        return std::string(flac ? "FLAC" : "AIFF") +
               " holds integer samples only: use --bits 24, or a .wav output for 32-bit float";
    return {};
}

std::string checkCombinations(const Options& options, bool bitsGiven)
{
    if (options.builtInHrtf && options.sofaPath)
        return "--hrtf and --sofa exclude each other: choose the built-in filters or a SOFA file";
    if (options.builtInHrtf && options.sofaDecode)
        return "--sofa-decode applies to a SOFA set, and --hrtf chooses the built-in filters";
    if (options.inputPath.empty() || options.outputPath.empty())
        return "an input and an output file are needed: orvella-render [options] INPUT OUTPUT (see --help)";
    if (auto error = checkVideo(options, bitsGiven); !error.empty())
        return error;
    return checkOutputName(options);
}

// Finds the rule for an argument of the form --name or --name=value.
const OptionRule* findRule(const std::string& argument, std::optional<std::string>& inlineValue)
{
    const auto equals = argument.find('=');
    const auto name = argument.substr(0, equals);
    if (equals != std::string::npos)
        inlineValue = argument.substr(equals + 1);
    for (const auto& rule : optionRules())
        if (rule.name == name)
            return &rule;
    return nullptr;
}
} // namespace

RenderOptions::ParseResult RenderOptions::parse(const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h")
        {
            RenderOptions help;
            help.helpRequested = true;
            return {help, {}};
        }
    }

    RenderOptions options;
    std::vector<std::string> files;
    std::vector<std::string> seen;
    bool onlyFilesFollow = false;

    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (onlyFilesFollow || argument.size() < 2 || argument[0] != '-')
        {
            files.push_back(argument);
            continue;
        }
        if (argument == "--")
        {
            onlyFilesFollow = true;
            continue;
        }

        std::optional<std::string> value;
        const auto* rule = findRule(argument, value);
        if (rule == nullptr)
            return {std::nullopt,
                    "unknown option " + argument.substr(0, argument.find('=')) + " (see --help)"};
        if (std::find(seen.begin(), seen.end(), rule->name) != seen.end())
            return {std::nullopt, rule->name + " is given twice"};
        seen.push_back(rule->name);

        if (!rule->takesValue && value)
            return {std::nullopt, rule->name + " takes no value"};
        if (rule->takesValue && !value)
        {
            if (i + 1 == arguments.size())
                return {std::nullopt, rule->name + " needs a value (see --help)"};
            value = arguments[++i];
        }
        if (auto error = rule->apply(options, rule->name, value.value_or("")); !error.empty())
            return {std::nullopt, error};
    }

    if (files.size() > 2)
        return {std::nullopt, "too many file names: " + inQuotes(files[2]) + " (one input and one output)"};
    if (files.size() > 0)
        options.inputPath = files[0];
    if (files.size() > 1)
        options.outputPath = files[1];
    const bool bitsGiven = std::find(seen.begin(), seen.end(), "--bits") != seen.end();
    if (auto error = checkCombinations(options, bitsGiven); !error.empty())
        return {std::nullopt, error};
    return {options, {}};
}

std::string RenderOptions::usage()
{
    return R"(Usage: orvella-render [options] INPUT OUTPUT

Renders a first-order B-format file (4 channels) to binaural stereo through the Orvella
plug-in's own processor, so that the result is what the plug-in plays for the same input.

  INPUT                  4-channel WAV, AIFF or FLAC file (W, Y, Z, X for ambiX;
                         W, X, Y, Z for FuMa), or any media file FFmpeg reads (MP4,
                         MOV, MKV, WebM, Ogg; AAC, Opus, Vorbis, FLAC, PCM, ...): its
                         first 4-channel audio stream. - reads standard input: a WAV
                         stream, or another stream FFmpeg reads without seeking.
  OUTPUT                 stereo file at the input's sample rate; its name chooses the
                         format: .wav, .aif/.aiff or .flac. An existing file is replaced.
                         - writes a WAV stream to standard output. With --video, a
                         video: .mp4, .mov, .mkv or .webm.

Input:
  --stream N             render stream N of INPUT, numbered as ffprobe numbers them
                         (Stream #0:N); it must be audio of 4 channels
  --input-format ambix|fuma   channel order and weighting of INPUT (default ambix, or
                         what INPUT declares: the SA3D box of an MP4 or MOV file, an
                         Opus stream's channel mapping family 2, which also comes
                         before --state's choice); given against a declaration, it
                         wins with a warning

Settings, in the plug-in's own units:
  --yaw DEGREES          head yaw, -180 to 180 (default 0)
  --pitch DEGREES        head pitch, -180 to 180 (default 0)
  --roll DEGREES         head roll, -180 to 180 (default 0)
  --width PERCENT        sound-field width, 0 to 100 (default 100)
  --gain DB              output gain, -90 to 10 (default 0)
  --bass off|3|6|9       bass boost in dB (default off)
  --hrtf kestrava|youtube360  built-in decoding filters (default kestrava)
  --sofa FILE            decode with the HRTF set of a SOFA file (SimpleFreeFieldHRIR,
                         brought to INPUT's sample rate) instead of the built-in
                         filters; a file that cannot be used stops the render with
                         the reason
  --sofa-decode all|five how a SOFA set becomes the decoding filters: fitted to all of
                         its measurements (default for --sofa), or from the five
                         directions of the plug-in's first releases (what a state saved
                         by them keeps); a set of exactly four measurements holds the
                         filters themselves either way
  --decoder linear|parametric  the linear decode through eight filters (default, or
                         --state's choice), or the parametric decoder: per band and
                         frame the sound's direction and diffuseness, rendered through
                         the full responses of the SOFA set (all of its measurements)
                         or of the built-in head model; it runs at 8000 to 384000 Hz
  --state FILE           take every setting from a saved plug-in state (the bytes the
                         plug-in saves, e.g. the Standalone app's "Save current state").
                         The state is applied first; every option given on the command
                         line then overrides the state's value for that setting
                         (--hrtf or --sofa replace the state's choice of filters). A
                         state that selects a SOFA file which cannot be loaded stops the
                         render, unless --hrtf or --sofa is given.

Output:
  --bits 24|32f          24-bit integer or 32-bit float samples (default 24); FLAC and
                         AIFF hold 24-bit only. Use 32f for the plug-in's exact samples
                         and for output above 0 dBFS.
  --same-length          exactly as long as INPUT; by default the decoding filters'
                         tail (512 samples for the built-in filters, the filter length
                         for a SOFA set, 4864 samples for the parametric decoder)
                         follows the input's length
  --video                write OUTPUT as a copy of INPUT's video with the binaural
                         stereo as its sound: INPUT's first video stream copied
                         untouched (its packets, timestamps, codec parameters and 360
                         projection), the stereo encoded as AAC (.mp4, .mov) or Opus
                         (.mkv, .webm) and timed as the audio it was rendered from;
                         the file's metadata and chapters are copied, its other
                         streams left out (the summary names them). The sound is
                         exactly as long as INPUT's audio (--same-length is implied).
                         INPUT and OUTPUT must be files.
  --audio-bitrate KBPS   bitrate of --video's stereo, 32 to 510 (default 192 for AAC,
                         128 for Opus)
  --block N              samples per processing block, 1 to 65536 (default 512), as a
                         host would call the plug-in
  --quiet                no progress bar and no summary (errors are still printed)
  -h, --help             this text
  --                     everything after it is a file name (- still means standard
                         input or output; a file named - is ./-)

The plug-in's 512-sample latency is removed: output sample n belongs to input sample n.
Before INPUT, the processor runs on silence until every glide of its settings has settled,
as it does in a host before playback starts; the output thus starts at the settings given.
The parametric decoder is prepared before the render starts (the built-in head model's
responses are computed then, a fraction of a second) and the processor switches to it on
that silence, so its output never depends on timing.

Media files are decoded sample for sample as FFmpeg reports the codec's delay and
padding, at the stream's own rate. A layout that INPUT declares but that cannot be
rendered (another order than the first, head-locked stereo beside the Ambisonics, a
channel map other than 0, 1, 2, 3, other weightings) stops the render.

With --video, a container that cannot hold the video's codec (H.264 in WebM, VP8 in
MP4) is refused, and so is MOV for a video that declares a 360 projection (FFmpeg writes
it into MP4 and Matroska only). The stereo's encoder takes the rendered stream's rate:
Opus takes 48, 24, 16, 12 or 8 kHz.

The output is written to a hidden temporary file next to OUTPUT and renamed to OUTPUT
only when complete; on an error, Ctrl-C or SIGTERM the temporary file is removed.
A progress bar appears on stderr for inputs longer than 5 seconds when stderr is a
terminal; a summary (duration, peak level per ear, time taken, speed) follows on stdout.

Standard output gets a WAV stream as it is rendered, whose header gives 0xFFFFFFFF as
its sizes (as ffmpeg writes WAV to a pipe; ffmpeg and sox read such a stream to its end);
redirected to a file, the file gets its true sizes at the end. The summary then goes to
stderr. A WAV stream on standard input that announces its size must deliver it all; one
that cannot know its size (0xFFFFFFFF, 0, or sox's size for a pipe) is read to its end.
Pipes: ffmpeg -i video.mp4 -f wav - | orvella-render - - | ffmpeg -i - out.m4a

Exit status: 0 done, 1 the render failed (input, SOFA, state, decoder or output
problem, a stream cut short, a reader that closed standard output),
2 invalid command line, 130 interrupted by Ctrl-C (143 by SIGTERM).
)";
}
