#include "SofaReader.h"

#include "Hdf5Diagnostics.h"
#include "NetcdfClassicHeader.h"
#include "NetcdfMutex.h"

#include <netcdf.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

namespace
{
constexpr size_t maxAttributeLength = 500;
constexpr size_t numEars = 2;
constexpr size_t numCoordinates = 3;

// Reads one file into arrays of its own; the set receives them only once every check has
// passed, so a failure anywhere leaves nothing half-filled. Every method that touches the
// library must run with netcdfMutex() held.
class SofaFileReader
{
  public:
    explicit SofaFileReader(SofaReadStatus& status) : status(status) {}

    // Opens, checks and reads the file, then closes it, whatever happens.
    bool read(const char* path);
    // Peak normalisation and azimuth wrap, then hands the arrays to set. No library calls.
    void finishInto(SofaHrirSet& set);

  private:
    bool open(const char* path);
    void close();
    bool readDimensions();
    bool checkConventions();
    bool readTextAttribute(const char* name, SofaReadError missing, char (&text)[maxAttributeLength + 1],
                           size_t& length);
    bool readSamplingRate();
    bool checkShapes();
    bool allocate();
    bool readResponses();
    bool readPositions();
    bool readDelays();
    bool readDelayPair(int varid);
    bool readDelaysPerMeasurement(int varid);
    bool findVariable(const char* name, int& varid);
    bool variableShape(int varid, const char* name, std::vector<size_t>& lengths);
    bool fail(SofaReadError error, const char* subject, int netcdfCode = NC_NOERR);

    SofaReadStatus& status;
    int ncid = 0;
    bool isOpen = false;
    size_t m = 0;
    size_t n = 0;
    unsigned int sampleRate = 0;
    std::vector<int32_t> delays;
    std::vector<float> azimuth;
    std::vector<float> elevation;
    std::vector<float> distance;
    std::vector<float> responses;
};

bool SofaFileReader::read(const char* path)
{
    bool ok = false;
    try
    {
        ok = open(path) && readDimensions() && checkConventions() && readSamplingRate() && checkShapes() &&
             allocate() && readResponses() && readPositions() && readDelays();
    }
    catch (const std::bad_alloc&)
    {
        ok = fail(SofaReadError::outOfMemory, "");
    }
    close();
    return ok;
}

bool SofaFileReader::open(const char* path)
{
    if (path == nullptr || *path == '\0')
        return fail(SofaReadError::cannotOpen, "");
    // netCDF also opens URLs (OPeNDAP and byte-range HTTP), so a path taken from a saved
    // project could make the plug-in reach out to a server; only local files are read.
    if (std::strstr(path, "://") != nullptr)
        return fail(SofaReadError::cannotOpen, "a URL, not a local file");
    // A device or a pipe named in a saved project (/dev/zero, a FIFO) would never end.
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::not_found)
        return fail(SofaReadError::cannotOpen, "no such file");
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::none)
        return fail(SofaReadError::cannotOpen, "not a regular file");
    if (!classicHeaderIsPlausible(path))
        return fail(SofaReadError::corruptHeader, "");
    const int code = nc_open(path, NC_NOWRITE, &ncid);
    if (code != NC_NOERR)
        return fail(SofaReadError::cannotOpen, "", code);
    isOpen = true;
    return true;
}

void SofaFileReader::close()
{
    if (isOpen)
        nc_close(ncid);
    isOpen = false;
}

bool SofaFileReader::readDimensions()
{
    int numDims = 0, numVars = 0, numAtts = 0, unlimited = 0;
    const int code = nc_inq(ncid, &numDims, &numVars, &numAtts, &unlimited);
    if (code != NC_NOERR || numDims < 1)
        return fail(SofaReadError::missingDimension, "M", code);

    // Matched by first letter only; a later match replaces an earlier one. An id the library
    // does not know (netCDF-4 numbers the dimensions of subgroups too) is passed over.
    bool foundM = false, foundN = false;
    for (int i = 0; i < numDims; ++i)
    {
        char name[NC_MAX_NAME + 1] = {};
        size_t length = 0;
        if (nc_inq_dim(ncid, i, name, &length) != NC_NOERR)
            continue;
        if (name[0] == 'M')
        {
            m = length;
            foundM = true;
        }
        else if (name[0] == 'N')
        {
            n = length;
            foundN = true;
        }
    }
    if (!foundM)
        return fail(SofaReadError::missingDimension, "M");
    if (!foundN)
        return fail(SofaReadError::missingDimension, "N");
    return true;
}

