/*
 * Finds an Ambisonics declaration and judges whether it can be rendered, by two independent
 * routes. findInMp4 walks the nested boxes from moov down to a sample entry and hands the SA3D
 * payload to fromSa3dPayload; fromOpusHead works on header bytes the caller already has. Both
 * routes build their result with usable or refused, so a declaration they return has either a
 * layout or a refusal text, while nullopt means that none was found. Boxes are kept as absolute
 * file positions and the helpers that read seek first, so they can share one stream in any order.
 */
#include "AmbisonicsDeclaration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using Declaration = AmbisonicsDeclaration;

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    // The casts come before the shifts because a uint8_t promotes to int, where a first byte of
    // 0x80 or more shifted by 24 would not fit.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t bigEndian16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

Declaration refused(Declaration::Origin origin, std::string why)
{
    Declaration declaration;
    declaration.origin = origin;
    declaration.refusal = std::move(why);
    return declaration;
}

Declaration usable(Declaration::Origin origin, Declaration::Layout layout)
{
    Declaration declaration;
    declaration.origin = origin;
    declaration.layout = layout;
    return declaration;
}

std::string ordinalOrder(std::uint64_t order)
{
    return "order-" + std::to_string(order) + " Ambisonics";
}

// Packs the letters in the order bigEndian32 reads them, so the result compares directly with a
// type from the file: "moov" gives 0x6d6f6f76. The array of 5 is four letters and the terminator,
// so a literal of another length does not compile.
constexpr std::uint32_t fourCc(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

// One box of an MP4 file: where its payload lies. A file made by hand or cut short may
// claim anything; every box must lie within its parent.
struct Box
{
    std::uint32_t type = 0;
    std::int64_t payloadStart = 0;
    // One past the last byte, counted from the start of the file like payloadStart.
    std::int64_t end = 0;
};

// The boxes between start and end, in order. Stops at the first box that does not fit (what
// follows it cannot be found anyway) and after a generous number of boxes, so that a
// malformed file cannot keep the walk busy.
std::vector<Box> childBoxes(std::istream& file, std::int64_t start, std::int64_t end)
{
    constexpr int mostBoxes = 4096;
    std::vector<Box> boxes;
    std::int64_t position = start;
    while (position + 8 <= end && static_cast<int>(boxes.size()) < mostBoxes)
    {
        std::array<std::uint8_t, 16> header{};
        // A read that ran past the end leaves the stream in a failed state, in which later seeks
        // and reads would fail too; clearing comes first for that reason.
        file.clear();
        file.seekg(position);
        if (!file.read(reinterpret_cast<char*>(header.data()), 8))
            break;
        std::uint64_t size = bigEndian32(header.data());
        Box box;
        box.type = bigEndian32(header.data() + 4);
        box.payloadStart = position + 8;
        // A size of 1 says that the real size is the 64-bit number after the type. The stream
        // already stands there, so it is read without a seek, and the payload begins 16 bytes in
        // instead of 8.
        if (size == 1)
        {
            if (position + 16 > end || !file.read(reinterpret_cast<char*>(header.data() + 8), 8))
                break;
            size = (std::uint64_t(bigEndian32(header.data() + 8)) << 32) | bigEndian32(header.data() + 12);
            box.payloadStart = position + 16;
        }
        else if (size == 0)
        {
            // A size of 0 stands for a box that runs to the end of the range being walked.
            size = static_cast<std::uint64_t>(end - position);
        }
        // The lower bound keeps the walk moving forward: a claimed size of 4 would put the next
        // header inside this one. Comparing unsigned also catches 64-bit sizes beyond the signed
        // range before the cast below.
        if (size < static_cast<std::uint64_t>(box.payloadStart - position) ||
            size > static_cast<std::uint64_t>(end - position))
            break;
        box.end = position + static_cast<std::int64_t>(size);
        boxes.push_back(box);
        position = box.end;
    }
    // Boxes found before a break are kept, so a damaged tail does not hide a moov that lies in
    // front of it.
    return boxes;
}

std::optional<Box> firstOfType(const std::vector<Box>& boxes, std::uint32_t type)
{
    for (const auto& box : boxes)
        if (box.type == type)
            return box;
    return std::nullopt;
}

std::vector<std::uint8_t> payloadOf(std::istream& file, const Box& box, std::int64_t limit)
{
    // The length cannot be negative for a box from childBoxes, which accepts none that ends before
    // its payload starts.
    const auto length = std::min(box.end - box.payloadStart, limit);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    file.clear();
    file.seekg(box.payloadStart);
    // A short read gives an empty vector, never a partly filled one, so callers can judge success
    // by the size.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), length))
        bytes.clear();
    return bytes;
}

std::optional<std::uint32_t> trackIdOf(std::istream& file, const Box& tkhd)
{
    // 24 bytes cover the longer case. After 4 bytes of version and flags, two 32-bit times put the
    // ID at 12, and two 64-bit times put it at 20, where it ends at 24.
    const auto bytes = payloadOf(file, tkhd, 24);
    if (bytes.size() < 4)
        return std::nullopt;
    // Version 1 has 64-bit creation and modification times before the ID.
    const size_t at = bytes[0] == 1 ? 20 : 12;
    if (bytes.size() < at + 4)
        return std::nullopt;
    return bigEndian32(bytes.data() + at);
}

bool isSoundTrack(std::istream& file, const Box& mdia)
{
    const auto children = childBoxes(file, mdia.payloadStart, mdia.end);
    const auto hdlr = firstOfType(children, fourCc("hdlr"));
    if (!hdlr)
        return false;
    const auto bytes = payloadOf(file, *hdlr, 12);
    // The handler type lies at byte 8, after version and flags and one more 4-byte field.
    return bytes.size() == 12 && bigEndian32(bytes.data() + 8) == fourCc("soun");
}

// The boxes of an audio sample entry follow its fixed fields: 8 bytes of reserved fields and
// data reference index, 20 of the sound description, and 16 (QuickTime version 1) or 36
// (version 2) more.
std::optional<std::int64_t> sampleEntryBoxesStart(std::istream& file, const Box& entry)
{
    const auto bytes = payloadOf(file, entry, 10);
    if (bytes.size() < 10)
        return std::nullopt;
    const auto version = bigEndian16(bytes.data() + 8);
    // Gives 28 bytes for version 0, 44 for version 1 and 64 for version 2. Higher versions also
    // come out as 28 here, but the next line turns them away.
    const std::int64_t fixed = 28 + (version == 1 ? 16 : version == 2 ? 36 : 0);
    if (version > 2 || entry.payloadStart + fixed > entry.end)
        return std::nullopt;
    return entry.payloadStart + fixed;
}

std::optional<Declaration> sa3dOfSampleTable(std::istream& file, const Box& stbl)
{
    const auto stsd = firstOfType(childBoxes(file, stbl.payloadStart, stbl.end), fourCc("stsd"));
    if (!stsd || stsd->end - stsd->payloadStart < 8)
        return std::nullopt;
    // stsd is a full box (version and flags) with an entry count before its entries.
    for (const auto& entry : childBoxes(file, stsd->payloadStart + 8, stsd->end))
    {
        const auto boxesStart = sampleEntryBoxesStart(file, entry);
        // An entry whose layout is not understood does not end the search, as a later one may
        // still hold the box.
        if (!boxesStart)
            continue;
        if (const auto sa3d = firstOfType(childBoxes(file, *boxesStart, entry.end), fourCc("SA3D")))
        {
            // A real box is a few dozen bytes; the limit only keeps a forged size from
            // allocating much.
            const auto payload = payloadOf(file, *sa3d, 4096);
            // The first SA3D box found decides, even when it is refused; later entries are not
            // looked at.
            return Declaration::fromSa3dPayload(payload.data(), payload.size());
        }
    }
    return std::nullopt;
}
} // namespace

