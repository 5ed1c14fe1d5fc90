#pragma once

#include <array>
#include <vector>

// How much of the sphere each measured direction stands for, so that a fit over the
// directions of an unevenly sampled set (dense on the horizon, sparse above, none below) is
// not pulled towards where the measurements crowd. Each weight is the inverse of the local
// density of directions, estimated with a smooth kernel a little wider than the typical
// spacing of the set: evenly spread directions get equal weights, n copies of one direction
// share one weight between them, and a region without measurements is left out rather than
// handed to its nearest neighbours.
class DirectionWeights
{
  public:
    using Direction = std::array<double, 3>; // unit vector

    // One weight per direction, summing to 1; empty for no directions.
    static std::vector<double> compute(const std::vector<Direction>& directions);

  private:
    static double kernelWidth(const std::vector<Direction>& directions);
};
