// Checks on what JackCapture recorded from a real program, against what orvella-render makes of
// the same file. The program starts at a moment of its own, so every comparison first finds
// where the reference lies in the capture by cross-correlation.
//
//   CaptureCheck match REFERENCE CAPTURE [--tolerance R] [--lag L] [--rest-silent] [--partial]
//       The capture holds all of REFERENCE (every sample that is not silent) at one offset,
//       equal to within R times its peak (default 1e-5); with --rest-silent, the capture is
//       silent (within the same bound) outside the reference. --lag skips the search. With
//       --partial the capture need only hold a stretch of the reference, but all of its sound
//       must lie in that stretch. --to FRAME leaves the capture's frames from FRAME on out.
//   CaptureCheck lag REFERENCE CAPTURE [--from FRAME] [--to FRAME]
//       Prints the offset of REFERENCE in CAPTURE (capture frame = reference frame + offset),
//       searched only over the capture's frames FROM to TO.
//   CaptureCheck period CAPTURE --period P [--tolerance R]
//       From one period after the signal starts, the capture repeats with period P exactly,
//       and not with period P - 1 or P + 1.
//   CaptureCheck sound FILE
//       Prints the first and the last frame that are not silent (-1 -1 if none) and the
//       number of frames.
//   CaptureCheck state SETTINGS OUT
//       Writes the plug-in state the app keeps in its settings file (the value "filterState",
//       in JUCE's own base64) to OUT, as orvella-render --state reads it.
// Each prints what it measured; a failed check exits 1 with the reason.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
struct Audio
{
    int channels = 0;
    double rate = 0;
    long long frames = 0;
    std::vector<std::vector<float>> data; // one vector a channel

    float at(int channel, long long frame) const
    {
        return frame >= 0 && frame < frames ? data[static_cast<std::size_t>(channel)][static_cast<std::size_t>(frame)]
                                            : 0.0f;
    }
};

template <typename T> T get(const std::vector<char>& bytes, std::size_t at)
{
    T value{};
    std::memcpy(&value, bytes.data() + at, sizeof value); // little-endian machines only
    return value;
}

// WAV with 16, 24 or 32-bit integer or 32-bit float samples, plain or WAVE_FORMAT_EXTENSIBLE.
Audio readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw std::runtime_error(path + " is not a WAV file");
    int format = 0, bits = 0;
    Audio a;
    std::size_t dataAt = 0, dataSize = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        const std::string id(bytes.data() + at, 4);
        const auto size = get<std::uint32_t>(bytes, at + 4);
        if (id == "fmt ")
        {
            format = get<std::uint16_t>(bytes, at + 8);
            a.channels = get<std::uint16_t>(bytes, at + 10);
            a.rate = get<std::uint32_t>(bytes, at + 12);
            bits = get<std::uint16_t>(bytes, at + 22);
            if (format == 0xFFFE && size >= 40)
                format = get<std::uint16_t>(bytes, at + 32);
        }
        else if (id == "data")
        {
            dataAt = at + 8;
            dataSize = std::min<std::size_t>(size, bytes.size() - dataAt);
        }
        at += 8 + size + (size & 1);
    }
    if (dataAt == 0 || a.channels <= 0)
        throw std::runtime_error(path + ": no format or no data");
    if (!((format == 3 && bits == 32) || (format == 1 && (bits == 16 || bits == 24 || bits == 32))))
        throw std::runtime_error(path + ": unsupported sample format");
    const std::size_t width = static_cast<std::size_t>(bits / 8);
    a.frames = static_cast<long long>(dataSize / (width * static_cast<std::size_t>(a.channels)));
    a.data.assign(static_cast<std::size_t>(a.channels), std::vector<float>(static_cast<std::size_t>(a.frames)));
    for (long long f = 0; f < a.frames; ++f)
        for (int c = 0; c < a.channels; ++c)
        {
            const std::size_t at = dataAt + (static_cast<std::size_t>(f) * static_cast<std::size_t>(a.channels) +
                                             static_cast<std::size_t>(c)) * width;
            float v = 0.0f;
            if (format == 3)
                v = get<float>(bytes, at);
            else if (bits == 16)
                v = static_cast<float>(get<std::int16_t>(bytes, at)) / 32768.0f;
            else if (bits == 24)
            {
                const auto u = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16;
                v = static_cast<float>(static_cast<std::int32_t>(u << 8) >> 8) / 8388608.0f;
            }
            else
                v = static_cast<float>(get<std::int32_t>(bytes, at) / 2147483648.0);
            a.data[static_cast<std::size_t>(c)][static_cast<std::size_t>(f)] = v;
        }
    return a;
}

