#include "SofaReader.h"
#include "SofaFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

using sofa_fixture::DelayLayout;
using sofa_fixture::SofaFixture;

namespace
{
class SofaReaderTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(dir.valid()); }

    std::string writeFile(const SofaFixture& f, const std::string& name = "set.sofa")
    {
        const std::string path = dir.file(name);
        EXPECT_EQ(NC_NOERR, sofa_fixture::write(path, f)) << name;
        return path;
    }

    static void expectEmpty(const SofaHrirSet& s)
    {
        EXPECT_TRUE(s.isEmpty());
        EXPECT_EQ(0, s.irLength);
        EXPECT_EQ(0u, s.sampleRate);
        EXPECT_EQ(0, s.measurementCount);
        EXPECT_EQ(0u, s.responseRate);
        EXPECT_TRUE(s.delays.empty());
        EXPECT_TRUE(s.azimuth.empty());
        EXPECT_TRUE(s.elevation.empty());
        EXPECT_TRUE(s.distance.empty());
        EXPECT_TRUE(s.impulseResponses.empty());
    }

    sofa_fixture::TempDir dir;
    SofaHrirSet set;
    SofaReadStatus status;
};

TEST_F(SofaReaderTest, ReadsEveryFieldInItsLayoutFromHdf5AndClassicFiles)
{
    for (const int format : {NC_NETCDF4, NC_NETCDF4 | NC_CLASSIC_MODEL, 0, NC_64BIT_OFFSET, NC_64BIT_DATA})
    {
        SCOPED_TRACE(format);
        SofaFixture f = SofaFixture::numbered(3, 5);
        f.format = format;
        f.sampleRate = 44100.0;
        ASSERT_EQ(0, readSofaFile(set, writeFile(f).c_str(), &status)) << status.message();
        EXPECT_EQ(SofaReadError::none, status.error);
        EXPECT_NE(0, set.fileId);
        EXPECT_EQ(5, set.irLength);
        EXPECT_EQ(3, set.measurementCount);
        EXPECT_EQ(44100u, set.sampleRate);
        EXPECT_EQ(44100u, set.responseRate);
        ASSERT_EQ(f.ir.size(), set.impulseResponses.size());
        // netCDF's (M, R, N) order is the set's (2m + r) * N + n
        for (size_t i = 0; i < f.ir.size(); ++i)
            EXPECT_EQ(static_cast<float>(f.ir[i]), set.impulseResponses[i]) << i;
        EXPECT_EQ((std::vector<float>{0.0f, 10.0f, 20.0f}), set.azimuth);
        EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 0.0f}), set.elevation);
        EXPECT_EQ((std::vector<float>{1.2f, 1.2f, 1.2f}), set.distance);
        EXPECT_EQ((std::vector<int32_t>(6, 0)), set.delays);
    }
}

TEST_F(SofaReaderTest, DelaysPerFilePerMeasurementOrAbsent)
{
    struct Case
    {
        const char* name;
        DelayLayout layout;
        std::vector<int> stored;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"(I, R)", DelayLayout::perFile, {3, 5}, {3, 5, 3, 5, 3, 5}},
        {"(M, R)", DelayLayout::perMeasurement, {1, 2, 30, 40, -5, 6}, {1, 2, 30, 40, -5, 6}},
        {"absent", DelayLayout::none, {}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaFixture f = SofaFixture::numbered(3, 4);
        f.delayLayout = c.layout;
        f.delays = c.stored;
        ASSERT_EQ(0, readSofaFile(set, writeFile(f).c_str(), &status)) << status.message();
        EXPECT_EQ(c.expected, set.delays);
    }
}

TEST_F(SofaReaderTest, LargeSetWithZeroDelayPairLoads)
{
    SofaFixture f = SofaFixture::numbered(1550, 256);
    f.delayLayout = DelayLayout::perFile;
    f.delays = {0, 0};
    ASSERT_EQ(0, readSofaFile(set, writeFile(f).c_str(), &status)) << status.message();
    EXPECT_EQ(1550, set.measurementCount);
    EXPECT_EQ(256, set.irLength);
    EXPECT_EQ(std::vector<int32_t>(3100, 0), set.delays);
    EXPECT_EQ(static_cast<float>(f.ir.back()), set.impulseResponses.back());
}

