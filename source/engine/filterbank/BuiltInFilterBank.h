#pragma once

// The compiled-in first-order decoding filters: fifteen tables, one per sample-rate band
// and filter type, each 2 ears x 4 channels (W, X, Y, Z) x 512 taps, laid out
// [ear][channel][tap] as element (ear * 4 + channel) * 512 + tap.
class BuiltInFilterBank
{
public:
    static constexpr int numEars = 2;
    static constexpr int numChannels = 4;
    static constexpr int numTaps = 512;
    static constexpr int tableSize = numEars * numChannels * numTaps;
    static constexpr int numBands = 5;
    static constexpr int numTypes = 3;

    // Band 1 to 5 for an integer sample rate in hertz.
    static int bandForSampleRate(int sampleRate);

    // The table made for the band of sampleRate and for filterType, or nullptr when
    // filterType is not 0, 1 or 2.
    static const float* table(int sampleRate, int filterType);

    // The table every engine starts with: type 0 of the lowest band.
    static const float* initialTable();

private:
    // Indexed [type][band - 1]; defined in the generated BuiltInFilterBankTables.cpp.
    static const float tables[numTypes][numBands][tableSize];
};