struct Arguments
{
    std::vector<std::string> files;
    std::map<std::string, std::string> values;
    bool restSilent = false;
    bool partial = false;
    bool has(const std::string& k) const { return values.count(k) != 0; }
    double number(const std::string& k, double fallback) const
    {
        return has(k) ? std::stod(values.at(k)) : fallback;
    }
};

Arguments parse(int argc, char** argv, int from)
{
    Arguments a;
    for (int i = from; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--rest-silent")
            a.restSilent = true;
        else if (arg == "--partial")
            a.partial = true;
        else if (arg.rfind("--", 0) == 0)
        {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            a.values[arg] = argv[++i];
        }
        else
            a.files.push_back(arg);
    }
    return a;
}

long long firstSound(const Audio& a, long long from)
{
    for (long long f = std::max(0LL, from); f < a.frames; ++f)
        for (int c = 0; c < a.channels; ++c)
            if (a.at(c, f) != 0.0f)
                return f;
    return -1;
}

long long lastSound(const Audio& a, long long end)
{
    for (long long f = std::min(a.frames, end) - 1; f >= 0; --f)
        for (int c = 0; c < a.channels; ++c)
            if (a.at(c, f) != 0.0f)
                return f;
    return -1;
}

float peakOf(const Audio& a)
{
    float peak = 0.0f;
    for (const auto& channel : a.data)
        for (float v : channel)
            peak = std::max(peak, std::abs(v));
    return peak;
}

double dotAtLag(const Audio& ref, const Audio& cap, long long lag, long long from, long long to)
{
    double sum = 0.0;
    const long long begin = std::max(from, lag);
    const long long end = std::min(to, lag + ref.frames);
    for (int c = 0; c < std::min(ref.channels, cap.channels); ++c)
        for (long long f = begin; f < end; ++f)
            sum += static_cast<double>(cap.at(c, f)) * ref.at(c, f - lag);
    return sum;
}

// The offset at which REFERENCE best matches the capture's frames [from, to): the peak of
// their cross-correlation (summed over the channels) by FFT, then confirmed by direct sums
// around it, where the FFT's float rounding could have picked a neighbour.
long long findLag(const Audio& ref, const Audio& cap, long long from, long long to)
{
    from = std::max(0LL, from);
    to = std::min(cap.frames, to);
    const long long span = to - from;
    if (span <= 0 || ref.frames == 0)
        throw std::runtime_error("nothing to search");
    std::size_t n = 1;
    while (n < static_cast<std::size_t>(span + ref.frames))
        n <<= 1;
    std::vector<float> a(n), b(n), corr(n);
    std::vector<fftwf_complex> sa(n / 2 + 1), sb(n / 2 + 1), sum(n / 2 + 1);
    for (auto& s : sum)
        s[0] = s[1] = 0.0f;
    fftwf_plan forwardA = fftwf_plan_dft_r2c_1d(static_cast<int>(n), a.data(), sa.data(), FFTW_ESTIMATE);
    fftwf_plan forwardB = fftwf_plan_dft_r2c_1d(static_cast<int>(n), b.data(), sb.data(), FFTW_ESTIMATE);
    fftwf_plan backward = fftwf_plan_dft_c2r_1d(static_cast<int>(n), sum.data(), corr.data(), FFTW_ESTIMATE);
    for (int c = 0; c < std::min(ref.channels, cap.channels); ++c)
    {
        std::fill(a.begin(), a.end(), 0.0f);
        std::fill(b.begin(), b.end(), 0.0f);
        for (long long f = 0; f < span; ++f)
            a[static_cast<std::size_t>(f)] = cap.at(c, from + f);
        for (long long f = 0; f < ref.frames; ++f)
            b[static_cast<std::size_t>(f)] = ref.at(c, f);
        fftwf_execute(forwardA);
        fftwf_execute(forwardB);
        for (std::size_t k = 0; k < sum.size(); ++k)
        {
            // capture times the conjugate of the reference: correlation at circular lag k
            sum[k][0] += sa[k][0] * sb[k][0] + sa[k][1] * sb[k][1];
            sum[k][1] += sa[k][1] * sb[k][0] - sa[k][0] * sb[k][1];
        }
    }
    fftwf_execute(backward);
    fftwf_destroy_plan(forwardA);
    fftwf_destroy_plan(forwardB);
    fftwf_destroy_plan(backward);

    long long best = 0;
    float bestValue = -INFINITY;
    for (std::size_t k = 0; k < n; ++k)
    {
        // circular lag k stands for lag k, or k - n when the reference starts before FROM
        const long long lag = k < static_cast<std::size_t>(span) ? static_cast<long long>(k)
                                                                 : static_cast<long long>(k) - static_cast<long long>(n);
        if (lag <= -ref.frames)
            continue;
        if (corr[k] > bestValue)
        {
            bestValue = corr[k];
            best = lag;
        }
    }
    long long lag = from + best;
    double bestDot = dotAtLag(ref, cap, lag, from, to);
    for (long long d = -3; d <= 3; ++d)
    {
        const double dot = dotAtLag(ref, cap, from + best + d, from, to);
        if (dot > bestDot)
        {
            bestDot = dot;
            lag = from + best + d;
        }
    }
    return lag;
}

