#include "ParametricDecoder.h"

#include "HeadModelSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
constexpr double pi = std::numbers::pi;
const float sqrt2 = static_cast<float>(std::sqrt(2.0));
} // namespace

ParametricDecoder::ParametricDecoder()
{
    for (int n = 0; n < frameSize; ++n)
        window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * pi * n / frameSize));
}

ParametricDecoder::~ParametricDecoder() = default;

void ParametricDecoder::prepare(const SofaHrirSet& set, double sampleRate, const Settings& newSettings)
{
    const ParametricBands layout(sampleRate);
    prepare(HrtfBandTable::fromSet(set, layout), sampleRate, newSettings);
}

void ParametricDecoder::prepareHeadModel(double sampleRate, const Settings& newSettings)
{
    const auto set = HeadModelSet::make(static_cast<uint32_t>(std::lround(sampleRate)), HeadModelSet::gridDirections());
    prepare(set, sampleRate, newSettings);
}

void ParametricDecoder::prepare(HrtfBandTable newTable, double sampleRate, const Settings& newSettings)
{
    settings = newSettings;
    rate = sampleRate;
    bands = std::make_unique<ParametricBands>(sampleRate);
    table = std::move(newTable);
    prepared = !table.isEmpty() && table.bands() == bands->count();

    // The ears sound as late as the set's responses arrive on average, so that the decoder
    // renders as late as the set (and the linear decode of it) would. Within limits: each
    // ear's delay must leave room ahead for half the set's widest time difference and a few
    // samples for the band mixing, which has no delay of its own and rings a little ahead of
    // the sound, and room behind, within the 512 zeros after the frame, for that ringing after
    // it (at least 160 samples). A set whose sound arrives later than that (more than about
    // 7 ms at 48 kHz, 1.5 ms at 192 kHz) is rendered that much earlier than it would itself.
    float widest = 0.0f;
    for (int node = 0; node < HrtfBandTable::nodes && prepared; ++node)
        widest = std::max(widest, std::abs(table.timeDifference(node)));
    const double halfHead = std::ceil(0.5 * std::min(widest, 0.001f) * rate);
    baseDelay = static_cast<float>(std::clamp(table.arrival() * rate, 4.0 + halfHead,
                                              frameSize - 160.0 - halfHead));

    const double hopSeconds = hop / rate;
    for (int b = 0; b < bands->count(); ++b)
    {
        const double f = std::max(bands->centreHz(b), 1.0);
        const double tau = std::clamp(settings.slowestSeconds * std::sqrt(settings.slowUpToHz / f),
                                      settings.fastestSeconds, settings.slowestSeconds);
        keep[static_cast<std::size_t>(b)] = std::exp(-hopSeconds / tau);
    }
    buildDecorrelators();
    reset();
}

void ParametricDecoder::buildDecorrelators()
{
    // Each ear's decorrelator delays each band by a whole number of frames. The sound of one
    // bin of a frame lasts 1536 samples (the 512-sample window, then the 1024 samples of the
    // inverse transform), six hops, and a bin shares some of its neighbours' frequencies: two
    // copies of a signal less than six frames apart still hold some of it in common. So the
    // left ear's delays are 6 to 9 frames and the right ear's six more, which keeps the ears
    // apart from each other and from the mixed sound (not delayed) in every band, wide or
    // narrow. A fixed sequence, so that every run renders the same.
    uint32_t seed = 0x2545f491u;
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int b = 0; b < bands->count(); ++b)
    {
        const int left = apart + static_cast<int>(next() % static_cast<uint32_t>(historyFrames - 2 * apart));
        decorrelatorFrames[static_cast<std::size_t>(b)] = {left, left + apart};
    }
}

void ParametricDecoder::reset()
{
    std::memset(history, 0, sizeof history);
    std::memset(overlap, 0, sizeof overlap);
    std::memset(ready, 0, sizeof ready);
    for (auto& s : pastPressure)
        std::memset(&s, 0, sizeof s);
    filled = 0;
    newestPast = 0;
    statistics.fill({});
    bandMix.fill({});
}

void ParametricDecoder::process(const float* const* in, float* const* out, int numSamples)
{
    const int n = std::min(numSamples, maxBlockSamples);
    if (!prepared)
    {
        for (int e = 0; e < 2; ++e)
            std::fill_n(out[e], n, 0.0f);
        return;
    }
    int done = 0;
    while (done < n)
    {
        const int take = std::min(n - done, hop - filled);
        // Input first: the output may share its memory.
        for (int c = 0; c < 4; ++c)
            std::memcpy(history[c] + hop + filled, in[c] + done, static_cast<std::size_t>(take) * sizeof(float));
        for (int e = 0; e < 2; ++e)
            std::memcpy(out[e] + done, ready[e] + filled, static_cast<std::size_t>(take) * sizeof(float));
        filled += take;
        done += take;
        if (filled == hop)
        {
            processFrame();
            filled = 0;
        }
    }
}

