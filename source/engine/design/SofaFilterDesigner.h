#pragma once

#include "SofaHrirSet.h"

#include <vector>

// Turns a SOFA set into the eight first-order decoding filters (ear x W, X, Y, Z) in the
// time domain, plus the number of 512-tap partitions the convolution should use.
//
// A set of exactly four measurements carries the B-format filters themselves, labelled by
// azimuth: 0 is W, 90 X, 180 Y, 270 Z. Any other set is decoded onto five virtual
// directions (front, back, left, right and straight up):
//   W = 0.5 (h(0,0) + h(180,0) + h(90,0) + h(270,0)),  Z = 2 h(0,90) - W,
//   X = h(0,0) - h(180,0),  Y = h(90,0) - h(270,0),
// with h(az, el) the pair SofaHrirSet::fetchNearest places for that direction at distance 1.
//
// All memory is taken at construction, so design() may run on any thread, the audio thread
// included; it is meant for set loads and sample-rate changes.
class SofaFilterDesigner
{
  public:
    static constexpr int numEars = 2;
    static constexpr int numChannels = 4;
    static constexpr int partitionLength = 512;
    static constexpr int maxPartitions = 100;
    static constexpr int filterLength = SofaHrirSet::timeBufferLength;

    SofaFilterDesigner();

    // Rebuilds every filter from set and returns partitionCount(). An empty set gives
    // silent filters.
    int design(const SofaHrirSet& set);

    // filterLength samples of the filter for ear (0 left, 1 right) and channel (0 W, 1 X,
    // 2 Y, 3 Z); only the first partitionCount() * partitionLength reach the convolution.
    const float* filter(int ear, int channel) const;

    int partitionCount() const { return partitions; }

    // ceil(min(N, 51200) / 512) in single precision, at most 100; at least 1, because the
    // convolution cannot run without a partition (an empty set has N = 0).
    static int partitionCountFor(int irLength);

  private:
    void designDirect(const SofaHrirSet& set);
    void designDecode(const SofaHrirSet& set);
    void storeDifference(const SofaHrirSet& set, int azimuth, int opposite, int channel);
    void fetch(const SofaHrirSet& set, int az, int el);
    void clearAccumulators();
    void accumulateFetched(float factor);
    void scaleAccumulators(double factor);
    void storeAccumulators(int channel);
    void storeFetched(int channel);
    float* filterData(int ear, int channel);

    std::vector<float> filters;      // [ear][channel][filterLength]
    std::vector<float> fetched;      // [ear][filterLength], what the last fetch placed
    std::vector<float> accumulators; // [ear][filterLength]
    int partitions = 1;
};
