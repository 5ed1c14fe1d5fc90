#pragma once

#include "Crossfade.h"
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
    // The model must have been built on corners(). The crossover runs from the exact decode
    // at its low end to max-rE at its high end.
    CubeDecoder(const HeadModel& model, const Crossfade& crossover);

    EarSpectra design(double sampleRate, int fftSize) const;

    // Azimuths 45, 135, 225, 315 degrees at elevations of +-35.26 degrees.
    static std::vector<Vec3> corners();

  private:
    const HeadModel& head;
    Crossfade bands;
};
