/*
 * Turns a sample rate into one of five bands by upper limits and picks the table by band and type.
 */
#include "BuiltInFilterBank.h"

int BuiltInFilterBank::bandForSampleRate(int sampleRate)
{
    if (sampleRate < 46000)
        return 1;
    if (sampleRate < 68000)
        return 2;
    if (sampleRate < 92000)
        return 3;
    if (sampleRate < 144000)
        return 4;
    return 5;
}

const float* BuiltInFilterBank::table(int sampleRate, int filterType)
{
    if (filterType < 0 || filterType >= numTypes)
        return nullptr;
    // Bands count from 1, the array from 0: 48000 Hz is band 2, index 1.
    return tables[filterType][bandForSampleRate(sampleRate) - 1];
}

const float* BuiltInFilterBank::initialTable()
{
    return tables[0][0];
}
