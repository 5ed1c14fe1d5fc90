/*
 * Turns a measured set into finished filter spectra: prepare resamples it if its rate differs and
 * picks a designer, then transform runs that designer and writes its eight filters through a
 * FilterSetWriter. After that, copyInto needs only the stored spectra and the partition count.
 */
#include "SofaFilters.h"

#include "FilterSetWriter.h"
#include "SofaFilterDesigner.h"
#include "SofaMagLsDesigner.h"
#include "SofaSetResampler.h"

#include <algorithm>
#include <new>

std::unique_ptr<SofaFilters> SofaFilters::prepare(std::shared_ptr<const SofaHrirSet> asRead, int sampleRate,
                                                  Decode decode)
{
    if (asRead == nullptr || asRead->isEmpty() || sampleRate <= 0)
        return nullptr;
    try
    {
        // The responses are used at the session's rate: a set measured at another rate
        // would otherwise play every cue at the wrong frequency and length.
        const SofaHrirSet* source = asRead.get();
        // Declared outside the branch below because source may point at it until the design is
        // done.
        SofaHrirSet resampled;
        if (asRead->responseRate != static_cast<uint32_t>(sampleRate))
        {
            if (resampleSofaSet(*asRead, static_cast<uint32_t>(sampleRate), resampled) != 0)
                return nullptr;
            source = &resampled;
        }

        std::unique_ptr<SofaFilters> result(new SofaFilters());
        // The move hands over ownership only: source may still point at this set, which original
        // now keeps alive.
        result->original = std::move(asRead);
        result->rate = sampleRate;
        result->decodeUsed = decode;
        result->spectra = std::make_unique<FilterSet>();
        // A set of four measurements, or one above the limit, takes the other branch even when
        // allDirections was asked for. decodeUsed still records the request, so preparedFor makes
        // this choice afresh.
        if (decode == Decode::allDirections && source->measurementCount != 4 &&
            source->measurementCount <= SofaMagLsDesigner::maxMeasurements)
        {
            auto designer = std::make_unique<SofaMagLsDesigner>();
            result->transform(*designer, *source);
        }
        else
        {
            auto designer = std::make_unique<SofaFilterDesigner>();
            result->transform(*designer, *source);
        }
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

template <typename Designer>
void SofaFilters::transform(Designer& designer, const SofaHrirSet& set)
{
    static_assert(SofaFilterDesigner::partitionLength == FilterSet::partitionSize);
    // Kept as a member because copyInto later copies exactly this many partitions.
    partitions = designer.design(set);
    auto writer = std::make_unique<FilterSetWriter>();
    for (int ear = 0; ear < FilterSet::numEars; ++ear)
        for (int channel = 0; channel < FilterSet::numChannels; ++channel)
            writer->store(*spectra, ear, channel, designer.filter(ear, channel), partitions);
}

std::unique_ptr<SofaFilters> SofaFilters::preparedFor(int otherSampleRate) const
{
    return prepare(original, otherSampleRate, decodeUsed);
}

void SofaFilters::copyInto(FilterSet& target) const
{
    spectra->copyInto(target, partitions);
}
