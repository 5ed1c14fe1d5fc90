#pragma once

#include <complex>
#include <vector>

// Sound pressure on the surface of a rigid sphere struck by a plane wave, from the classic
// series solution in spherical Hankel functions and Legendre polynomials. The response at
// a surface point whose normal makes angle theta with the direction of the source is
//     H = sum over m of b_m * P_m(cos theta),
// relative to the free-field pressure at the centre, in the e^{+j omega t} convention and
// timed from the moment the wavefront first touches the sphere, so that it is causal.
class RigidSphere
{
  public:
    RigidSphere(double radius, double speedOfSound);

    double radius() const { return sphereRadius; }
    double speedOfSound() const { return soundSpeed; }

    // Highest order m worth summing at this frequency.
    int orderFor(double frequency) const;

    // The coefficients b_0 .. b_orderFor(frequency); at 0 Hz just b_0 = 1.
    std::vector<std::complex<double>> modalCoefficients(double frequency) const;

    // Sum of b_m P_m(cosAngle), for spot checks of single directions.
    std::complex<double> response(double frequency, double cosAngle) const;

    // Mean of |H|^2 over all directions of incidence (the diffuse-field power).
    double diffuseFieldPower(double frequency) const;

  private:
    double ka(double frequency) const;

    double sphereRadius;
    double soundSpeed;
};
