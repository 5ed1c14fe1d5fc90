// A JACK client of the tests' own: it waits for another client's audio outputs, connects them
// to its two inputs and records what they carry into a 32-bit float stereo WAV file, so that a
// test can compare what a real program played with what it should have played.
//
//   JackCapture [options] --from CLIENT OUTPUT.wav
//     --from CLIENT          whose first two audio outputs to record
//     --server NAME          the JACK server (default: $JACK_DEFAULT_SERVER, else JACK's default)
//     --name NAME            this client's name (default orvella-capture)
//     --wait SECONDS         how long CLIENT may take to show its outputs (default 10)
//     --from-start           record from the moment this client is active, not from the moment
//                            it has connected: for a CLIENT told to connect to this one itself,
//                            whose first samples may come before this client gets round to it
//     --until-silent SECONDS stop once the signal, having started, has been silent this long
//     --after-sound SECONDS  stop this long after the signal starts
//     --start-within SECONDS with --until-silent or --after-sound: how long the signal may
//                            take to start (default 10)
//     --quiet-for SECONDS    stop once the last SECONDS recorded are silent, whether or not
//                            the signal ever started
//     --max-seconds SECONDS  never record more than this (default 120)
//     --ready FILE           created once the outputs are connected
//     --sound FILE           created once the signal has started
//     --linger SECONDS       after SIGINT or SIGTERM, record this much more
//     --min-seconds SECONDS  after SIGINT or SIGTERM, go on until this much is recorded
// SIGINT or SIGTERM ends the recording early; what was recorded is written all the same.
//
// The stops are counted in the server's frames and made in the process callback itself, so a
// recording ends on the frame its rule names however late this program's other thread runs on
// a loaded machine. Exits 1 with a message on a timeout, a lost server or a file that cannot be
// written.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Options
{
    std::string from;
    std::string server;
    std::string name = "orvella-capture";
    std::string output;
    std::string ready;
    std::string sound;
    double waitSeconds = 10.0;
    bool fromStart = false;
    double untilSilent = -1.0;
    double afterSound = -1.0;
    double quietFor = -1.0;
    double linger = 0.0;
    double minSeconds = 0.0;
    double startWithin = 10.0;
    double maxSeconds = 120.0;
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "JackCapture: %s\n"
                 "usage: JackCapture [--server NAME] [--name NAME] [--wait S] [--from-start] "
                 "[--until-silent S | --after-sound S | --quiet-for S] [--start-within S] "
                 "[--max-seconds S] [--ready FILE] [--sound FILE] [--linger S] [--min-seconds S] "
                 "--from CLIENT OUTPUT.wav\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage((arg + " needs a value").c_str());
            return argv[++i];
        };
        auto number = [&]() {
            const std::string text = value();
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || !(v >= 0.0))
                usage((arg + ": not a number: " + text).c_str());
            return v;
        };
        if (arg == "--from")
            o.from = value();
        else if (arg == "--server")
            o.server = value();
        else if (arg == "--name")
            o.name = value();
        else if (arg == "--ready")
            o.ready = value();
        else if (arg == "--sound")
            o.sound = value();
        else if (arg == "--wait")
            o.waitSeconds = number();
        else if (arg == "--from-start")
            o.fromStart = true;
        else if (arg == "--until-silent")
            o.untilSilent = number();
        else if (arg == "--after-sound")
            o.afterSound = number();
        else if (arg == "--quiet-for")
            o.quietFor = number();
        else if (arg == "--linger")
            o.linger = number();
        else if (arg == "--min-seconds")
            o.minSeconds = number();
        else if (arg == "--start-within")
            o.startWithin = number();
        else if (arg == "--max-seconds")
            o.maxSeconds = number();
        else if (!arg.empty() && arg[0] == '-')
            usage(("unknown option " + arg).c_str());
        else if (o.output.empty())
            o.output = arg;
        else
            usage("more than one output file");
    }
    if (o.from.empty() || o.output.empty())
        usage("--from and an output file are required");
    if ((o.untilSilent >= 0.0) + (o.afterSound >= 0.0) + (o.quietFor >= 0.0) > 1)
        usage("--until-silent, --after-sound and --quiet-for exclude each other");
    return o;
}

std::atomic<bool> interrupted{false};
extern "C" void onSignal(int) { interrupted.store(true); }