bool SofaFileReader::checkConventions()
{
    char text[maxAttributeLength + 1];
    size_t length = 0;
    if (!readTextAttribute("Conventions", SofaReadError::notSofa, text, length))
        return false;
    if (std::strncmp(text, "SOFA", 4) != 0)
        return fail(SofaReadError::notSofa, "");

    // Compared over the attribute's own length as C strings: a stored trailing NUL (length 20)
    // passes, and so does a leading part of the name.
    if (!readTextAttribute("SOFAConventions", SofaReadError::wrongConvention, text, length))
        return false;
    if (std::strncmp(text, "SimpleFreeFieldHRIR", length) != 0)
        return fail(SofaReadError::wrongConvention, "");
    return true;
}

bool SofaFileReader::readTextAttribute(const char* name, SofaReadError missing,
                                       char (&text)[maxAttributeLength + 1], size_t& length)
{
    int code = nc_inq_attlen(ncid, NC_GLOBAL, name, &length);
    if (code != NC_NOERR)
        return fail(missing, name, code);
    if (length > maxAttributeLength)
        return fail(missing, name);
    code = nc_get_att_text(ncid, NC_GLOBAL, name, text);
    if (code != NC_NOERR)
        return fail(missing, name, code);
    text[length] = '\0';
    return true;
}

bool SofaFileReader::readSamplingRate()
{
    constexpr const char* name = "Data.SamplingRate";
    int varid = 0;
    std::vector<size_t> shape;
    if (!findVariable(name, varid) || !variableShape(varid, name, shape))
        return false;
    // nc_get_var_uint writes the whole variable: it must be a single value. Every length is
    // checked rather than their product, which could wrap around to 1.
    for (const size_t length : shape)
        if (length != 1)
            return fail(SofaReadError::badDimensions, name);
    const int code = nc_get_var_uint(ncid, varid, &sampleRate);
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, name, code);
    if (sampleRate == 0)
        return fail(SofaReadError::badSamplingRate, name);
    return true;
}

bool SofaFileReader::checkShapes()
{
    if (m == 0)
        return fail(SofaReadError::badDimensions, "M");
    if (n == 0)
        return fail(SofaReadError::badDimensions, "N");
    if (m > SofaHrirSet::maxTotalSamples / numEars / n)
        return fail(SofaReadError::tooLarge, "Data.IR");

    // The library fills whole variables into arrays sized from M and N: the shapes must agree
    // with them exactly, or it would write past the arrays.
    int varid = 0;
    std::vector<size_t> shape;
    if (!findVariable("Data.IR", varid) || !variableShape(varid, "Data.IR", shape))
        return false;
    if (shape.size() != 3)
        return fail(SofaReadError::badDimensions, "Data.IR");
    if (shape[1] != numEars)
        return fail(SofaReadError::unsupportedReceiverCount, "Data.IR");
    if (shape[0] != m || shape[2] != n)
        return fail(SofaReadError::badDimensions, "Data.IR");

    // A single position for several measurements is no HRIR set: exactly M x 3.
    if (!findVariable("SourcePosition", varid) || !variableShape(varid, "SourcePosition", shape))
        return false;
    if (shape.size() != 2 || shape[0] != m || shape[1] != numCoordinates)
        return fail(SofaReadError::badDimensions, "SourcePosition");
    return true;
}

bool SofaFileReader::allocate()
{
    // A failed allocation throws std::bad_alloc, which read() turns into outOfMemory.
    azimuth.resize(m);
    elevation.resize(m);
    distance.resize(m);
    delays.assign(numEars * m, 0);
    responses.resize(m * numEars * n);
    return true;
}

bool SofaFileReader::readResponses()
{
    int varid = 0;
    if (!findVariable("Data.IR", varid))
        return false;
    const int code = nc_get_var_float(ncid, varid, responses.data());
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, "Data.IR", code);
    for (const float x : responses)
        if (!std::isfinite(x))
            return fail(SofaReadError::nonFiniteData, "Data.IR");
    return true;
}

bool SofaFileReader::readPositions()
{
    // Taken as spherical (azimuth, elevation, distance) whatever "Type" the file declares.
    int varid = 0;
    if (!findVariable("SourcePosition", varid))
        return false;
    float* columns[numCoordinates] = {azimuth.data(), elevation.data(), distance.data()};
    for (size_t c = 0; c < numCoordinates; ++c)
    {
        const size_t start[2] = {0, c};
        const size_t count[2] = {m, 1};
        const int code = nc_get_vara_float(ncid, varid, start, count, columns[c]);
        if (code != NC_NOERR)
            return fail(SofaReadError::unreadableVariable, "SourcePosition", code);
    }
    return true;
}

