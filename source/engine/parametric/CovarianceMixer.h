#pragma once

#include <complex>

// The mixing that gives two output channels a target covariance from two prototype signals,
// after Vilkamo, Bäckström and Kuntz, "Optimized covariance domain framework for
// time-frequency processing of spatial audio" (J. Audio Eng. Soc. 61(6), 2013).
//
// With target covariance Cy = Ky Ky^H (Ky its Cholesky factor), prototype covariance Cp
// and the prototypes' own gains G (each scaled to its ear's target energy), the mixing T that
// reaches Cy and keeps each output as close as possible to its scaled prototype is
//     T = Ky (Ky^H G Cp G Ky)^(-1/2) Ky^H G,
// the paper's solution M = Ky P Kx^-1 with its unitary P written as a polar factor; with two
// prototypes for two outputs the whole solution stays a 2 x 2 matrix. As in the paper, Cp is
// regularised by raising its smaller eigenvalue to a share of the larger, which bounds the
// gain any weak component of the prototypes can get; prototypes less alike than that are
// used as they are.
//
// What the mixing cannot give (the prototypes are more alike than the target asks for, or a
// gain would exceed its bound) comes from decorrelated signals: the outputs of T are first
// scaled to the target energies, and where their coherence exceeds the target's they keep only
// the share of the energy that brings it down to the target's, the rest going to two mutually
// incoherent decorrelated signals (one an ear); the phase between the ears is turned to the
// target's. A target as coherent as the prototypes allow (a single plane wave) therefore takes
// no decorrelated sound at all. (The paper gives the residual its full covariance through a
// second mixing of the decorrelated signals; with incoherent residuals and the turn the
// delivered covariance is the same wherever the mixed part is at least as coherent as the
// target.)
//
// Plain arithmetic on a few numbers: no allocation, safe on the audio thread.
namespace CovarianceMixer
{
using Complex = std::complex<double>;

// [[a, b], [conj(b), d]]
struct Hermitian
{
    double a = 0.0;
    double d = 0.0;
    Complex b;
};

struct Settings
{
    // Least ratio of the prototype covariance's smaller eigenvalue to its larger.
    double regularisation = 0.04;
    // Largest gain the energy correction may give an output of T.
    double maxGain = 4.0;
};

struct Solution
{
    // output e = sum over p of mix[e][p] * prototype p + residual[e] * decorrelated signal e
    Complex mix[2][2]{};
    double residual[2]{};
};

// decorrelatedPower: the power of each decorrelated signal.
Solution solve(const Hermitian& target, const Hermitian& prototypes, double decorrelatedPower,
               const Settings& settings = {});

// A T^H for 2 x 2 T: what a mixing gives from signals of covariance A.
Hermitian transform(const Complex (&t)[2][2], const Hermitian& a);
} // namespace CovarianceMixer
