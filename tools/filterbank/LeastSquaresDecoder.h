#pragma once

#include "EarSpectra.h"
#include "FirstOrderFit.h"
#include "HeadModel.h"

#include <vector>

// The head model's decode fitted over a dense, even set of directions (FirstOrderFit): the
// complex fit below about 1.5 kHz, the magnitude fit above, whose iteration starts from the
// responses aligned to the moment the wavefront passes the centre of the head.
class LeastSquaresDecoder
{
  public:
    LeastSquaresDecoder(const HeadModel& model, const FirstOrderFit::Settings& settings);

    EarSpectra design(double sampleRate, int fftSize) const;

  private:
    static std::vector<FirstOrderFit::Encoding> encode(const std::vector<Vec3>& directions);

    const HeadModel& head;
    FirstOrderFit fitter;
    std::vector<double> arrivalDelays;
    double centreDelay = 0.0;
};
