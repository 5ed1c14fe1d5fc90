// What a file declares about its Ambisonics: SA3D boxes and Opus identification headers made
// by hand, and the walk through an MP4's boxes that finds the SA3D box of one track.
#include "AmbisonicsDeclaration.h"
#include "Mp4Boxes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
using Layout = AmbisonicsDeclaration::Layout;

struct Expected
{
    std::optional<Layout> layout;
    // A piece of the refusal when the layout is refused.
    std::string refusal;
};

AmbisonicsDeclaration fromBox(const std::string& box)
{
    // The payload follows the 8 bytes of size and type.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(box.data());
    return AmbisonicsDeclaration::fromSa3dPayload(bytes + 8, box.size() - 8);
}

::testing::AssertionResult declares(const std::optional<AmbisonicsDeclaration>& found,
                                    const Expected& expected)
{
    if (!found)
        return ::testing::AssertionFailure() << "no declaration found";
    if (expected.layout)
    {
        if (found->layout != expected.layout || !found->refusal.empty())
            return ::testing::AssertionFailure() << "layout " << (found->layout ? int(*found->layout) : -1)
                                                 << ", refusal \"" << found->refusal << "\"";
        return ::testing::AssertionSuccess();
    }
    if (found->layout)
        return ::testing::AssertionFailure() << "accepted as layout " << int(*found->layout);
    if (found->refusal.find(expected.refusal) == std::string::npos)
        return ::testing::AssertionFailure() << "refusal \"" << found->refusal << "\"";
    return ::testing::AssertionSuccess();
}

std::string opusHead(unsigned channels, unsigned family)
{
    std::string head = "OpusHead" + mp4::u8(1) + mp4::u8(channels) + mp4::u8(0x38) + mp4::u8(0x01) +
                       mp4::u8(0x80) + mp4::u8(0xbb) + mp4::zeros(2) + mp4::zeros(2) + mp4::u8(family);
    if (family != 0)
    {
        head += mp4::u8(channels) + mp4::u8(0);
        for (unsigned c = 0; c < channels; ++c)
            head += mp4::u8(c);
    }
    return head;
}

std::optional<AmbisonicsDeclaration> fromOpus(const std::string& head)
{
    return AmbisonicsDeclaration::fromOpusHead(reinterpret_cast<const std::uint8_t*>(head.data()),
                                               head.size());
}

std::optional<AmbisonicsDeclaration> findIn(const std::string& file, std::uint32_t trackId)
{
    std::istringstream stream(file);
    return AmbisonicsDeclaration::findInMp4(stream, trackId);
}
} // namespace

TEST(AmbisonicsDeclaration, Sa3dBoxesGiveTheLayoutOrWhyItCannotBeRendered)
{
    using mp4::sa3d;
    struct Case
    {
        std::string name;
        std::string box;
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"ambiX", sa3d(0, 1, 0, 0, {0, 1, 2, 3}), {Layout::ambix, {}}},
        {"FuMa as FuMa-writing tools mark it", sa3d(0, 1, 1, 2, {0, 1, 2, 3}), {Layout::fuma, {}}},
        {"second order", sa3d(0, 2, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8}), {std::nullopt, "order-2 Ambisonics"}},
        {"zeroth order", sa3d(0, 0, 0, 0, {0}), {std::nullopt, "order-0 Ambisonics"}},
        {"non-periphonic", sa3d(1, 1, 0, 0, {0, 1, 2, 3}), {std::nullopt, "type 1, not periphonic"}},
        {"head-locked stereo after the Ambisonics",
         sa3d(0x80, 1, 0, 0, {0, 1, 2, 3, 4, 5}),
         {std::nullopt, "head-locked stereo"}},
        {"N3D weighting", sa3d(0, 1, 0, 1, {0, 1, 2, 3}), {std::nullopt, "ordering 0 with normalisation 1"}},
        {"FuMa order with SN3D",
         sa3d(0, 1, 1, 0, {0, 1, 2, 3}),
         {std::nullopt, "ordering 1 with normalisation 0"}},
        {"ACN order with maxN",
         sa3d(0, 1, 0, 2, {0, 1, 2, 3}),
         {std::nullopt, "ordering 0 with normalisation 2"}},
        {"channels swapped by the map",
         sa3d(0, 1, 0, 0, {1, 0, 2, 3}),
         {std::nullopt, "maps the channels as 1, 0, 2, 3"}},
        {"last channel mapped elsewhere", sa3d(0, 1, 0, 0, {0, 1, 2, 2}), {std::nullopt, "0, 1, 2, 2"}},
        {"three channels for first order",
         sa3d(0, 1, 0, 0, {0, 1, 2}),
         {std::nullopt, "declares 3 channels"}},
        {"unknown version", sa3d(0, 1, 0, 0, {0, 1, 2, 3}, 1), {std::nullopt, "version 1"}},
        {"no channel map",
         mp4::box("SA3D", mp4::u8(0) + mp4::u8(0) + mp4::u32(1) + mp4::u8(0) + mp4::u8(0) + mp4::u32(4) +
                              mp4::u32(0)),
         {std::nullopt, "cut short (16 bytes)"}},
        {"fixed fields cut short",
         mp4::box("SA3D", mp4::u8(0) + mp4::u8(0) + mp4::u32(1)),
         {std::nullopt, "cut short (6 bytes)"}},
    };
    for (const auto& c : cases)
    {
        const auto declaration = fromBox(c.box);
        EXPECT_TRUE(declares(declaration, c.expected)) << c.name;
        EXPECT_EQ(declaration.origin, AmbisonicsDeclaration::Origin::sa3dBox) << c.name;
    }
}

