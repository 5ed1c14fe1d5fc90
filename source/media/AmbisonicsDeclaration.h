#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

// What a media file says about the Ambisonics it carries, where it says anything: the
// spatial-audio box (SA3D) in an MP4 or QuickTime audio sample entry, or an Opus stream's
// channel mapping family 2 (Ambisonics in ACN order with SN3D weighting). Either the layout
// the render can use, or why the declared layout cannot be rendered.
struct AmbisonicsDeclaration
{
    enum class Layout
    {
        ambix, // ACN channel order (W, Y, Z, X), SN3D
        fuma   // W, X, Y, Z, maxN (W at -3 dB)
    };

    enum class Origin
    {
        sa3dBox,
        opusMapping
    };

    Origin origin = Origin::sa3dBox;
    // Set when the declared layout is one the render can use.
    std::optional<Layout> layout;
    // Set instead when it is not: what the file declares, as a clause ("its SA3D box
    // declares order-2 Ambisonics, ...").
    std::string refusal;

    // "its SA3D box" or "its Opus channel mapping (family 2)", for messages.
    std::string originText() const;

    // The box's payload, after its size and type.
    static AmbisonicsDeclaration fromSa3dPayload(const std::uint8_t* payload, std::size_t size);

    // The Opus identification header as FFmpeg exposes it (the codec's extradata, "OpusHead"
    // and what follows). Empty when the header declares no Ambisonics (mapping families 0, 1
    // and 255) or is not an Opus header at all.
    static std::optional<AmbisonicsDeclaration> fromOpusHead(const std::uint8_t* data, std::size_t size);

    // The SA3D box of the audio track with this track ID (as the track's tkhd box gives it),
    // looked for in every sample entry of moov/trak/mdia/minf/stbl/stsd. Empty when the track
    // has none, or the file is not laid out as MP4 boxes.
    static std::optional<AmbisonicsDeclaration> findInMp4(std::istream& file, std::uint32_t trackId);
};
