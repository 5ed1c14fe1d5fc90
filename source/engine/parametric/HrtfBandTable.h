#pragma once

#include "ParametricBands.h"
#include "SofaHrirSet.h"

#include <array>
#include <complex>
#include <vector>

// A set of head-related responses as the parametric decoder renders through them: for every
// node of a regular grid of directions (every 5 degrees of azimuth and of elevation), the
// interaural time difference and, in each band of ParametricBands, the level of each ear and
// the interaural cross-spectrum with that time difference taken out (as a coherence, at most
// 1 in size); and, per band, the covariance of the two ears in a diffuse field.
//
// The set's measurements give the grid its values where they coincide with nodes; between
// measurements a node takes the inverse-square-distance mean of the three nearest, magnitudes
// and delay-compensated cross-spectra and time differences each for itself, so that the
// interaural time difference slides between its neighbours' instead of comb-filtering
// between two delays. The decoder interpolates bilinearly between the four nodes around a
// direction, which reproduces every measured direction that lies on the grid.
//
// Building allocates and takes a fraction of a second (off the audio thread); reading is
// allocation-free.
class HrtfBandTable
{
  public:
    static constexpr int columns = 72; // azimuth 0, 5, ... 355 degrees
    static constexpr int rows = 37;    // elevation -90, -85, ... 90 degrees
    static constexpr double step = 5.0;
    static constexpr int nodes = rows * columns;

    // One node in one band: ear magnitudes (root mean square over the band's bins) and the
    // mean of left times conjugate right, delay-compensated, over both magnitudes.
    struct Entry
    {
        float left = 0.0f;
        float right = 0.0f;
        float coherenceRe = 0.0f;
        float coherenceIm = 0.0f;
    };
    // The two ears in a diffuse field, per band: mean powers and mean cross-spectrum over all
    // directions, each weighted by the share of the sphere it stands for.
    struct Diffuse
    {
        double left = 0.0;
        double right = 0.0;
        std::complex<double> cross;
    };
    // Where a direction falls between the nodes.
    struct Corners
    {
        std::array<int, 4> node{};
        std::array<float, 4> weight{};
    };

    // From the set's responses with their onset delays, at the set's responseRate; the
    // bands may be for another rate (bands beyond the set's Nyquist frequency repeat the last
    // one it reaches). Measurements whose direction is not a number are left out; a set
    // without any usable one gives an empty table.
    static HrtfBandTable fromSet(const SofaHrirSet& set, const ParametricBands& bands);

    bool isEmpty() const { return bandCount == 0; }
    int bands() const { return bandCount; }

    const Entry& entry(int node, int band) const
    {
        return entries[static_cast<std::size_t>(node) * static_cast<std::size_t>(bandCount) +
                       static_cast<std::size_t>(band)];
    }
    // Right-ear arrival minus left-ear arrival, seconds (positive for a source on the left).
    float timeDifference(int node) const { return itds[static_cast<std::size_t>(node)]; }
    const Diffuse& diffuse(int band) const { return diffuseField[static_cast<std::size_t>(band)]; }
    // When the set's responses arrive, averaged over both ears and every direction (seconds):
    // the decoder delays its ears as much, so that it renders as late as the set would.
    double arrival() const { return meanArrival; }

    // The four nodes around the direction (x front, y left, z up; any length above zero)
    // and their bilinear weights in azimuth and elevation.
    static Corners cornersOf(float x, float y, float z);

    static int nodeIndex(int row, int column) { return row * columns + column; }

  private:
    int bandCount = 0;
    double meanArrival = 0.0;
    std::vector<Entry> entries;   // [node][band]
    std::vector<float> itds;      // [node]
    std::vector<Diffuse> diffuseField; // [band]
};