void ParametricDecoder::processFrame()
{
    for (int c = 0; c < 4; ++c)
    {
        for (int i = 0; i < frameSize; ++i)
            frame[i] = history[c][i] * window[i];
        std::fill(frame + frameSize, frame + fftSize, 0.0f);
        fft.forward(frame, spectra[c]);
        std::memmove(history[c], history[c] + hop, hop * sizeof(float));
    }
    analyse();
    for (int b = 0; b < bands->count(); ++b)
        solveBand(b);
    synthesise();
}

void ParametricDecoder::analyse()
{
    newestPast = (newestPast + 1) % historyFrames;
    Spectrum& pressure = pastPressure[newestPast];
    const Spectrum& w = spectra[0];
    const Spectrum& x = spectra[1];
    const Spectrum& y = spectra[2];
    const Spectrum& z = spectra[3];
    for (int b = 0; b < bands->count(); ++b)
    {
        float pp = 0.0f, vv = 0.0f, ix = 0.0f, iy = 0.0f, iz = 0.0f, ll = 0.0f, rr = 0.0f, cr = 0.0f, ci = 0.0f;
        for (int k = bands->firstBin(b); k < bands->endBin(b); ++k)
        {
            const float pr = sqrt2 * w.re[k], pim = sqrt2 * w.im[k];
            pressure.re[k] = pr;
            pressure.im[k] = pim;
            pp += pr * pr + pim * pim;
            vv += x.re[k] * x.re[k] + x.im[k] * x.im[k] + y.re[k] * y.re[k] + y.im[k] * y.im[k] + z.re[k] * z.re[k] +
                  z.im[k] * z.im[k];
            ix += pr * x.re[k] + pim * x.im[k];
            iy += pr * y.re[k] + pim * y.im[k];
            iz += pr * z.re[k] + pim * z.im[k];
            // Cardioids facing left and right: (p + Y) / 2 and (p - Y) / 2.
            const float lr = 0.5f * (pr + y.re[k]), li = 0.5f * (pim + y.im[k]);
            const float rr_ = 0.5f * (pr - y.re[k]), ri = 0.5f * (pim - y.im[k]);
            prototypes[0].re[k] = lr;
            prototypes[0].im[k] = li;
            prototypes[1].re[k] = rr_;
            prototypes[1].im[k] = ri;
            ll += lr * lr + li * li;
            rr += rr_ * rr_ + ri * ri;
            cr += lr * rr_ + li * ri;
            ci += li * rr_ - lr * ri;
        }
        auto& s = statistics[static_cast<std::size_t>(b)];
        const double a = keep[static_cast<std::size_t>(b)], fresh = 1.0 - a;
        // Far below anything audible the sums are let go to zero rather than decay into
        // subnormal numbers.
        const auto smooth = [a, fresh](double& value, float sum)
        {
            value = a * value + fresh * sum;
            if (std::abs(value) < 1e-30)
                value = 0.0;
        };
        smooth(s.pressure, pp);
        smooth(s.velocity, vv);
        smooth(s.intensity[0], ix);
        smooth(s.intensity[1], iy);
        smooth(s.intensity[2], iz);
        smooth(s.left, ll);
        smooth(s.right, rr);
        double re = s.cross.real(), im = s.cross.imag();
        smooth(re, cr);
        smooth(im, ci);
        s.cross = {re, im};
    }
}