std::string AmbisonicsDeclaration::originText() const
{
    return origin == Origin::sa3dBox ? "its SA3D box" : "its Opus channel mapping (family 2)";
}

// The payload is version (1 byte), type (1), order (4), ordering (1), normalisation (1), channel
// count (4), then 4 bytes of channel map per channel. A usable box therefore needs 12 + 4 * 4 = 28
// bytes, and bytes beyond those are ignored. The checks run one after another, so a box with
// several problems is refused for the first one met.
AmbisonicsDeclaration AmbisonicsDeclaration::fromSa3dPayload(const std::uint8_t* payload, std::size_t size)
{
    constexpr auto origin = Origin::sa3dBox;
    constexpr std::size_t fixedBytes = 12;
    // Must come before the fields are read, since they reach up to byte 11.
    if (size < fixedBytes)
        return refused(origin, "its SA3D box is cut short (" + std::to_string(size) + " bytes)");
    const unsigned version = payload[0];
    const unsigned type = payload[1];
    const std::uint32_t order = bigEndian32(payload + 2);
    const unsigned ordering = payload[6];
    const unsigned normalisation = payload[7];
    const std::uint32_t channels = bigEndian32(payload + 8);

    if (version != 0)
        return refused(origin,
                       "its SA3D box is of version " + std::to_string(version) + ", which is not known here");
    // The low bits give the kind of Ambisonics (0: periphonic, the only one defined); the
    // top bit says that two head-locked stereo channels follow the Ambisonic ones.
    if ((type & 0x7f) != 0)
        return refused(origin, "its SA3D box declares Ambisonics of type " + std::to_string(type & 0x7f) +
                                   ", not periphonic (type 0)");
    if (order != 1)
        return refused(origin, "its SA3D box declares " + ordinalOrder(order) +
                                   "; only first order (4 channels) can be rendered");
    // A type of 0x80 passes the test of the low bits and is refused here; 0x81 has already been
    // refused there as type 1.
    if ((type & 0x80) != 0)
        return refused(origin, "its SA3D box declares head-locked stereo channels beside the Ambisonics, "
                               "which cannot be rendered");

    // The public layout of the box defines only ACN order with SN3D (0 and 0). Tools that
    // write FuMa files mark them with ordering 1 and normalisation 2, which is taken here as
    // W, X, Y, Z with maxN weighting.
    std::optional<Layout> layout;
    // The two fields count only as a pair: ordering 0 with normalisation 2 is refused, though each
    // value occurs in a known layout.
    if (ordering == 0 && normalisation == 0)
        layout = Layout::ambix;
    else if (ordering == 1 && normalisation == 2)
        layout = Layout::fuma;
    else
        return refused(origin, "its SA3D box declares channel ordering " + std::to_string(ordering) +
                                   " with normalisation " + std::to_string(normalisation) +
                                   "; known are ambiX (0 and 0) and FuMa (1 and 2)");

    if (channels != 4)
        return refused(origin, "its SA3D box declares " + std::to_string(channels) +
                                   " channels for first-order Ambisonics, which has 4");
    // channels is known to be 4 by now, so the product is 16. Tested before the channel check, a
    // huge count could wrap it where size_t has 32 bits.
    if (size < fixedBytes + 4 * std::size_t(channels))
        return refused(origin, "its SA3D box is cut short (" + std::to_string(size) + " bytes)");
    std::string map;
    bool identity = true;
    for (std::uint32_t c = 0; c < channels; ++c)
    {
        const auto mapped = bigEndian32(payload + fixedBytes + 4 * c);
        // Once false, identity stays false, but the loop runs on so that the message can show the
        // whole map, such as "1, 0, 2, 3".
        identity = identity && mapped == c;
        map += (c == 0 ? "" : ", ") + std::to_string(mapped);
    }
    if (!identity)
        return refused(origin, "its SA3D box maps the channels as " + map +
                                   "; only the stored order (0, 1, 2, 3) can be rendered");
    return usable(origin, *layout);
}

