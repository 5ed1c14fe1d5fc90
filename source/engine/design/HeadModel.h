#pragma once

#include "Geometry.h"
#include "RigidSphere.h"

#include <complex>
#include <vector>

// The left ear of our head model: a rigid sphere with the ear a little behind and below the
// interaural axis, plus two simple cues the sphere lacks: the reflection off the shoulders
// for sources above the horizon and the shadow of the pinna for sources behind it. The
// model is mirror-symmetric, so the right ear at azimuth a is the left ear at -a.
class HeadModel
{
  public:
    struct Parameters
    {
        double headRadius = 0.0875;       // metres
        double speedOfSound = 343.0;      // metres per second
        double earAzimuth = 100.0;        // degrees; 90 would be on the interaural axis
        double earElevation = -8.0;       // degrees
        double shoulderDrop = 0.16;       // metres from the ear down to the shoulder plane
        double shoulderReflection = 0.35; // amplitude of that reflection at its strongest
        double shoulderCorner = 700.0;    // hertz; shoulders too small to reflect below this
        double pinnaShadow = 0.7;         // high-frequency loss for a source straight behind
        double pinnaCorner = 3500.0;      // hertz
    };

    // Prepares the evaluation for a fixed set of source directions, up to maxFrequency.
    HeadModel(const Parameters& parameters, const std::vector<Vec3>& directions, double maxFrequency);

    // The left-ear response for every direction at this frequency, timed from the first
    // contact of the wavefront with the head.
    std::vector<std::complex<double>> leftEar(double frequency) const;

    // When the wavefront from this direction reaches the ear, after its first contact with
    // the head: straight on the lit side, along the surface (creeping) in the shadow.
    double arrivalDelay(const Vec3& direction) const;

    const std::vector<Vec3>& directions() const { return sources; }
    const RigidSphere& sphere() const { return head; }
    const Vec3& earDirection() const { return ear; }

  private:
    // What a source direction contributes, independent of frequency.
    struct Source
    {
        std::vector<double> directLegendre;
        std::vector<double> reflectedLegendre;
        double shoulderWeight = 0.0;
        double shoulderDelay = 0.0;
        double rearWeight = 0.0;
    };

    Source prepare(const Vec3& u, int maxOrder) const;
    std::complex<double> evaluate(const Source& source, const std::vector<std::complex<double>>& b,
                                  double frequency) const;
    static double highPass(double frequency, double corner);
    static std::complex<double> sum(const std::vector<std::complex<double>>& b, const std::vector<double>& p);

    Parameters params;
    RigidSphere head;
    Vec3 ear;
    std::vector<Vec3> sources;
    std::vector<Source> prepared;
};
