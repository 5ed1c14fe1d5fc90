/*
 * Describes a head as a function of position that is negative inside and positive outside, built
 * by blending ellipsoids, a tapered capsule and a cut tube. The part functions each return such a
 * value, and the combined distance merges them in a fixed order that matters, because smooth
 * blends are not interchangeable. The gradient, the projection and the ray search work purely by
 * sampling that combined value, so a change to any part reaches them without further edits. There
 * is no stored state.
 */
#include "HeadShape.h"

#include <algorithm>

namespace
{
// An estimate that is exact for a sphere: with radii 2 and a point 3 from the centre, k0 = 1.5 and
// k1 = 0.75, giving 1.5 * 0.5 / 0.75 = 1. At the centre k1 is zero, so the smallest radius is
// returned as the depth instead.
double ellipsoid(Vec3 p, Vec3 centre, Vec3 radii)
{
    const Vec3 q = p - centre;
    const double k0 = (q / radii).length();
    const double k1 = (q / radii.scaled(radii)).length();
    return k1 > 0.0 ? k0 * (k0 - 1.0) / k1 : -std::min({radii.x, radii.y, radii.z});
}

// The radius changes linearly from a to b, following the nearest point on the segment. The ends
// must differ, since the squared length is a divisor.
double capsule(Vec3 p, Vec3 a, Vec3 b, double radiusA, double radiusB)
{
    const Vec3 ab = b - a;
    const double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
    return (p - (a + ab * t)).length() - (radiusA + (radiusB - radiusA) * t);
}

// Where the inputs differ by k or more this is the plain minimum. Where they are equal it lies k /
// 4 lower, which fills the crease: two zeros with k = 0.08 give -0.02. k must be above zero.
double smoothUnion(double a, double b, double k)
{
    const double h = std::max(k - std::abs(a - b), 0.0) / k;
    return std::min(a, b) - h * h * k * 0.25;
}

// Negating a field swaps inside and outside, so joining the cut to the outside of the solid and
// negating again removes it with a rounded edge.
double smoothSubtract(double from, double cut, double k)
{
    return -smoothUnion(-from, cut, k);
}

// Mirror images share one description: features of one side are written for x >= 0.
Vec3 folded(Vec3 p)
{
    return {std::abs(p.x), p.y, p.z};
}
} // namespace

double HeadShape::head(Vec3 p) const
{
    const double skull = ellipsoid(p, {0.0, 0.125, 0.0}, {0.232, 0.282, 0.3});
    const double faceMass = ellipsoid(p, {0.0, -0.03, -0.06}, {0.19, 0.22, 0.21});
    const double jaw = ellipsoid(p, {0.0, -0.14, -0.085}, {0.155, 0.12, 0.165});
    return smoothUnion(smoothUnion(skull, faceMass, 0.08), jaw, 0.06);
}

double HeadShape::face(Vec3 p) const
{
    const Vec3 side = folded(p);
    double d = smoothUnion(ellipsoid(p, {0.0, -0.215, -0.19}, {0.066, 0.052, 0.06}),        // chin
                           ellipsoid(side, {0.112, 0.0, -0.19}, {0.07, 0.06, 0.07}), 0.04); // cheekbone
    d = smoothUnion(d, ellipsoid(p, {0.0, 0.1, -0.232}, {0.165, 0.045, 0.05}), 0.04);       // brow
    d = smoothUnion(d, capsule(p, {0.0, 0.06, -0.268}, {0.0, -0.05, -0.306}, 0.016, 0.024), 0.03); // nose
    d = smoothUnion(d, ellipsoid(p, {0.0, -0.07, -0.282}, {0.044, 0.024, 0.03}), 0.02);            // nostrils
    d = smoothUnion(d, ellipsoid(p, {0.0, -0.118, -0.262}, {0.056, 0.017, 0.024}), 0.02); // upper lip
    d = smoothUnion(d, ellipsoid(p, {0.0, -0.152, -0.255}, {0.05, 0.018, 0.024}), 0.02);  // lower lip
    return d;
}

