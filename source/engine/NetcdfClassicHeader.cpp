#include "NetcdfClassicHeader.h"

#include <netcdf.h>

#include <cstdint>
#include <fstream>

namespace
{
// Big-endian unsigned integers of 4 or 8 bytes, as the classic formats store them.
class HeaderStream
{
  public:
    explicit HeaderStream(const char* path) : in(path, std::ios::binary) {}

    bool read(int bytes, uint64_t& value)
    {
        value = 0;
        for (int i = 0; i < bytes; ++i)
        {
            const int c = in.get();
            if (c == std::char_traits<char>::eof())
                return false;
            value = (value << 8) | static_cast<uint64_t>(c);
        }
        return true;
    }

    bool skip(uint64_t bytes)
    {
        in.seekg(static_cast<std::streamoff>(bytes), std::ios::cur);
        return in.good() && in.peek() != std::char_traits<char>::eof();
    }

    bool isOpen() const { return in.is_open(); }

  private:
    std::ifstream in;
};

constexpr uint64_t dimensionTag = 0x0A;
} // namespace

bool classicDimensionNamesFit(const char* path)
{
    HeaderStream header(path);
    uint64_t magic = 0;
    if (!header.isOpen() || !header.read(4, magic))
        return true;
    const uint64_t version = magic & 0xFF;
    if ((magic >> 8) != 0x434446 || (version != 1 && version != 2 && version != 5))
        return true; // not a classic-family file

    // CDF-5 widens the counts and lengths to 8 bytes; the list tag stays at 4.
    const int countBytes = version == 5 ? 8 : 4;
    uint64_t numRecords = 0, tag = 0, count = 0;
    if (!header.read(countBytes, numRecords) || !header.read(4, tag) || !header.read(countBytes, count))
        return false;
    if (tag != dimensionTag)
        return true; // no dimensions (or no valid list), nothing the library will copy

    for (uint64_t i = 0; i < count; ++i)
    {
        uint64_t nameLength = 0, length = 0;
        if (!header.read(countBytes, nameLength) || nameLength > NC_MAX_NAME)
            return false;
        const uint64_t padded = (nameLength + 3) / 4 * 4;
        if (!header.skip(padded) || !header.read(countBytes, length))
            return false;
    }
    return true;
}