TEST_F(SofaReaderTest, ConventionChecks)
{
    struct Case
    {
        const char* name;
        std::string conventions;
        std::string sofaConventions;
        bool writeSofaConventions;
        SofaReadError expected;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"plain", "SOFA", "SimpleFreeFieldHRIR", true, SofaReadError::none},
        {"trailing NUL", "SOFA", "SimpleFreeFieldHRIR\0"s, true, SofaReadError::none},
        {"leading part of the name", "SOFA", "SimpleFree", true, SofaReadError::none},
        {"Conventions with more after SOFA", "SOFA 2.1", "SimpleFreeFieldHRIR", true, SofaReadError::none},
        {"GeneralFIR", "SOFA", "GeneralFIR", true, SofaReadError::wrongConvention},
        {"longer name", "SOFA", "SimpleFreeFieldHRIRs", true, SofaReadError::wrongConvention},
        {"no SOFAConventions", "SOFA", "", false, SofaReadError::wrongConvention},
        {"Conventions not SOFA", "CF-1.8", "SimpleFreeFieldHRIR", true, SofaReadError::notSofa},
        {"Conventions too short", "SOF", "SimpleFreeFieldHRIR", true, SofaReadError::notSofa},
        {"Conventions above 500 characters", "SOFA" + std::string(497, 'x'), "SimpleFreeFieldHRIR", true,
         SofaReadError::notSofa},
        {"SOFAConventions above 500 characters", "SOFA", "SimpleFreeFieldHRIR" + std::string(482, '\0'), true,
         SofaReadError::wrongConvention},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaFixture f = SofaFixture::numbered(2, 4);
        f.conventions = c.conventions;
        f.sofaConventions = c.sofaConventions;
        f.writeSofaConventions = c.writeSofaConventions;
        const int result = readSofaFile(set, writeFile(f).c_str(), &status);
        EXPECT_EQ(c.expected == SofaReadError::none ? 0 : -1, result);
        EXPECT_EQ(c.expected, status.error)
            << "expected " << SofaReadStatus::describe(c.expected) << ", got " << status.message();
        EXPECT_EQ(c.expected == SofaReadError::none, !set.isEmpty());
    }
}

TEST_F(SofaReaderTest, PeakAboveOneIsNormalisedAndBelowOneKeptAsStored)
{
    for (const double peak : {2.5, -2.5, 0.8})
    {
        SCOPED_TRACE(peak);
        SofaFixture f = SofaFixture::numbered(2, 6);
        f.ir[7] = peak;
        ASSERT_EQ(0, readSofaFile(set, writeFile(f).c_str(), &status)) << status.message();
        const float divisor = std::fabs(peak) > 1.0 ? static_cast<float>(std::fabs(peak)) : 1.0f;
        for (size_t i = 0; i < f.ir.size(); ++i)
            EXPECT_EQ(static_cast<float>(f.ir[i]) / divisor, set.impulseResponses[i]) << i;
        EXPECT_EQ(std::fabs(peak) > 1.0 ? 1.0f : 0.8f, std::fabs(set.impulseResponses[7]));
    }
}

TEST_F(SofaReaderTest, NegativeAzimuthsAreRaisedByOneTurnOnce)
{
    SofaFixture f = SofaFixture::numbered(5, 2);
    const double stored[] = {-90.0, 450.0, -400.0, 0.0, -0.5};
    for (size_t m = 0; m < 5; ++m)
        f.positions[3 * m] = stored[m];
    ASSERT_EQ(0, readSofaFile(set, writeFile(f).c_str(), &status)) << status.message();
    EXPECT_EQ((std::vector<float>{270.0f, 450.0f, -40.0f, 0.0f, 359.5f}), set.azimuth);
}

TEST_F(SofaReaderTest, FailedReadDiscardsThePreviousSet)
{
    ASSERT_EQ(0, readSofaFile(set, writeFile(SofaFixture::numbered(3, 4), "good.sofa").c_str()));
    ASSERT_FALSE(set.isEmpty());
    SofaFixture broken = SofaFixture::numbered(3, 4);
    broken.sofaConventions = "GeneralFIR";
    EXPECT_EQ(-1, readSofaFile(set, writeFile(broken, "broken.sofa").c_str()));
    expectEmpty(set);

    ASSERT_EQ(0, readSofaFile(set, dir.file("good.sofa").c_str()));
    EXPECT_EQ(-1, readSofaFile(set, ""));
    expectEmpty(set);
}

TEST_F(SofaReaderTest, PathsThatCannotBeOpened)
{
    {
        std::ofstream text(dir.file("text.sofa"));
        text << "not a netCDF file at all\n";
    }
    const std::string missing = dir.file("missing.sofa");
    const std::string notNetcdf = dir.file("text.sofa");
    for (const char* path : {static_cast<const char*>(nullptr), "", missing.c_str(), notNetcdf.c_str()})
    {
        SCOPED_TRACE(path == nullptr ? "(null)" : path);
        EXPECT_EQ(-1, readSofaFile(set, path, &status));
        EXPECT_EQ(SofaReadError::cannotOpen, status.error);
        expectEmpty(set);
    }
}

