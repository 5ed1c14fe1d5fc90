#pragma once

// Writes small SOFA files through the netCDF API for the reader's tests, with knobs for the
// ways real and broken files differ.

#include "NetcdfMutex.h"

#include <netcdf.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace sofa_fixture
{
enum class DelayLayout
{
    none,           // no "Data.Delay"
    perFile,        // (I, R): one pair for every measurement
    perMeasurement, // (M, R)
    otherDimension, // (E, R): a first dimension the reader must refuse
};

struct SofaFixture
{
    size_t measurements = 2; // M (0 makes an unlimited dimension of length 0)
    size_t samples = 8;      // N (0 likewise)
    size_t receivers = 2;    // R
    std::string conventions = "SOFA";
    std::string sofaConventions = "SimpleFreeFieldHRIR"; // may end in '\0', which is then stored
    bool writeSofaConventions = true;
    double sampleRate = 48000.0;
    bool sampleRatePerMeasurement = false; // "Data.SamplingRate" of shape (M) instead of (I)
    nc_type irType = NC_DOUBLE;
    bool writeIr = true;           // false: declare "Data.IR" but leave it at fill values
    size_t irSamplesDeclared = 0;  // nonzero: "Data.IR" uses a dimension "K" of this length instead of N
    std::vector<double> ir;        // M x R x N (or x irSamplesDeclared)
    size_t positionColumns = 3;    // length of dimension C
    bool writePositions = true;    // false: no "SourcePosition" at all
    std::vector<double> positions; // M x C, azimuth, elevation, distance
    DelayLayout delayLayout = DelayLayout::none;
    std::vector<int> delays; // R values (perFile) or M x R
    int format = NC_NETCDF4; // or NC_CLASSIC_MODEL, 0 for the classic format

    // A fixture of m measurements and n samples: response (m, r) is a ramp that tells them
    // apart, positions are m * 10 degrees of azimuth, 0 elevation, 1.2 metres.
    static SofaFixture numbered(size_t m, size_t n)
    {
        SofaFixture f;
        f.measurements = m;
        f.samples = n;
        f.ir.resize(m * 2 * n);
        for (size_t i = 0; i < f.ir.size(); ++i)
            f.ir[i] = static_cast<double>(i % 1000) / 1000.0 - 0.5;
        f.positions.resize(m * 3);
        for (size_t i = 0; i < m; ++i)
        {
            f.positions[3 * i] = 10.0 * static_cast<double>(i);
            f.positions[3 * i + 1] = 0.0;
            f.positions[3 * i + 2] = 1.2;
        }
        return f;
    }
};

class Writer
{
  public:
    Writer(const std::string& path, int format)
    {
        code = nc_create(path.c_str(), NC_CLOBBER | format, &id);
        openedOk = code == NC_NOERR;
    }
    ~Writer()
    {
        if (opened())
            nc_close(id);
    }
    bool opened() const { return openedOk; }

    int dimension(const char* name, size_t length)
    {
        int dimid = -1;
        check(nc_def_dim(id, name, length == 0 ? NC_UNLIMITED : length, &dimid));
        return dimid;
    }
    int variable(const char* name, nc_type type, std::vector<int> dims)
    {
        int varid = -1;
        check(nc_def_var(id, name, type, static_cast<int>(dims.size()), dims.data(), &varid));
        return varid;
    }
    void text(const char* name, const std::string& value)
    {
        check(nc_put_att_text(id, NC_GLOBAL, name, value.size(), value.data()));
    }
    void endDefinitions() { check(nc_enddef(id)); }
    void put(int varid, const std::vector<double>& values)
    {
        if (!values.empty())
            check(nc_put_var_double(id, varid, values.data()));
    }
    void put(int varid, const std::vector<int>& values)
    {
        if (!values.empty())
            check(nc_put_var_int(id, varid, values.data()));
    }
    // Writes values into a variable with unlimited dimensions, giving them their lengths.
    void putRange(int varid, std::vector<size_t> count, const std::vector<double>& values)
    {
        std::vector<size_t> start(count.size(), 0);
        if (!values.empty())
            check(nc_put_vara_double(id, varid, start.data(), count.data(), values.data()));
    }
    // Floats go in unconverted, so infinities reach a float variable without a range error.
    void putRange(int varid, std::vector<size_t> count, const std::vector<float>& values)
    {
        std::vector<size_t> start(count.size(), 0);
        if (!values.empty())
            check(nc_put_vara_float(id, varid, start.data(), count.data(), values.data()));
    }
    int close()
    {
        if (opened())
            check(nc_close(id));
        openedOk = false;
        return code;
    }

  private:
    void check(int result)
    {
        if (code == NC_NOERR)
            code = result;
    }

    int id = -1;
    int code = NC_NOERR;
    bool openedOk = false;
};

// Writes f to path; returns the first netCDF error, NC_NOERR on success.
inline int write(const std::string& path, const SofaFixture& f)
{
    const std::lock_guard<std::mutex> lock(netcdfMutex());
    Writer w(path, f.format);
    if (!w.opened())
        return w.close();
    const int dimI = w.dimension("I", 1);
    const int dimC = w.dimension("C", f.positionColumns);
    const int dimR = w.dimension("R", f.receivers);
    const int dimE = w.dimension("E", 1);
    const int dimM = w.dimension("M", f.measurements);
    const int dimN = w.dimension("N", f.samples);
    const int dimIrSamples = f.irSamplesDeclared != 0 ? w.dimension("K", f.irSamplesDeclared) : dimN;

    const int rate = w.variable("Data.SamplingRate", NC_DOUBLE, {f.sampleRatePerMeasurement ? dimM : dimI});
    const int ir = w.variable("Data.IR", f.irType, {dimM, dimR, dimIrSamples});
    const int positions = f.writePositions ? w.variable("SourcePosition", NC_DOUBLE, {dimM, dimC}) : -1;
    int delay = -1;
    if (f.delayLayout == DelayLayout::perFile)
        delay = w.variable("Data.Delay", NC_DOUBLE, {dimI, dimR});
    else if (f.delayLayout == DelayLayout::perMeasurement)
        delay = w.variable("Data.Delay", NC_DOUBLE, {dimM, dimR});
    else if (f.delayLayout == DelayLayout::otherDimension)
        delay = w.variable("Data.Delay", NC_DOUBLE, {dimE, dimR});
    w.text("Conventions", f.conventions);
    if (f.writeSofaConventions)
        w.text("SOFAConventions", f.sofaConventions);
    w.text("DataType", "FIR");
    w.endDefinitions();

    const size_t irSamples = f.irSamplesDeclared != 0 ? f.irSamplesDeclared : f.samples;
    if (f.sampleRatePerMeasurement)
        w.putRange(rate, {f.measurements}, std::vector<double>(f.measurements, f.sampleRate));
    else
        w.put(rate, std::vector<double>{f.sampleRate});
    if (f.writeIr && f.irType == NC_FLOAT)
        w.putRange(ir, {f.measurements, f.receivers, irSamples},
                   std::vector<float>(f.ir.begin(), f.ir.end()));
    else if (f.writeIr)
        w.putRange(ir, {f.measurements, f.receivers, irSamples}, f.ir);
    if (positions >= 0 && f.measurements > 0)
        w.putRange(positions, {f.measurements, f.positionColumns}, f.positions);
    if (delay >= 0 && f.delayLayout == DelayLayout::perMeasurement && f.measurements > 0)
    {
        std::vector<double> values(f.delays.begin(), f.delays.end());
        w.putRange(delay, {f.measurements, f.receivers}, values);
    }
    else if (delay >= 0 && f.delayLayout != DelayLayout::perMeasurement)
        w.put(delay, std::vector<double>(f.delays.begin(), f.delays.end()));
    return w.close();
}

// A private folder under the system's temporary directory, removed with everything in it.
class TempDir
{
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvella-sofa-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            dir = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool valid() const { return !dir.empty(); }
    std::string file(const std::string& name) const { return (dir / name).string(); }

  private:
    std::filesystem::path dir;
};
} // namespace sofa_fixture