TEST(AmbisonicsDeclaration, OpusHeadersDeclareAmbisonicsOnlyWithMappingFamilyTwo)
{
    struct Case
    {
        std::string name;
        std::string head;
        std::optional<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"family 2, 4 channels", opusHead(4, 2), Expected{Layout::ambix, {}}},
        {"family 2, second order", opusHead(9, 2), Expected{std::nullopt, "order-2 Ambisonics"}},
        {"family 2, third order", opusHead(16, 2), Expected{std::nullopt, "order-3 Ambisonics"}},
        {"family 2, first order and head-locked stereo", opusHead(6, 2),
         Expected{std::nullopt, "head-locked"}},
        {"family 2, 5 channels", opusHead(5, 2), Expected{std::nullopt, "5 channels, which is no Ambisonic"}},
        {"family 3 (demixing matrix)", opusHead(4, 3), Expected{std::nullopt, "demixing matrix"}},
        {"family 0, stereo", opusHead(2, 0), std::nullopt},
        {"family 1, quad", opusHead(4, 1), std::nullopt},
        {"family 255, 4 channels", opusHead(4, 255), std::nullopt},
        {"not an Opus header", "OpusTags" + opusHead(4, 2).substr(8), std::nullopt},
        {"cut before the family", opusHead(4, 2).substr(0, 18), std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto declaration = fromOpus(c.head);
        if (!c.expected)
        {
            EXPECT_FALSE(declaration.has_value()) << c.name;
            continue;
        }
        EXPECT_TRUE(declares(declaration, *c.expected)) << c.name;
        EXPECT_EQ(declaration->origin, AmbisonicsDeclaration::Origin::opusMapping) << c.name;
    }
    EXPECT_FALSE(AmbisonicsDeclaration::fromOpusHead(nullptr, 0).has_value());
}

