#pragma once

// MP4 boxes made by hand for the tests, and the patch that puts a box into a sample entry of
// a file ffmpeg made (ffmpeg writes no SA3D box of its own, nor a 360 video's boxes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mp4
{
inline std::string u8(unsigned value)
{
    return std::string(1, static_cast<char>(value & 0xff));
}

inline std::string u16(unsigned value)
{
    return u8(value >> 8) + u8(value);
}

inline std::string u32(std::uint32_t value)
{
    return u16(value >> 16) + u16(value & 0xffff);
}

inline std::string u64(std::uint64_t value)
{
    return u32(static_cast<std::uint32_t>(value >> 32)) + u32(static_cast<std::uint32_t>(value));
}

inline std::string zeros(size_t count)
{
    return std::string(count, '\0');
}

inline std::string box(const std::string& type, const std::string& payload)
{
    return u32(static_cast<std::uint32_t>(8 + payload.size())) + type + payload;
}

// The same box with a 64-bit size (size field 1).
inline std::string largeBox(const std::string& type, const std::string& payload)
{
    return u32(1) + type + u64(16 + payload.size()) + payload;
}

inline std::string fullBox(const std::string& type, unsigned version, const std::string& payload)
{
    return box(type, u8(version) + zeros(3) + payload);
}

// The spatial-audio box: version, type, order, channel ordering, normalisation, channel count
// and the channel map.
inline std::string sa3d(unsigned type, std::uint32_t order, unsigned ordering, unsigned normalisation,
                        const std::vector<std::uint32_t>& channelMap, unsigned version = 0)
{
    std::string payload = u8(version) + u8(type) + u32(order) + u8(ordering) + u8(normalisation) +
                          u32(static_cast<std::uint32_t>(channelMap.size()));
    for (const auto channel : channelMap)
        payload += u32(channel);
    return box("SA3D", payload);
}

inline std::string ambixSa3d()
{
    return sa3d(0, 1, 0, 0, {0, 1, 2, 3});
}

inline std::string tkhd(std::uint32_t trackId, unsigned version = 0)
{
    if (version == 1)
        return fullBox("tkhd", 1, u64(0) + u64(0) + u32(trackId) + zeros(4) + u64(0) + zeros(60));
    return fullBox("tkhd", 0, u32(0) + u32(0) + u32(trackId) + zeros(4) + u32(0) + zeros(60));
}

inline std::string hdlr(const std::string& handler)
{
    return fullBox("hdlr", 0, u32(0) + handler + zeros(12) + "handler" + zeros(1));
}

// An audio sample entry: reserved fields and data reference index, the sound description of
// the given QuickTime version (0 as in ISO files, 1 or 2), then the entry's own boxes.
inline std::string audioEntry(const std::string& format, unsigned version, const std::string& boxes)
{
    std::string fields = zeros(6) + u16(1) + u16(version) + u16(0) + u32(0) + u16(4) + u16(16) + u16(0) +
                         u16(0) + u32(48000u << 16);
    if (version == 1)
        fields += u32(1024) + u32(4) + u32(16) + u32(2);
    if (version == 2)
        fields += u32(72) + u64(0x40E7700000000000ull) + u32(4) + u32(0x7F000000) + u32(24) + u32(12) +
                  u32(12) + u32(1);
    return box(format, fields + boxes);
}

inline std::string track(std::uint32_t trackId, const std::string& handler, const std::string& entries,
                         unsigned entryCount = 1, unsigned tkhdVersion = 0)
{
    const auto stbl = box("stbl", fullBox("stsd", 0, u32(entryCount) + entries) + fullBox("stts", 0, u32(0)));
    const auto mdia = box("mdia", fullBox("mdhd", 0, zeros(20)) + hdlr(handler) +
                                      box("minf", fullBox("smhd", 0, u32(0)) + stbl));
    return box("trak", tkhd(trackId, tkhdVersion) + mdia);
}

inline std::string file(const std::string& tracks, bool moovFirst = false)
{
    const auto ftyp = box("ftyp", std::string("isom") + u32(512) + "isomiso2mp41");
    const auto moov = box("moov", fullBox("mvhd", 0, zeros(96)) + tracks);
    const auto mdat = box("mdat", zeros(64));
    return moovFirst ? ftyp + moov + mdat : ftyp + mdat + moov;
}

namespace detail
{
inline std::uint32_t read32(const std::string& bytes, size_t at)
{
    return (std::uint32_t(std::uint8_t(bytes[at])) << 24) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

inline void write32(std::string& bytes, size_t at, std::uint32_t value)
{
    bytes.replace(at, 4, u32(value));
}

// The child of type `type` among the boxes in [start, end): its offset, or none. 32-bit
// sizes only, as ffmpeg writes these boxes.
inline std::optional<size_t> child(const std::string& bytes, size_t start, size_t end,
                                   const std::string& type)
{
    for (size_t at = start; at + 8 <= end;)
    {
        const auto size = read32(bytes, at);
        if (size < 8 || at + size > end)
            return std::nullopt;
        if (bytes.compare(at + 4, 4, type) == 0)
            return at;
        at += size;
    }
    return std::nullopt;
}
} // namespace detail

// The boxes a 360 video's sample entry carries (Google's Spherical Video V2): a
// monoscopic stereo box, and an equirectangular projection turned by yaw, pitch and roll
// (degrees).
inline std::string sphericalVideoBoxes(int yaw, int pitch, int roll)
{
    const auto degrees = [](int value) { return u32(static_cast<std::uint32_t>(value * 65536)); };
    const auto projection = box("proj", fullBox("prhd", 0, degrees(yaw) + degrees(pitch) + degrees(roll)) +
                                            fullBox("equi", 0, zeros(16)));
    return fullBox("st3d", 0, u8(0)) +
           box("sv3d", fullBox("svhd", 0, std::string("orvella test") + zeros(1)) + projection);
}

// Puts `insert` at the end of the first sample entry of the first track with this handler
// ("soun", "vide") of an MP4 or MOV file whose moov box follows its mdat (ffmpeg's
// default), so that no chunk offset moves, and grows every enclosing box by its size.
// Returns an empty text, or what is missing.
inline std::string insertIntoSampleEntry(std::string& bytes, const std::string& handlerType,
                                         const std::string& insert)
{
    using detail::child;
    const auto moov = child(bytes, 0, bytes.size(), "moov");
    const auto mdat = child(bytes, 0, bytes.size(), "mdat");
    if (!moov || !mdat)
        return "no moov or mdat box";
    if (*moov < *mdat)
        return "moov precedes mdat: the chunk offsets would move";
    const auto end = [&](size_t at) { return at + detail::read32(bytes, at); };
    for (size_t trak = *moov + 8; trak + 8 <= end(*moov); trak = end(trak))
    {
        if (bytes.compare(trak + 4, 4, "trak") != 0)
            continue;
        const auto mdia = child(bytes, trak + 8, end(trak), "mdia");
        const auto handler = mdia ? child(bytes, *mdia + 8, end(*mdia), "hdlr") : std::nullopt;
        if (!handler || bytes.compare(*handler + 16, 4, handlerType) != 0)
            continue;
        const auto minf = child(bytes, *mdia + 8, end(*mdia), "minf");
        const auto stbl = minf ? child(bytes, *minf + 8, end(*minf), "stbl") : std::nullopt;
        const auto stsd = stbl ? child(bytes, *stbl + 8, end(*stbl), "stsd") : std::nullopt;
        if (!stsd)
            return "the " + handlerType + " track has no sample description";
        const size_t entry = *stsd + 16;
        const size_t entryEnd = end(entry);
        bytes.insert(entryEnd, insert);
        const auto grow = static_cast<std::uint32_t>(insert.size());
        for (const size_t at : {entry, *stsd, *stbl, *minf, *mdia, trak, *moov})
            detail::write32(bytes, at, detail::read32(bytes, at) + grow);
        return {};
    }
    return "no " + handlerType + " track";
}

inline std::string insertIntoAudioSampleEntry(std::string& bytes, const std::string& insert)
{
    return insertIntoSampleEntry(bytes, "soun", insert);
}
} // namespace mp4