TEST_F(SofaReaderTest, RefusesFilesItCannotUseSafely)
{
    struct Case
    {
        const char* name;
        std::function<void(SofaFixture&)> change;
        SofaReadError error;
        const char* subject;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"three receivers",
         [](SofaFixture& f)
         {
             f.receivers = 3;
             f.ir.resize(2 * 3 * 4, 0.1);
         },
         SofaReadError::unsupportedReceiverCount, "Data.IR"},
        {"one receiver",
         [](SofaFixture& f)
         {
             f.receivers = 1;
             f.ir.resize(2 * 1 * 4);
         },
         SofaReadError::unsupportedReceiverCount, "Data.IR"},
        {"M = 0",
         [](SofaFixture& f)
         {
             f.measurements = 0;
             f.ir.clear();
             f.positions.clear();
         },
         SofaReadError::badDimensions, "M"},
        {"N = 0",
         [](SofaFixture& f)
         {
             f.samples = 0;
             f.ir.clear();
         },
         SofaReadError::badDimensions, "N"},
        {"Data.IR longer than N",
         [](SofaFixture& f)
         {
             f.irSamplesDeclared = 5;
             f.ir.resize(2 * 2 * 5, 0.1);
         },
         SofaReadError::badDimensions, "Data.IR"},
        {"SourcePosition with two columns",
         [](SofaFixture& f)
         {
             f.positionColumns = 2;
             f.positions.resize(4);
         },
         SofaReadError::badDimensions, "SourcePosition"},
        {"SourcePosition missing", [](SofaFixture& f) { f.writePositions = false; },
         SofaReadError::missingVariable, "SourcePosition"},
        {"Data.Delay over another dimension",
         [](SofaFixture& f)
         {
             f.delayLayout = DelayLayout::otherDimension;
             f.delays = {1, 1};
         },
         SofaReadError::badDimensions, "Data.Delay"},
        {"one sampling rate per measurement", [](SofaFixture& f) { f.sampleRatePerMeasurement = true; },
         SofaReadError::badDimensions, "Data.SamplingRate"},
        {"sampling rate 0", [](SofaFixture& f) { f.sampleRate = 0.0; }, SofaReadError::badSamplingRate,
         "Data.SamplingRate"},
        {"negative sampling rate", [](SofaFixture& f) { f.sampleRate = -48000.0; },
         SofaReadError::unreadableVariable, "Data.SamplingRate"},
        {"NaN sample", [nan](SofaFixture& f) { f.ir[5] = nan; }, SofaReadError::nonFiniteData, "Data.IR"},
        {"infinite sample",
         [inf](SofaFixture& f)
         {
             f.irType = NC_FLOAT; // a double infinity would already fail its conversion to float
             f.ir[0] = -inf;
         },
         SofaReadError::nonFiniteData, "Data.IR"},
        {"above the size limit",
         [](SofaFixture& f)
         {
             f.measurements = 4097;
             f.samples = 4096;
             f.writeIr = false;
             f.positions.assign(4097 * 3, 0.0);
         },
         SofaReadError::tooLarge, "Data.IR"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SofaFixture f = SofaFixture::numbered(2, 4);
        c.change(f);
        EXPECT_EQ(-1, readSofaFile(set, writeFile(f).c_str(), &status));
        EXPECT_EQ(c.error, status.error)
            << "expected " << SofaReadStatus::describe(c.error) << ", got " << status.message();
        EXPECT_STREQ(c.subject, status.subject);
        EXPECT_NE(std::string::npos, status.message().find(c.subject)) << status.message();
        expectEmpty(set);
    }
}