constexpr long long never = std::numeric_limits<long long>::max();

// Why a recording ended before its rule was met.
enum class Problem
{
    none,
    noSignalInTime,
    fullWithoutSignal,
    fullWithoutSilence,
};

// The stop rules in frames, fixed before the client starts.
struct Rules
{
    long long capacity = 0;
    long long afterSound = -1;
    long long untilSilent = -1;
    long long quietFor = -1;
    long long startWithin = never; // with afterSound or untilSilent
};

// Shared with the process callback. The recording buffer is allocated before the client
// starts, so the callback only copies and counts.
struct Recording
{
    Rules rules;
    jack_port_t* inputs[2] = {nullptr, nullptr};
    std::vector<float> samples; // interleaved left, right
    std::atomic<long long> written{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> stopped{false};
    // Set once SIGINT or SIGTERM came: the frame the recording ends at.
    std::atomic<long long> endAt{never};
    std::atomic<long long> firstSound{-1};
    std::atomic<long long> lastSound{-1};
    std::atomic<Problem> problem{Problem::none};
    std::atomic<int> xruns{0};
    std::atomic<bool> serverGone{false};
};

// Where the recording ends by its rules, given what it holds up to `written`: `never` while
// no rule is met yet. Sets the problem when a rule ends it unmet.
long long endOfRecording(Recording& r, long long written)
{
    const Rules& rules = r.rules;
    const long long first = r.firstSound.load(std::memory_order_relaxed);
    const long long last = r.lastSound.load(std::memory_order_relaxed);
    long long end = r.endAt.load(std::memory_order_relaxed);
    if (rules.afterSound >= 0 && first >= 0)
        end = std::min(end, first + rules.afterSound);
    if (rules.untilSilent >= 0 && first >= 0)
        end = std::min(end, last + 1 + rules.untilSilent);
    if (rules.quietFor >= 0)
        end = std::min(end, std::max(rules.quietFor, last + 1 + rules.quietFor));
    if (end <= written)
        return end;
    if (first < 0 && written >= rules.startWithin)
    {
        r.problem.store(Problem::noSignalInTime, std::memory_order_relaxed);
        return written;
    }
    if (written >= rules.capacity)
    {
        const bool waitsForSound = rules.afterSound >= 0 || rules.untilSilent >= 0;
        if (waitsForSound && first < 0)
            r.problem.store(Problem::fullWithoutSignal, std::memory_order_relaxed);
        else if (rules.untilSilent >= 0 || rules.quietFor >= 0)
            r.problem.store(Problem::fullWithoutSilence, std::memory_order_relaxed);
        return written;
    }
    return never;
}

int process(jack_nframes_t nframes, void* arg)
{
    auto& r = *static_cast<Recording*>(arg);
    if (!r.recording.load(std::memory_order_acquire) || r.stopped.load(std::memory_order_relaxed))
        return 0;
    const long long at = r.written.load(std::memory_order_relaxed);
    const long long n = std::min<long long>(nframes, r.rules.capacity - at);
    const auto* left = static_cast<const float*>(jack_port_get_buffer(r.inputs[0], nframes));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(r.inputs[1], nframes));
    float* out = r.samples.data() + 2 * at;
    for (long long i = 0; i < n; ++i)
    {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
        if (left[i] != 0.0f || right[i] != 0.0f)
        {
            if (r.firstSound.load(std::memory_order_relaxed) < 0)
                r.firstSound.store(at + i, std::memory_order_relaxed);
            r.lastSound.store(at + i, std::memory_order_relaxed);
        }
    }
    const long long end = endOfRecording(r, at + n);
    r.written.store(std::min(at + n, end), std::memory_order_release);
    if (end != never)
        r.stopped.store(true, std::memory_order_release);
    return 0;
}

// In a synchronous server an xrun is a cycle that ended late: the server waited for every
// client, so nothing was lost. It is counted for the log.
int onXrun(void* arg)
{
    static_cast<Recording*>(arg)->xruns.fetch_add(1);
    return 0;
}

void onShutdown(void* arg) { static_cast<Recording*>(arg)->serverGone.store(true); }

template <typename T> void put(std::ofstream& out, T value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value); // little-endian machines only
}

