#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Head-related impulse responses, source directions and onset delays of one SOFA file
// (or of a copy resampled to another rate). The fields are public: the reader fills them,
// the filter designer and the options panel read them.
class SofaHrirSet
{
  public:
    // Length of each of the two time buffers fetchNearest fills.
    static constexpr int timeBufferLength = 51200;
    // Most samples (M x 2 x N) a set may hold: 128 MiB of floats. Far above any real HRIR
    // set, low enough that a corrupt or hostile file cannot make a plug-in instance take
    // gigabytes.
    static constexpr size_t maxTotalSamples = size_t{1} << 25;

    // Id nc_open gave the file the set was read from; nonzero marks a loaded set.
    int32_t fileId = 0;
    // N, samples per impulse response.
    int32_t irLength = 0;
    // The file's "Data.SamplingRate" (kept as stored, also in a resampled copy, for display).
    uint32_t sampleRate = 0;
    // M, number of measurements.
    int32_t measurementCount = 0;
    // 2M onset delays in samples at responseRate: element 2m left ear, 2m + 1 right ear.
    std::vector<int32_t> delays;
    // M azimuths in degrees; values read below 0 had 360 added once.
    std::vector<float> azimuth;
    // M elevations in degrees.
    std::vector<float> elevation;
    // M distances as stored (metres).
    std::vector<float> distance;
    // M x 2 x N samples, sample n of ear r of measurement m at (2m + r) * N + n.
    std::vector<float> impulseResponses;
    // Rate at which impulseResponses and delays are sampled: sampleRate after reading,
    // the target rate after resampling.
    uint32_t responseRate = 0;

    bool isEmpty() const { return fileId == 0; }

    // Releases the arrays and zeroes every field.
    void clear();

    // Places the responses of the measurement nearest to (az, el, dist) into left and right,
    // each timeBufferLength floats, at that measurement's onset delays (negative ones count
    // as 0). Silence when empty. Expects the arrays to agree with the counts, as the reader
    // and resampleSofaSet leave them. Allocation-free, so it may run on the audio thread.
    void fetchNearest(float* left, float* right, int az, int el, float dist) const;

  private:
    int nearestMeasurement(int az, int el, float dist) const;
    void placeResponse(float* buffer, int measurement, int ear, int delay) const;
    static int clampDelay(int32_t delay);
};