// A classic-format file with no attributes whose dimensions have the given names and whose
// variable list claims variableCount variables (and holds none), written byte by byte: the
// library refuses to write such headers.
std::string classicFile(int version, const std::vector<std::string>& names, uint64_t variableCount = 0)
{
    const size_t countBytes = version == 5 ? 8 : 4;
    std::string bytes = std::string("CDF") + static_cast<char>(version);
    auto number = [&](uint64_t value, size_t size)
    {
        for (size_t i = size; i-- > 0;)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    number(0, countBytes); // records
    number(0x0A, 4);       // dimension list
    number(names.size(), countBytes);
    for (const std::string& name : names)
    {
        number(name.size(), countBytes);
        bytes += name + std::string((4 - name.size() % 4) % 4, '\0');
        number(2, countBytes);
    }
    number(0, 4); // no attributes
    number(0, countBytes);
    number(variableCount == 0 ? 0 : 0x0B, 4);
    number(variableCount, countBytes);
    return bytes;
}

TEST_F(SofaReaderTest, ImpossibleClassicHeadersAreRefusedBeforeTheLibraryTrustsThem)
{
    struct Case
    {
        const char* name;
        int version;
        std::vector<std::string> names;
        size_t cut; // bytes dropped from the end
        SofaReadError expected;
        uint64_t variableCount = 0;
    };
    const Case cases[] = {
        {"300 characters", 1, {"N", "M" + std::string(299, 'x')}, 0, SofaReadError::corruptHeader},
        {"300 characters, CDF-5", 5, {"M" + std::string(299, 'x'), "N"}, 0, SofaReadError::corruptHeader},
        {"header cut inside a name",
         1,
         {"N", "M" + std::string(255, 'x')},
         176,
         SofaReadError::corruptHeader},
        // the library would try to allocate for two billion variables and crash when it cannot
        {"two billion variables", 1, {"M", "N"}, 0, SofaReadError::corruptHeader, 0x7FFFFFFF},
        // the control: a valid file whose names fit opens, and is then refused for what it lacks
        {"256 characters", 1, {"N", "M" + std::string(255, 'x')}, 0, SofaReadError::notSofa},
        {"256 characters, CDF-2", 2, {"N", "M" + std::string(255, 'x')}, 0, SofaReadError::notSofa},
        {"256 characters, CDF-5", 5, {"N", "M" + std::string(255, 'x')}, 0, SofaReadError::notSofa},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes = classicFile(c.version, c.names, c.variableCount);
        bytes.resize(bytes.size() - c.cut);
        {
            std::ofstream out(dir.file("names.nc"), std::ios::binary);
            out << bytes;
        }
        EXPECT_EQ(-1, readSofaFile(set, dir.file("names.nc").c_str(), &status));
        EXPECT_EQ(c.expected, status.error) << status.message();
        expectEmpty(set);
    }
}

TEST_F(SofaReaderTest, StatusNamesTheLibraryErrorWhenThereIsOne)
{
    {
        std::ofstream out(dir.file("text.sofa"));
        out << "this is not a netCDF file, only text long enough to be looked at\n";
    }
    EXPECT_EQ(-1, readSofaFile(set, dir.file("text.sofa").c_str(), &status));
    EXPECT_NE(0, status.netcdfCode);
    EXPECT_EQ("cannot open the file (" + status.netcdfText + ")", status.message());
    EXPECT_FALSE(status.netcdfText.empty());
}

TEST_F(SofaReaderTest, OnlyLocalRegularFilesAreOpened)
{
    // Saved projects name the file: a URL would make netCDF fetch it from a server, and a
    // device or a pipe would never end.
    struct Case
    {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {dir.file("missing.sofa"), "cannot open the file: no such file"},
        {"/dev/zero", "cannot open the file: not a regular file"},
        {"/tmp", "cannot open the file: not a regular file"},
        {"https://example.invalid/set.sofa", "cannot open the file: a URL, not a local file"},
        {"file:///tmp/set.sofa", "cannot open the file: a URL, not a local file"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(-1, readSofaFile(set, c.path.c_str(), &status)) << c.path;
        EXPECT_EQ(status.message(), c.message) << c.path;
        expectEmpty(set);
    }
}

TEST_F(SofaReaderTest, ConcurrentLoadsFromFourThreadsAreAllCorrect)
{
    constexpr int numThreads = 4;
    constexpr int loadsPerThread = 25;
    std::vector<SofaFixture> fixtures;
    std::vector<std::string> paths;
    for (int t = 0; t < numThreads; ++t)
    {
        SofaFixture f = SofaFixture::numbered(static_cast<size_t>(20 + t), static_cast<size_t>(64 + 16 * t));
        f.format = t % 2 == 0 ? NC_NETCDF4 : 0;
        f.delayLayout = DelayLayout::perFile;
        f.delays = {t, 2 * t};
        paths.push_back(writeFile(f, "thread" + std::to_string(t) + ".sofa"));
        fixtures.push_back(std::move(f));
    }

    int correct[numThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                const SofaFixture& f = fixtures[static_cast<size_t>(t)];
                for (int i = 0; i < loadsPerThread; ++i)
                {
                    SofaHrirSet own;
                    if (readSofaFile(own, paths[static_cast<size_t>(t)].c_str()) != 0)
                        continue;
                    bool same = own.measurementCount == static_cast<int>(f.measurements) &&
                                own.irLength == static_cast<int>(f.samples) && own.delays[1] == 2 * t &&
                                own.impulseResponses.size() == f.ir.size();
                    for (size_t k = 0; same && k < f.ir.size(); ++k)
                        same = own.impulseResponses[k] == static_cast<float>(f.ir[k]);
                    correct[t] += same ? 1 : 0;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < numThreads; ++t)
        EXPECT_EQ(loadsPerThread, correct[t]) << "thread " << t;
}
} // namespace