std::optional<AmbisonicsDeclaration> AmbisonicsDeclaration::fromOpusHead(const std::uint8_t* data,
                                                                         std::size_t size)
{
    constexpr auto origin = Origin::opusMapping;
    constexpr std::size_t familyAt = 18;
    static constexpr std::array<std::uint8_t, 8> magic = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd'};
    // Requiring more than 18 bytes makes the family byte readable, and with it the 8 bytes
    // compared with magic and the channel count at byte 9.
    if (data == nullptr || size <= familyAt || !std::equal(magic.begin(), magic.end(), data))
        return std::nullopt;
    const unsigned channels = data[9];
    const unsigned family = data[familyAt];
    // Refused instead of left empty, because such a stream does declare Ambisonics and the caller
    // can then say why it is not rendered.
    if (family == 3)
        return refused(origin,
                       "its Opus stream carries Ambisonics through a demixing matrix (channel mapping "
                       "family 3), which cannot be rendered");
    if (family != 2)
        return std::nullopt;

    // (order + 1)^2 Ambisonic channels, optionally followed by two of head-locked stereo.
    const auto side = static_cast<unsigned>(std::sqrt(static_cast<double>(channels)));
    // The cast above rounds down, so side * side is the largest square that fits. 4 channels give
    // side 2 and extra 0, 6 give 2 and 2, and 11 give 3 and 2; 5 channels leave 1 over, which fits
    // no layout.
    const unsigned extra = channels - side * side;
    if (side == 0 || (extra != 0 && extra != 2))
        return refused(origin, "its Opus channel mapping (family 2) gives " + std::to_string(channels) +
                                   " channels, which is no Ambisonic layout");
    // side is the order plus 1. It is at least 1 here, so side - 1 cannot wrap around.
    if (side != 2)
        return refused(origin, "its Opus channel mapping (family 2) declares " + ordinalOrder(side - 1) +
                                   "; only first order (4 channels) can be rendered");
    // Six channels end here: four of first order and two of stereo.
    if (extra != 0)
        return refused(origin,
                       "its Opus channel mapping (family 2) declares head-locked stereo channels beside "
                       "the Ambisonics, which cannot be rendered");
    return usable(origin, Layout::ambix);
}