int match(const Arguments& args)
{
    if (args.files.size() != 2)
        throw std::runtime_error("match REFERENCE CAPTURE");
    const Audio ref = readWav(args.files[0]);
    const Audio cap = readWav(args.files[1]);
    if (ref.rate != cap.rate)
        throw std::runtime_error("the reference and the capture have different rates");
    const double tolerance = args.number("--tolerance", 1e-5);
    // The capture's frames from `end` on are left out, as if it had ended there.
    const long long end =
        std::min(cap.frames, static_cast<long long>(args.number("--to", static_cast<double>(cap.frames))));
    const long long lag = args.has("--lag") ? std::stoll(args.values.at("--lag")) : findLag(ref, cap, 0, end);
    const float peak = peakOf(ref);
    const double bound = tolerance * peak;
    const long long refFirst = firstSound(ref, 0);
    const long long refLast = lastSound(ref, ref.frames);
    std::printf("offset %lld, reference peak %.6f, reference sounds from frame %lld to %lld\n", lag, peak, refFirst,
                refLast);
    if (refFirst < 0 || peak == 0.0f)
    {
        std::printf("FAIL: the reference is silent\n");
        return 1;
    }
    if (args.partial)
    {
        // A stretch of the reference: all of the capture's sound must lie within it.
        const long long capFirst = firstSound(cap, 0);
        const long long capLast = lastSound(cap, end);
        if (capFirst < 0)
        {
            std::printf("FAIL: the capture is silent\n");
            return 1;
        }
        if (capFirst < lag || capLast >= lag + ref.frames)
        {
            std::printf("FAIL: the capture sounds from frame %lld to %lld, beyond the reference (frames %lld to %lld)\n",
                        capFirst, capLast, lag, lag + ref.frames - 1);
            return 1;
        }
    }
    else if (refFirst + lag < 0 || refLast + lag >= end)
    {
        std::printf("FAIL: the capture (%lld frames) holds only the reference's frames %lld to %lld, not all of %lld to %lld\n",
                    end, std::max(0LL, -lag), std::min(ref.frames, end - lag) - 1, refFirst, refLast);
        return 1;
    }
    double worst = 0.0;
    long long worstFrame = -1;
    const int channels = std::min(ref.channels, cap.channels);
    for (int c = 0; c < channels; ++c)
        for (long long f = std::max(0LL, -lag); f < std::min(ref.frames, end - lag); ++f)
        {
            const double d = std::abs(static_cast<double>(cap.at(c, f + lag)) - ref.at(c, f));
            if (d > worst)
            {
                worst = d;
                worstFrame = f;
            }
        }
    if (worstFrame < 0)
        std::printf("the capture equals the reference sample for sample\n");
    else
        std::printf("largest difference %.3g of the peak, at reference frame %lld (capture frame %lld)\n",
                    worst / peak, worstFrame, worstFrame + lag);
    if (worst > bound)
    {
        std::printf("FAIL: the capture differs from the reference by more than %g of its peak\n", tolerance);
        return 1;
    }
    if (args.restSilent)
    {
        double loudest = 0.0;
        long long where = -1;
        for (int c = 0; c < cap.channels; ++c)
            for (long long f = 0; f < end; ++f)
                if ((f < lag || f >= lag + ref.frames) && std::abs(cap.at(c, f)) > loudest)
                {
                    loudest = std::abs(cap.at(c, f));
                    where = f;
                }
        if (loudest > bound)
        {
            std::printf("FAIL: the capture has %.3g of the peak at frame %lld, outside the reference\n", loudest / peak,
                        where);
            return 1;
        }
    }
    return 0;
}

int lag(const Arguments& args)
{
    if (args.files.size() != 2)
        throw std::runtime_error("lag REFERENCE CAPTURE");
    const Audio ref = readWav(args.files[0]);
    const Audio cap = readWav(args.files[1]);
    std::printf("%lld\n", findLag(ref, cap, static_cast<long long>(args.number("--from", 0)),
                                  static_cast<long long>(args.number("--to", static_cast<double>(cap.frames)))));
    return 0;
}