bool writeWav(const std::string& path, const float* samples, long long frames, std::uint32_t rate)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto dataBytes = static_cast<std::uint32_t>(frames * 2 * sizeof(float));
    out.write("RIFF", 4);
    put<std::uint32_t>(out, 4 + 8 + 16 + 8 + 4 + 8 + dataBytes);
    out.write("WAVEfmt ", 8);
    put<std::uint32_t>(out, 16);
    put<std::uint16_t>(out, 3); // IEEE float
    put<std::uint16_t>(out, 2);
    put<std::uint32_t>(out, rate);
    put<std::uint32_t>(out, rate * 2 * sizeof(float));
    put<std::uint16_t>(out, 2 * sizeof(float));
    put<std::uint16_t>(out, 32);
    // Readers expect a fact chunk in a file of float samples.
    out.write("fact", 4);
    put<std::uint32_t>(out, 4);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(frames));
    out.write("data", 4);
    put<std::uint32_t>(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples), dataBytes);
    out.close();
    return !out.fail();
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long long framesOf(double seconds, std::uint32_t rate)
{
    return static_cast<long long>(seconds * rate);
}

Rules rulesOf(const Options& options, std::uint32_t rate)
{
    Rules rules;
    rules.capacity = framesOf(options.maxSeconds, rate);
    if (options.afterSound >= 0.0)
        rules.afterSound = framesOf(options.afterSound, rate);
    if (options.untilSilent >= 0.0)
        rules.untilSilent = framesOf(options.untilSilent, rate);
    if (options.quietFor >= 0.0)
        rules.quietFor = framesOf(options.quietFor, rate);
    if (options.afterSound >= 0.0 || options.untilSilent >= 0.0)
        rules.startWithin = framesOf(options.startWithin, rate);
    return rules;
}

// The other client's audio outputs, in the order it registered them.
std::vector<std::string> outputsOf(jack_client_t* client, const std::string& owner)
{
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    if (ports == nullptr)
        return names;
    const std::string prefix = owner + ":";
    for (const char** p = ports; *p != nullptr; ++p)
        if (std::strncmp(*p, prefix.c_str(), prefix.size()) == 0)
            names.emplace_back(*p);
    jack_free(ports);
    return names;
}

// Connects the first two outputs of options.from to the inputs, or finds them connected
// already. Returns why not, empty when they are.
std::string connectSources(jack_client_t* client, Recording& r, const Options& options,
                           std::vector<std::string>& sources)
{
    // A client's ports can exist before it is activated, and JACK refuses connections to an
    // inactive client: so keep trying until both connections hold or the time is up.
    const auto waitStart = Clock::now();
    const std::string ownNames[2] = {jack_port_name(r.inputs[0]), jack_port_name(r.inputs[1])};
    bool connected[2] = {false, false};
    while (!(connected[0] && connected[1]))
    {
        if (interrupted.load())
            return "interrupted before " + options.from + " showed its outputs";
        if (r.serverGone.load())
            return "the JACK server went away";
        if (secondsSince(waitStart) > options.waitSeconds)
        {
            std::string found;
            for (const auto& s : outputsOf(client, options.from))
                found += " " + s;
            return "timed out after " + std::to_string(options.waitSeconds) + " s waiting for two audio outputs of '" +
                   options.from + "' (found:" + (found.empty() ? " none" : found) + ")";
        }
        sources = outputsOf(client, options.from);
        if (sources.size() >= 2)
            for (int i = 0; i < 2; ++i)
                if (!connected[i])
                {
                    const int error = jack_connect(client, sources[i].c_str(), ownNames[i].c_str());
                    connected[i] = error == 0 || error == EEXIST;
                }
        if (!(connected[0] && connected[1]))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return {};
}

// Watches the recording the callback makes until it stops: the signal file, SIGINT and
// SIGTERM, a lost server, a stall. Returns a problem it met, empty when none.
std::string watch(Recording& r, const Options& options, std::uint32_t rate)
{
    // The server's time runs late on a loaded machine; a recording that falls far behind the
    // clock means a stalled server or client, which would otherwise hold the test forever.
    const double recordingSeconds = static_cast<double>(r.rules.capacity) / rate;
    const double allowedSeconds = std::max(2.0 * recordingSeconds, recordingSeconds + 20.0);
    const auto recordingStart = Clock::now();
    bool soundNoted = false;
    for (;;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!soundNoted && r.firstSound.load() >= 0)
        {
            soundNoted = true;
            if (!options.sound.empty())
                std::ofstream(options.sound) << "sound\n";
        }
        if (r.stopped.load(std::memory_order_acquire))
            return {};
        const long long written = r.written.load(std::memory_order_acquire);
        if (interrupted.load() && r.endAt.load() == never)
            r.endAt.store(std::max(written + framesOf(options.linger, rate), framesOf(options.minSeconds, rate)));
        if (r.serverGone.load())
            return "the JACK server went away while recording";
        if (secondsSince(recordingStart) > allowedSeconds)
            return "only " + std::to_string(written) + " frames recorded in " + std::to_string(allowedSeconds) +
                   " s: the server or " + options.from + " stalls";
    }
}