std::optional<AmbisonicsDeclaration> AmbisonicsDeclaration::findInMp4(std::istream& file,
                                                                      std::uint32_t trackId)
{
    file.clear();
    file.seekg(0, std::ios::end);
    const std::int64_t fileEnd = file.tellg();
    // tellg gives -1 when the seek failed, so a stream that cannot seek leaves here along with an
    // empty file.
    if (fileEnd <= 0)
        return std::nullopt;
    // The walk reads box headers and jumps over payloads, so media data in front of moov costs one
    // step whatever its size.
    const auto top = childBoxes(file, 0, fileEnd);
    const auto moov = firstOfType(top, fourCc("moov"));
    if (!moov)
        return std::nullopt;
    for (const auto& trak : childBoxes(file, moov->payloadStart, moov->end))
    {
        if (trak.type != fourCc("trak"))
            continue;
        const auto trackBoxes = childBoxes(file, trak.payloadStart, trak.end);
        const auto tkhd = firstOfType(trackBoxes, fourCc("tkhd"));
        const auto mdia = firstOfType(trackBoxes, fourCc("mdia"));
        // The tests for missing boxes must stay first, as the later ones dereference tkhd and
        // mdia. An ID that could not be read is an empty optional, which compares unequal to any
        // trackId, so that track is skipped.
        if (!tkhd || !mdia || trackIdOf(file, *tkhd) != trackId || !isSoundTrack(file, *mdia))
            continue;
        const auto minf = firstOfType(childBoxes(file, mdia->payloadStart, mdia->end), fourCc("minf"));
        // The wanted track has been found by now, so a missing box ends the search instead of
        // moving on to the next trak.
        if (!minf)
            return std::nullopt;
        const auto stbl = firstOfType(childBoxes(file, minf->payloadStart, minf->end), fourCc("stbl"));
        if (!stbl)
            return std::nullopt;
        return sa3dOfSampleTable(file, *stbl);
    }
    return std::nullopt;
}