bool SofaFileReader::readDelays()
{
    // Delays are optional: anything that keeps us from learning the variable's first
    // dimension leaves them at zero. Once it is known, the variable must be readable.
    int varid = 0, numDims = 0;
    if (nc_inq_varid(ncid, "Data.Delay", &varid) != NC_NOERR ||
        nc_inq_varndims(ncid, varid, &numDims) != NC_NOERR || numDims < 1 || numDims > NC_MAX_VAR_DIMS)
        return true;
    std::vector<int> dimids(static_cast<size_t>(numDims));
    char firstName[NC_MAX_NAME + 1] = {};
    if (nc_inq_vardimid(ncid, varid, dimids.data()) != NC_NOERR ||
        nc_inq_dimname(ncid, dimids[0], firstName) != NC_NOERR)
        return true;
    if (std::strcmp(firstName, "I") == 0)
        return readDelayPair(varid);
    if (std::strcmp(firstName, "M") == 0)
        return readDelaysPerMeasurement(varid);
    return fail(SofaReadError::badDimensions, "Data.Delay");
}

bool SofaFileReader::readDelayPair(int varid)
{
    std::vector<size_t> shape;
    if (!variableShape(varid, "Data.Delay", shape))
        return false;
    if (shape.size() != 2 || shape[0] != 1 || shape[1] != numEars)
        return fail(SofaReadError::badDimensions, "Data.Delay");
    int pair[numEars] = {};
    const int code = nc_get_var_int(ncid, varid, pair);
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, "Data.Delay", code);
    for (size_t i = 0; i < m; ++i)
    {
        delays[numEars * i] = pair[0];
        delays[numEars * i + 1] = pair[1];
    }
    return true;
}

bool SofaFileReader::readDelaysPerMeasurement(int varid)
{
    std::vector<size_t> shape;
    if (!variableShape(varid, "Data.Delay", shape))
        return false;
    if (shape.size() != 2 || shape[0] != m || shape[1] != numEars)
        return fail(SofaReadError::badDimensions, "Data.Delay");
    static_assert(sizeof(int) == sizeof(int32_t));
    const int code = nc_get_var_int(ncid, varid, reinterpret_cast<int*>(delays.data()));
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, "Data.Delay", code);
    return true;
}

bool SofaFileReader::findVariable(const char* name, int& varid)
{
    const int code = nc_inq_varid(ncid, name, &varid);
    if (code != NC_NOERR)
        return fail(SofaReadError::missingVariable, name, code);
    return true;
}

bool SofaFileReader::variableShape(int varid, const char* name, std::vector<size_t>& lengths)
{
    int numDims = 0;
    int code = nc_inq_varndims(ncid, varid, &numDims);
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, name, code);
    if (numDims < 0 || numDims > NC_MAX_VAR_DIMS)
        return fail(SofaReadError::badDimensions, name);
    std::vector<int> dimids(static_cast<size_t>(numDims));
    lengths.assign(static_cast<size_t>(numDims), 0);
    code = numDims > 0 ? nc_inq_vardimid(ncid, varid, dimids.data()) : NC_NOERR;
    for (int i = 0; i < numDims && code == NC_NOERR; ++i)
        code = nc_inq_dimlen(ncid, dimids[static_cast<size_t>(i)], &lengths[static_cast<size_t>(i)]);
    if (code != NC_NOERR)
        return fail(SofaReadError::unreadableVariable, name, code);
    return true;
}

bool SofaFileReader::fail(SofaReadError error, const char* subject, int netcdfCode)
{
    status.error = error;
    status.subject = subject;
    status.netcdfCode = netcdfCode;
    status.netcdfText = netcdfCode != NC_NOERR ? nc_strerror(netcdfCode) : "";
    return false;
}

void SofaFileReader::finishInto(SofaHrirSet& set)
{
    // Peak normalisation: each magnitude formed in double, compared in float.
    float peak = 0.0f;
    for (const float x : responses)
    {
        const auto magnitude = static_cast<float>(std::fabs(static_cast<double>(x)));
        if (magnitude > peak)
            peak = magnitude;
    }
    if (peak > 1.0f)
        for (float& x : responses)
            x /= peak;

    for (float& a : azimuth)
        if (a < 0.0f)
            a += 360.0f;

    set.fileId = ncid;
    set.irLength = static_cast<int32_t>(n);
    set.sampleRate = sampleRate;
    set.measurementCount = static_cast<int32_t>(m);
    set.delays = std::move(delays);
    set.azimuth = std::move(azimuth);
    set.elevation = std::move(elevation);
    set.distance = std::move(distance);
    set.impulseResponses = std::move(responses);
    set.responseRate = sampleRate;
}
} // namespace

int readSofaFile(SofaHrirSet& set, const char* utf8Path, SofaReadStatus* status)
{
    set.clear();
    SofaReadStatus localStatus;
    SofaReadStatus& result = status != nullptr ? *status : localStatus;
    result = SofaReadStatus{};

    SofaFileReader reader(result);
    bool ok = false;
    {
        const std::lock_guard<std::mutex> lock(netcdfMutex());
        silenceHdf5DiagnosticsOnThisThread();
        ok = reader.read(utf8Path);
    }
    if (!ok)
        return -1;
    reader.finishInto(set);
    return 0;
}