double HeadShape::ears(Vec3 p) const
{
    const Vec3 side = folded(p);
    // Tilted back by about 15 degrees, as ears are.
    const double c = 0.966;
    const double s = 0.259;
    // Turns the sample point about the centre of the shell instead of turning the ear, so the
    // ellipsoids can stay aligned with the axes.
    const Vec3 local{side.x, 0.03 + (side.y - 0.03) * c - (side.z - 0.04) * s,
                     0.04 + (side.y - 0.03) * s + (side.z - 0.04) * c};
    const double shell = ellipsoid(local, {0.234, 0.03, 0.04}, {0.03, 0.076, 0.046});
    const double hollow = ellipsoid(local, {0.262, 0.035, 0.035}, {0.014, 0.05, 0.028});
    return smoothSubtract(shell, hollow, 0.01);
}

double HeadShape::neck(Vec3 p) const
{
    const double rx = 0.118;
    const double rz = 0.13;
    const double dx = p.x / rx;
    const double dz = (p.z - 0.05) / rz;
    const double tube = (std::sqrt(dx * dx + dz * dz) - 1.0) * std::min(rx, rz);
    const double aboveCut = -(p.y + 0.34);
    // The negated union is a smooth intersection of the tube with the space above y = -0.34. The
    // plain maximum ends the neck at y = 0.05, where its sharp upper edge is buried in the skull.
    const double belowHead = p.y - 0.05;
    // The cut is rounded off so that the rim carries no crease for the mesh to snag on.
    return std::max(-smoothUnion(-tube, -aboveCut, 0.05), belowHead);
}

double HeadShape::distance(Vec3 p) const
{
    const Vec3 side = folded(p);
    double d = smoothUnion(head(p), face(p), 0.035);
    // The socket has to be carved before the eyeball is added, or the cut would take part of the
    // eyeball away.
    d = smoothSubtract(d, ellipsoid(side, {0.075, 0.052, -0.292}, {0.042, 0.032, 0.04}), 0.025); // eye socket
    d = smoothUnion(d, ellipsoid(side, {0.075, 0.05, -0.248}, {0.03, 0.02, 0.02}), 0.012);       // eyeball
    d = smoothUnion(d, ears(p), 0.02);
    return smoothUnion(d, neck(p), 0.07);
}

Vec3 HeadShape::gradient(Vec3 p) const
{
    constexpr double e = 1e-5;
    return Vec3{distance(p + Vec3{e, 0, 0}) - distance(p - Vec3{e, 0, 0}),
                distance(p + Vec3{0, e, 0}) - distance(p - Vec3{0, e, 0}),
                distance(p + Vec3{0, 0, e}) - distance(p - Vec3{0, 0, e})} *
           (0.5 / e);
}

// Takes up to six Newton steps. Dividing by the squared gradient length corrects for blended
// fields whose slope is not 1: with slope 2 and distance 0.02 the step is 2 * 0.02 / 4 = 0.01.
// Where the field is flat there is no direction to follow, and the point stays where it is.
Vec3 HeadShape::projectToSurface(Vec3 p) const
{
    for (int i = 0; i < 6; ++i)
    {
        const Vec3 g = gradient(p);
        const double g2 = g.dot(g);
        if (g2 < 1e-12)
            break;
        p = p - g * (distance(p) / g2);
    }
    return p;
}

// Walks inwards from 0.9, so the first crossing met is the outermost one, then halves the last
// step forty times. The direction should have unit length for these figures to be distances. The
// centre lies inside the skull, so the walk finds an inside point to bracket the surface with, and
// the inner end of the bracket is returned.
Vec3 HeadShape::outermostAlong(Vec3 direction) const
{
    constexpr double step = 0.002;
    double t = 0.9;
    while (t > 0.0 && distance(centre + direction * t) > 0.0)
        t -= step;
    double inside = t;
    double outside = t + step;
    for (int i = 0; i < 40; ++i)
    {
        const double mid = 0.5 * (inside + outside);
        (distance(centre + direction * mid) > 0.0 ? outside : inside) = mid;
    }
    return centre + direction * inside;
}
