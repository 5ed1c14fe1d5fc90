#pragma once

#include <string>
#include <vector>

// Writes the fifteen tables as the C++ definition of BuiltInFilterBank::tables.
class TableWriter
{
  public:
    static constexpr int numTypes = 3;
    static constexpr int numBands = 5;

    // tables[type * numBands + band - 1] holds 4096 values in [ear][channel][tap] order.
    // Returns false when the file cannot be written.
    static bool write(const std::string& path, const std::vector<std::vector<float>>& tables,
                      const std::vector<int>& sampleRates);

    // Nine significant digits, which read back as exactly this float, as a C++ float literal.
    static std::string literal(float value);
};