// Largest difference between the capture and itself P frames later, over [from, frames - P).
double periodDifference(const Audio& cap, long long period, long long from)
{
    double worst = 0.0;
    for (int c = 0; c < cap.channels; ++c)
        for (long long f = from; f + period < cap.frames; ++f)
            worst = std::max(worst, std::abs(static_cast<double>(cap.at(c, f + period)) - cap.at(c, f)));
    return worst;
}

int period(const Arguments& args)
{
    if (args.files.size() != 1 || !args.has("--period"))
        throw std::runtime_error("period CAPTURE --period P");
    const Audio cap = readWav(args.files[0]);
    const auto p = static_cast<long long>(args.number("--period", 0));
    const double tolerance = args.number("--tolerance", 1e-5);
    const float peak = peakOf(cap);
    const long long start = firstSound(cap, 0);
    // One period in, the processor's memory holds the loop's own end, not the silence before it.
    const long long from = start + p;
    std::printf("signal from frame %lld, peak %.6f; compared from frame %lld over %lld frames\n", start, peak, from,
                cap.frames - p - from);
    if (start < 0 || cap.frames - p - from < p)
    {
        std::printf("FAIL: the capture is too short to hold two whole periods after the signal starts\n");
        return 1;
    }
    // Silence repeats at every period; it must not stand in for the signal.
    const long long end = lastSound(cap, cap.frames);
    if (cap.frames - 1 - end > p / 16)
    {
        std::printf("FAIL: the signal stops at frame %lld, %lld frames before the capture ends\n", end,
                    cap.frames - 1 - end);
        return 1;
    }
    const double at = periodDifference(cap, p, from);
    const double shorter = periodDifference(cap, p - 1, from);
    const double longer = periodDifference(cap, p + 1, from);
    std::printf("largest difference at period %lld: %.3g of the peak; at %lld: %.3g; at %lld: %.3g\n", p, at / peak,
                p - 1, shorter / peak, p + 1, longer / peak);
    if (at > tolerance * peak)
    {
        std::printf("FAIL: the capture does not repeat with period %lld\n", p);
        return 1;
    }
    if (shorter <= tolerance * peak || longer <= tolerance * peak)
    {
        std::printf("FAIL: the signal repeats at neighbouring periods too: it cannot tell\n");
        return 1;
    }
    return 0;
}

int sound(const Arguments& args)
{
    if (args.files.size() != 1)
        throw std::runtime_error("sound FILE");
    const Audio a = readWav(args.files[0]);
    std::printf("%lld %lld %lld\n", firstSound(a, 0), lastSound(a, a.frames), a.frames);
    return 0;
}
// JUCE's MemoryBlock::toBase64Encoding: the byte count, a dot, then six bits a character of
// this alphabet, least significant bits first.
std::string fromJuceBase64(const std::string& text)
{
    static const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0)
        throw std::runtime_error("not JUCE's base64: " + text.substr(0, 20));
    std::string bytes(std::stoul(text.substr(0, dot)), '\0');
    std::size_t bit = 0;
    for (const char c : text.substr(dot + 1))
    {
        const auto value = alphabet.find(c);
        if (value == std::string::npos)
            throw std::runtime_error(std::string("not JUCE's base64: the character ") + c);
        for (int b = 0; b < 6; ++b, ++bit)
            if (((value >> b) & 1) != 0 && bit / 8 < bytes.size())
                bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | (1 << (bit % 8)));
    }
    if (bit < 8 * bytes.size())
        throw std::runtime_error("the state is cut short");
    return bytes;
}

int state(const Arguments& args)
{
    if (args.files.size() != 2)
        throw std::runtime_error("state SETTINGS OUT");
    std::ifstream in(args.files[0]);
    const std::string settings((std::istreambuf_iterator<char>(in)), {});
    const std::string key = "name=\"filterState\" val=\"";
    const auto at = settings.find(key);
    if (at == std::string::npos)
        throw std::runtime_error(args.files[0] + " holds no plug-in state");
    const auto from = at + key.size();
    const auto bytes = fromJuceBase64(settings.substr(from, settings.find('"', from) - from));
    std::ofstream(args.files[1], std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::printf("%zu bytes of state\n", bytes.size());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    try
    {
        if (argc < 2)
            throw std::runtime_error("usage: CaptureCheck match|lag|period|sound|state ...");
        const std::string command = argv[1];
        const Arguments args = parse(argc, argv, 2);
        if (command == "match")
            return match(args);
        if (command == "lag")
            return lag(args);
        if (command == "period")
            return period(args);
        if (command == "sound")
            return sound(args);
        if (command == "state")
            return state(args);
        throw std::runtime_error("unknown command " + command);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "CaptureCheck: %s\n", e.what());
        return 2;
    }
}