std::string describe(Problem problem, const Options& options)
{
    switch (problem)
    {
        case Problem::noSignalInTime:
            return "no signal from " + options.from + " within " + std::to_string(options.startWithin) + " s";
        case Problem::fullWithoutSignal:
            return "still no signal after " + std::to_string(options.maxSeconds) + " s";
        case Problem::fullWithoutSilence:
            return "still no silence after " + std::to_string(options.maxSeconds) + " s";
        case Problem::none:
            break;
    }
    return {};
}
} // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Never start a server: a test talks to the one it started, or to none.
    jack_status_t status{};
    jack_client_t* client =
        options.server.empty()
            ? jack_client_open(options.name.c_str(), JackNoStartServer, &status)
            : jack_client_open(options.name.c_str(),
                               static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                               options.server.c_str());
    if (client == nullptr)
    {
        std::fprintf(stderr, "JackCapture: no JACK server %s (status 0x%x)\n",
                     options.server.empty() ? "(default)" : options.server.c_str(), static_cast<unsigned>(status));
        return 1;
    }

    const std::uint32_t rate = jack_get_sample_rate(client);
    Recording r;
    r.rules = rulesOf(options, rate);
    r.samples.assign(static_cast<std::size_t>(2 * r.rules.capacity), 0.0f);
    jack_set_process_callback(client, process, &r);
    jack_set_xrun_callback(client, onXrun, &r);
    jack_on_shutdown(client, onShutdown, &r);
    if (jack_activate(client) != 0)
    {
        std::fprintf(stderr, "JackCapture: cannot activate the client\n");
        jack_client_close(client);
        return 1;
    }
    // The inputs come after the activation: JACK refuses connections to an inactive client,
    // so a program that sees them must be able to connect to them.
    r.inputs[0] = jack_port_register(client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    r.inputs[1] = jack_port_register(client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (r.inputs[0] == nullptr || r.inputs[1] == nullptr)
    {
        std::fprintf(stderr, "JackCapture: cannot register input ports\n");
        jack_client_close(client);
        return 1;
    }
    r.recording.store(options.fromStart, std::memory_order_release);

    std::vector<std::string> sources;
    if (const auto why = connectSources(client, r, options, sources); !why.empty())
    {
        std::fprintf(stderr, "JackCapture: %s\n", why.c_str());
        jack_client_close(client);
        return 1;
    }
    r.recording.store(true, std::memory_order_release);
    std::fprintf(stderr, "JackCapture: recording %s and %s at %u Hz\n", sources[0].c_str(), sources[1].c_str(), rate);
    if (!options.ready.empty())
        std::ofstream(options.ready) << "connected\n";

    auto problem = watch(r, options, rate);
    r.stopped.store(true);
    jack_deactivate(client);
    const long long frames = r.written.load();
    jack_client_close(client);
    if (problem.empty())
        problem = describe(r.problem.load(), options);

    if (!writeWav(options.output, r.samples.data(), frames, rate))
    {
        std::fprintf(stderr, "JackCapture: cannot write %s\n", options.output.c_str());
        return 1;
    }
    std::fprintf(stderr, "JackCapture: %lld frames written to %s, signal from frame %lld to %lld, %d xruns\n", frames,
                 options.output.c_str(), r.firstSound.load(), std::min(r.lastSound.load(), frames - 1),
                 r.xruns.load());
    if (!problem.empty())
    {
        std::fprintf(stderr, "JackCapture: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}
