#include "RealFft.h"

#include <new>

RealFft::RealFft()
    : fftForward(kiss_fftr_alloc(Spectrum::fftSize, 0, nullptr, nullptr)),
      fftInverse(kiss_fftr_alloc(Spectrum::fftSize, 1, nullptr, nullptr))
{
    if (fftForward == nullptr || fftInverse == nullptr)
    {
        kiss_fftr_free(fftForward);
        kiss_fftr_free(fftInverse);
        throw std::bad_alloc();
    }
}

RealFft::~RealFft()
{
    kiss_fftr_free(fftForward);
    kiss_fftr_free(fftInverse);
}

void RealFft::forward(const float* frame, Spectrum& spectrum)
{
    kiss_fftr(fftForward, frame, interleaved);
    for (int i = 0; i < Spectrum::numBins; ++i)
    {
        spectrum.re[i] = interleaved[i].r;
        spectrum.im[i] = interleaved[i].i;
    }
}

void RealFft::inverse(const Spectrum& spectrum, float* frame)
{
    for (int i = 0; i < Spectrum::numBins; ++i)
    {
        interleaved[i].r = spectrum.re[i];
        interleaved[i].i = spectrum.im[i];
    }
    kiss_fftri(fftInverse, interleaved, frame);
}
