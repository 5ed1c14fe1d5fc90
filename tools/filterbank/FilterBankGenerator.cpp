#include "FilterBankGenerator.h"

#include "CubeDecoder.h"
#include "HeadModel.h"
#include "LeastSquaresDecoder.h"
#include "ProjectionDecoder.h"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace
{
constexpr int fftSize = 2048;
constexpr int numDirections = 1024;
} // namespace

const std::vector<int>& FilterBankGenerator::sampleRates()
{
    static const std::vector<int> rates{44100, 48000, 88200, 96000, 192000};
    return rates;
}

FilterBankGenerator::FilterBankGenerator()
{
    const HeadModel::Parameters head;
    const double highestFrequency = sampleRates().back() / 2.0;
    const HeadModel denseModel(head, Vec3::spiral(numDirections), highestFrequency);
    const HeadModel cubeModel(head, CubeDecoder::corners(), highestFrequency);

    const LeastSquaresDecoder leastSquares(denseModel, {});
    const CubeDecoder cube(cubeModel, {500.0, 1000.0});
    const ProjectionDecoder projection(denseModel.sphere(), denseModel.earDirection(), {700.0, 2000.0});

    for (int type = 0; type < numTypes; ++type)
        for (const int rate : sampleRates())
        {
            const FilterShaper shaper(rate, fftSize, {});
            const EarSpectra left = type == 0   ? leastSquares.design(rate, fftSize)
                                    : type == 1 ? cube.design(rate, fftSize)
                                                : projection.design(rate, fftSize);
            designs.push_back(shaper.shape(left));
            bank.push_back(mirrored(designs.back()));
        }
}

std::vector<float> FilterBankGenerator::mirrored(const FilterShaper::Filters& left)
{
    constexpr std::size_t taps = FilterShaper::numTaps;
    std::vector<float> table(2 * 4 * taps);
    for (std::size_t c = 0; c < 4; ++c)
        for (std::size_t n = 0; n < taps; ++n)
        {
            const float value = left.taps[c][n];
            table[c * taps + n] = value;
            // Y points to the left: mirroring the head left to right negates it.
            table[(4 + c) * taps + n] = c == 2 ? -value : value;
        }
    return table;
}

void FilterBankGenerator::printSummary(std::ostream& out) const
{
    char line[320];
    const std::size_t numBands = sampleRates().size();
    for (std::size_t i = 0; i < designs.size(); ++i)
    {
        const auto& f = designs[i];
        std::size_t peak = 0;
        for (std::size_t n = 0; n < f.taps[0].size(); ++n)
            if (std::abs(f.taps[0][n]) > std::abs(f.taps[0][peak]))
                peak = n;
        double energy[4] = {};
        for (std::size_t c = 0; c < 4; ++c)
            for (const float v : f.taps[c])
                energy[c] += static_cast<double>(v) * v;
        std::snprintf(line, sizeof line,
                      "type %zu band %zu: gain %.4f, left W peak tap %zu (%.4f), left energies W %.3f X %.3f "
                      "Y %.3f Z %.3f, energy cut ahead %.1e faded %.1e beyond %.1e\n",
                      i / numBands, i % numBands + 1, f.gain, peak, static_cast<double>(f.taps[0][peak]),
                      energy[0], energy[1], energy[2], energy[3], f.energyAhead, f.energyFaded,
                      f.energyBeyond);
        out << line;
    }
}