void ParametricDecoder::solveBand(int band)
{
    const auto b = static_cast<std::size_t>(band);
    const Statistics& s = statistics[b];
    BandMix& m = bandMix[b];

    const double energy = 0.5 * (s.pressure + s.velocity);
    const double ix = s.intensity[0], iy = s.intensity[1], iz = s.intensity[2];
    const double strength = std::sqrt(ix * ix + iy * iy + iz * iz);
    if (!(energy > 1e-20))
    {
        m = {};
        m.delay[0] = m.delay[1] = baseDelay;
        return;
    }
    const double diffuseness = std::clamp(1.0 - strength / energy, 0.0, 1.0);
    const double direct = 1.0 - diffuseness;
    float ux = 1.0f, uy = 0.0f, uz = 0.0f;
    if (strength > 1e-12 * energy)
    {
        ux = static_cast<float>(ix / strength);
        uy = static_cast<float>(iy / strength);
        uz = static_cast<float>(iz / strength);
    }

    const auto corners = HrtfBandTable::cornersOf(ux, uy, uz);
    double left = 0.0, right = 0.0, itd = 0.0;
    std::complex<double> coherence;
    for (int i = 0; i < 4; ++i)
    {
        const auto node = corners.node[static_cast<std::size_t>(i)];
        const double w = corners.weight[static_cast<std::size_t>(i)];
        const auto& e = table.entry(node, band);
        left += w * e.left;
        right += w * e.right;
        coherence += w * std::complex<double>(e.coherenceRe, e.coherenceIm);
        itd += w * table.timeDifference(node);
    }
    // A single wave is one signal at both ears: its cross-spectrum keeps only its phase.
    const double size = std::abs(coherence);
    coherence = size > 1e-6 ? coherence / size : std::complex<double>(1.0, 0.0);

    // The ears are given the direction's time difference outright as far as the sound is
    // direct; what remains goes into the band's phase. In a diffuse field the direction
    // wanders from frame to frame, and a delay that wanders with it would make overlapping
    // frames cancel in part at high frequencies (a loss of about 1 dB above 5 kHz with the
    // plain direct share, a few tenths with its square).
    const double applied = direct * direct * itd;
    const double omega = 2.0 * pi * bands->centreHz(band);
    const auto& diffuse = table.diffuse(band);
    CovarianceMixer::Hermitian target;
    target.a = energy * (direct * left * left + diffuseness * diffuse.left);
    target.d = energy * (direct * right * right + diffuseness * diffuse.right);
    target.b = energy * (direct * left * right * coherence * std::polar(1.0, omega * (itd - applied)) +
                         diffuseness * diffuse.cross * std::polar(1.0, -omega * applied));
    CovarianceMixer::Hermitian prototypeCovariance;
    prototypeCovariance.a = s.left;
    prototypeCovariance.d = s.right;
    prototypeCovariance.b = s.cross;
    const auto solution = CovarianceMixer::solve(target, prototypeCovariance, s.pressure, settings.mixing);
    for (int e = 0; e < 2; ++e)
    {
        for (int p = 0; p < 2; ++p)
            m.mix[e][p] = std::complex<float>(solution.mix[e][p]);
        m.residual[e] = static_cast<float>(solution.residual[e]);
    }
    const float half = static_cast<float>(0.5 * applied * rate);
    m.delay[0] = baseDelay - half;
    m.delay[1] = baseDelay + half;
}

void ParametricDecoder::synthesise()
{
    for (int b = 0; b < bands->count(); ++b)
    {
        const BandMix& m = bandMix[static_cast<std::size_t>(b)];
        const int first = bands->firstBin(b), end = bands->endBin(b);
        for (int e = 0; e < 2; ++e)
        {
            const int frames = decorrelatorFrames[static_cast<std::size_t>(b)][static_cast<std::size_t>(e)];
            const Spectrum& past = pastPressure[(newestPast + historyFrames - frames) % historyFrames];
            Spectrum& out = ears[e];
            // The ear's delay as a phase turning from bin to bin, kept in double so that it does
            // not drift over the widest band.
            const double delayPhase = -2.0 * pi * m.delay[e] / fftSize;
            std::complex<double> rotor = std::polar(1.0, delayPhase * first);
            const std::complex<double> step = std::polar(1.0, delayPhase);
            const float ar = m.mix[e][0].real(), ai = m.mix[e][0].imag();
            const float cr = m.mix[e][1].real(), ci = m.mix[e][1].imag();
            const float r = m.residual[e];
            for (int k = first; k < end; ++k)
            {
                const float dr = r * past.re[k];
                const float di = r * past.im[k];
                const float vr = ar * prototypes[0].re[k] - ai * prototypes[0].im[k] + cr * prototypes[1].re[k] -
                                 ci * prototypes[1].im[k] + dr;
                const float vi = ar * prototypes[0].im[k] + ai * prototypes[0].re[k] + cr * prototypes[1].im[k] +
                                 ci * prototypes[1].re[k] + di;
                const auto tr = static_cast<float>(rotor.real()), ti = static_cast<float>(rotor.imag());
                out.re[k] = vr * tr - vi * ti;
                out.im[k] = vr * ti + vi * tr;
                rotor = {rotor.real() * step.real() - rotor.imag() * step.imag(),
                         rotor.real() * step.imag() + rotor.imag() * step.real()};
            }
        }
    }
    for (int e = 0; e < 2; ++e)
    {
        fft.inverse(ears[e], earFrame, 1.0f / fftSize);
        for (int i = 0; i < fftSize; ++i)
            overlap[e][i] += earFrame[i];
        std::memcpy(ready[e], overlap[e], hop * sizeof(float));
        std::memmove(overlap[e], overlap[e] + hop, (fftSize - hop) * sizeof(float));
        std::fill(overlap[e] + fftSize - hop, overlap[e] + fftSize, 0.0f);
    }
}
