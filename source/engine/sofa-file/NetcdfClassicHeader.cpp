/*
 * Judges whether the header of a classic netCDF file could fit in that file, stepping over names
 * and values without storing them. classicHeaderIsPlausible takes the file size and the version
 * byte, then hands the stream, just past the magic number, to a walker. The walker goes through
 * dimensions, global attributes and variables in their stored order. Each step moves one shared
 * position forward, and the first step that fails ends the walk with false.
 */
#include "NetcdfClassicHeader.h"

#include <netcdf.h>

#include <cstdint>
#include <fstream>

namespace
{
// Walks a classic header: big-endian counts of 4 bytes (8 in CDF-5), list tags of 4 bytes,
// everything padded to 4 bytes.
class ClassicHeaderWalker
{
  public:
    // Version 2 mixes the two widths: 4-byte counts as in version 1, but 8-byte file offsets as in
    // version 5.
    ClassicHeaderWalker(std::ifstream& in, uint64_t fileSize, int version)
        : in(in), fileSize(fileSize), countBytes(version == 5 ? 8 : 4), offsetBytes(version == 1 ? 4 : 8)
    {
    }

    bool walk()
    {
        uint64_t records = 0;
        // The second argument is the size of an element whose name and lists are empty: in version
        // 1 a variable takes at least 4 * 4 + 8 + 4 = 28 bytes.
        return read(countBytes, records) &&
               list(dimensionTag, 2 * countBytes, &ClassicHeaderWalker::dimension) &&
               list(attributeTag, 2 * countBytes + 4, &ClassicHeaderWalker::attribute) &&
               list(variableTag, 4 * countBytes + 8 + offsetBytes, &ClassicHeaderWalker::variable);
    }

  private:
    static constexpr uint64_t dimensionTag = 0x0A;
    static constexpr uint64_t variableTag = 0x0B;
    static constexpr uint64_t attributeTag = 0x0C;

    // A list is a tag and a count (an empty one may carry any tag, as the library allows),
    // then that many elements, each taking at least minimumBytes of what is left.
    bool list(uint64_t tag, uint64_t minimumBytes, bool (ClassicHeaderWalker::*element)())
    {
        uint64_t foundTag = 0, count = 0;
        if (!read(4, foundTag) || !read(countBytes, count))
            return false;
        if (count == 0)
            return true;
        // Dividing what is left, instead of multiplying the count, cannot overflow. With 80 bytes
        // left and 8 per dimension, a count of 11 is refused before the loop starts.
        if (foundTag != tag || count > remaining() / minimumBytes)
            return false;
        for (uint64_t i = 0; i < count; ++i)
            if (!(this->*element)())
                return false;
        return true;
    }

    bool dimension()
    {
        uint64_t length = 0;
        return name() && read(countBytes, length);
    }

    bool attribute()
    {
        uint64_t type = 0, count = 0;
        if (!name() || !read(4, type) || !read(countBytes, count))
            return false;
        const uint64_t size = typeSize(type);
        // Size 0 marks an unknown type and must be tested before the division. Three NC_SHORT
        // values take 6 bytes and are skipped as 8.
        return size != 0 && count <= remaining() / size && skip(padded(count * size));
    }

    bool variable()
    {
        uint64_t dims = 0, type = 0, size = 0, begin = 0;
        // The dimension ids are stepped over unread; bounding dims first keeps the product from
        // wrapping.
        if (!name() || !read(countBytes, dims) || dims > remaining() / countBytes || !skip(dims * countBytes))
            return false;
        return list(attributeTag, 2 * countBytes + 4, &ClassicHeaderWalker::attribute) && read(4, type) &&
               typeSize(type) != 0 && read(countBytes, size) && read(offsetBytes, begin);
    }

    bool name()
    {
        uint64_t length = 0;
        return read(countBytes, length) && length <= NC_MAX_NAME && skip(padded(length));
    }

    static uint64_t typeSize(uint64_t type)
    {
        switch (type)
        {
            case NC_BYTE:
            case NC_CHAR:
            case NC_UBYTE:
                return 1;
            case NC_SHORT:
            case NC_USHORT:
                return 2;
            case NC_INT:
            case NC_FLOAT:
            case NC_UINT:
                return 4;
            case NC_DOUBLE:
            case NC_INT64:
            case NC_UINT64:
                return 8;
            default:
                return 0;
        }
    }

    static uint64_t padded(uint64_t bytes) { return (bytes + 3) / 4 * 4; }

    // Cannot wrap below zero: position starts at 4 in a file of at least 4 bytes, and read and
    // skip compare with this before they advance it.
    uint64_t remaining() const { return fileSize - position; }

    bool read(int bytes, uint64_t& value)
    {
        if (remaining() < static_cast<uint64_t>(bytes))
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | static_cast<uint64_t>(static_cast<unsigned char>(in.get()));
        position += static_cast<uint64_t>(bytes);
        return in.good();
    }

    bool skip(uint64_t bytes)
    {
        if (remaining() < bytes)
            return false;
        position += bytes;
        in.seekg(static_cast<std::streamoff>(position));
        return in.good();
    }

    std::ifstream& in;
    const uint64_t fileSize;
    const int countBytes;
    const int offsetBytes;
    uint64_t position = 4; // after the magic number
};
} // namespace

bool classicHeaderIsPlausible(const char* path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in.is_open())
        return true;
    // The stream was opened at its end, so this position is the file size.
    const std::streamoff size = in.tellg();
    in.seekg(0);
    char magic[4] = {};
    if (size < 4 || !in.read(magic, 4))
        return true;
    const int version = magic[3];
    if (magic[0] != 'C' || magic[1] != 'D' || magic[2] != 'F' ||
        (version != 1 && version != 2 && version != 5))
        return true;
    return ClassicHeaderWalker(in, static_cast<uint64_t>(size), version).walk();
}
