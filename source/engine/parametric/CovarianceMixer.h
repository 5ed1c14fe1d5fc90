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
// prototypes for two outputs the whole solution stays a 2 x 2 matrix. Cp is regularised by
// adding a share of its mean power to its diagonal, which bounds the gain any weak component
// of the prototypes can get.
//
// What the mixing cannot give (the prototypes are more alike than the target asks for, or a
// gain would exceed its bound) comes from decorrelated signals: the outputs of T are first
// scaled to the target energies, and where their coherence exceeds the target's they keep only
// the share of the energy that brings it down to the target's, the rest going to two mutually
// incoherent decorrelated signals (one an ear). A target as coherent as the prototypes allow
// (a single plane wave) therefore takes no decorrelated sound at all.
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
    // Share of the prototypes' mean power added to their covariance's diagonal.
    double regularisation = 0.05;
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
