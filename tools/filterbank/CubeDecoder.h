#pragma once

#include "EarSpectra.h"
#include "HeadModel.h"

#include <vector>

// Eight virtual loudspeakers on the corners of a cube, each heard through the head model.
// Below the crossover the loudspeaker feeds reproduce pressure and velocity of the plane
// wave exactly (which keeps the low-frequency interaural time difference right); above it
// they use max-rE weights, scaled to the same diffuse-field energy, which narrow the
// virtual source at the cost of the exact velocity.
class CubeDecoder
{
public:
    struct Settings
    {
        double crossoverLow = 500.0;   // hertz, end of the exact decode
        double crossoverHigh = 1000.0; // hertz, start of the max-rE decode
    };

    // The model must have been built on corners().
    CubeDecoder(const HeadModel& model, const Settings& settings);

    EarSpectra design(double sampleRate, int fftSize) const;

    // Azimuths 45, 135, 225, 315 degrees at elevations of +-35.26 degrees.
    static std::vector<Vec3> corners();

private:
    // 0 below the crossover, 1 above it, a raised cosine on a log scale between.
    double highBandShare(double frequency) const;

    const HeadModel& head;
    Settings config;
};