// The box lies behind the sample entry's fixed fields, whose length depends on the entry's
// QuickTime version; a walk that miscounts them reads the entry's samples as boxes.
TEST(AmbisonicsDeclaration, TheSa3dBoxIsFoundInTheAudioSampleEntryOfTheTrackAsked)
{
    using namespace mp4;
    const auto fuma = sa3d(0, 1, 1, 2, {0, 1, 2, 3});
    const auto esds = fullBox("esds", 0, zeros(30));
    const auto video = track(1, "vide", box("avc1", zeros(78) + ambixSa3d()));
    struct Case
    {
        std::string name;
        std::string file;
        std::uint32_t trackId;
        std::optional<Expected> expected;
    };
    const std::vector<Case> cases = {
        {"mp4a after esds", file(track(1, "soun", audioEntry("mp4a", 0, esds + ambixSa3d()))), 1,
         Expected{Layout::ambix, {}}},
        {"mp4a, before esds", file(track(1, "soun", audioEntry("mp4a", 0, fuma + esds))), 1,
         Expected{Layout::fuma, {}}},
        {"QuickTime version 1 entry", file(track(1, "soun", audioEntry("mp4a", 1, esds + fuma))), 1,
         Expected{Layout::fuma, {}}},
        {"lpcm, QuickTime version 2 entry", file(track(2, "soun", audioEntry("lpcm", 2, fuma))), 2,
         Expected{Layout::fuma, {}}},
        {"Opus entry with dOps",
         file(track(1, "soun", audioEntry("Opus", 0, box("dOps", zeros(11)) + ambixSa3d()))), 1,
         Expected{Layout::ambix, {}}},
        {"a refused box is still reported",
         file(track(1, "soun", audioEntry("mp4a", 0, sa3d(0, 2, 0, 0, {0})))), 1,
         Expected{std::nullopt, "order-2"}},
        {"the second of two sample entries",
         file(track(1, "soun", audioEntry("mp4a", 0, esds) + audioEntry("mp4a", 0, esds + fuma), 2)), 1,
         Expected{Layout::fuma, {}}},
        {"moov before mdat", file(track(1, "soun", audioEntry("mp4a", 0, esds + fuma)), true), 1,
         Expected{Layout::fuma, {}}},
        {"tkhd of version 1", file(track(7, "soun", audioEntry("mp4a", 0, fuma), 1, 1)), 7,
         Expected{Layout::fuma, {}}},
        {"64-bit box sizes",
         box("ftyp", "isom") + largeBox("moov", fullBox("mvhd", 0, zeros(96)) +
                                                    track(1, "soun", audioEntry("mp4a", 0, esds + fuma))),
         1, Expected{Layout::fuma, {}}},
        {"audio track 2 asked, beside video track 1 with a box",
         file(video + track(2, "soun", audioEntry("mp4a", 0, esds + fuma))), 2, Expected{Layout::fuma, {}}},
        {"the box belongs to another audio track",
         file(track(1, "soun", audioEntry("mp4a", 0, esds + fuma)) +
              track(2, "soun", audioEntry("mp4a", 0, esds))),
         2, std::nullopt},
        {"a video track's box is no audio declaration", file(video), 1, std::nullopt},
        {"nor is a box in a track of timed metadata",
         file(track(1, "meta", audioEntry("mp4a", 0, ambixSa3d()))), 1, std::nullopt},
        {"no box", file(track(1, "soun", audioEntry("mp4a", 0, esds))), 1, std::nullopt},
        {"box nested in esds", file(track(1, "soun", audioEntry("mp4a", 0, box("esds", ambixSa3d())))), 1,
         std::nullopt},
        {"not MP4 at all", "RIFF\x24\0\0\0WAVEfmt ", 1, std::nullopt},
        {"empty", "", 1, std::nullopt},
    };
    for (const auto& c : cases)
    {
        const auto found = findIn(c.file, c.trackId);
        if (!c.expected)
            EXPECT_FALSE(found.has_value()) << c.name;
        else
            EXPECT_TRUE(declares(found, *c.expected)) << c.name;
    }
}

// Sizes that point past their parent, or that loop, end the walk: nothing is found and
// nothing is read out of bounds.
TEST(AmbisonicsDeclaration, BrokenBoxSizesEndTheWalkWithoutADeclaration)
{
    using namespace mp4;
    const auto good = file(track(1, "soun", audioEntry("mp4a", 0, ambixSa3d())));
    ASSERT_TRUE(findIn(good, 1).has_value());

    const auto moovAt = good.find("moov") - 4;
    const auto stsdAt = good.find("stsd") - 4;
    const auto entryAt = good.find("mp4a") - 4;
    const auto sa3dAt = good.find("SA3D") - 4;
    struct Case
    {
        std::string name;
        size_t at;
        std::uint32_t size;
    };
    const std::vector<Case> cases = {
        {"moov longer than the file", moovAt, 0x7fffffff},
        {"sample entry longer than stsd", entryAt, 0x10000},
        {"stsd shorter than its header", stsdAt, 4},
        {"SA3D longer than its entry", sa3dAt, 0x1000},
        {"SA3D size below its header", sa3dAt, 3},
    };
    for (const auto& c : cases)
    {
        auto broken = good;
        broken.replace(c.at, 4, u32(c.size));
        EXPECT_FALSE(findIn(broken, 1).has_value()) << c.name;
    }
    EXPECT_FALSE(findIn(good.substr(0, sa3dAt + 10), 1).has_value()) << "cut inside the box";
}
