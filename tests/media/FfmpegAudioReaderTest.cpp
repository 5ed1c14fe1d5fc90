// The FFmpeg reader on files made by Debian's ffmpeg command: every sample in its place and
// no sample more or less than the source had, through each codec's delay and padding.
#include "FfmpegAudioReader.h"
#include "MediaTestSupport.h"
#include "Mp4Boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr int rate = 48000;
constexpr int length = rate;
constexpr int channelCount = 4;

// Noise, different on every channel, for the lossless codecs.
media::Channels noise()
{
    std::mt19937 random(30);
    std::uniform_int_distribution<std::int32_t> uniform(-(1 << 21), 1 << 21);
    media::Channels channels(channelCount, std::vector<std::int32_t>(length));
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = uniform(random);
    return channels;
}

// One click a channel, each at its own time, for the lossy codecs: where a click comes out
// shows both that no sample moved and that no channel moved.
int clickAt(int channel)
{
    return 6000 + 9000 * channel;
}

media::Channels clicks()
{
    media::Channels channels(channelCount, std::vector<std::int32_t>(length));
    for (int c = 0; c < channelCount; ++c)
        channels[static_cast<size_t>(c)][static_cast<size_t>(clickAt(c))] = 1 << 22;
    return channels;
}

// Everything a reader gives, read in pieces of awkward sizes so that pieces end inside
// decoded frames.
struct Decoded
{
    std::vector<std::vector<float>> channels;
    std::string failure;
};

Decoded readAll(SampleStream& reader)
{
    Decoded decoded;
    decoded.channels.resize(static_cast<size_t>(reader.numChannels()));
    std::vector<std::vector<float>> piece(decoded.channels.size(), std::vector<float>(4099));
    std::vector<float*> pointers;
    for (auto& channel : piece)
        pointers.push_back(channel.data());
    for (int round = 0;; ++round)
    {
        const int wanted = round % 2 == 0 ? 4099 : 733;
        const int got = reader.read(pointers.data(), wanted);
        if (got < 0)
        {
            decoded.failure = reader.failure();
            return decoded;
        }
        for (size_t c = 0; c < piece.size(); ++c)
            decoded.channels[c].insert(decoded.channels[c].end(), piece[c].begin(), piece[c].begin() + got);
        if (got < wanted)
        {
            if (reader.read(pointers.data(), 10) != 0)
                decoded.failure = "a read after the end gave samples";
            return decoded;
        }
    }
}

std::unique_ptr<FfmpegAudioReader> openStream(const std::string& file, int stream = 0)
{
    std::string error;
    auto reader = FfmpegAudioReader::open(file, error);
    EXPECT_NE(reader, nullptr) << file << ": " << error;
    if (reader == nullptr)
        return nullptr;
    const auto refusal = reader->selectStream(stream);
    EXPECT_EQ(refusal, "") << file;
    return refusal.empty() ? std::move(reader) : nullptr;
}

struct Encoding
{
    std::string name;
    std::string extension;
    std::vector<std::string> arguments;
};

class FfmpegAudioReaderTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        if (!media::ffmpegInstalled())
            return;
        folder = std::make_unique<media::TempFolder>();
        media::writeWav24(folder->file("noise.wav"), noise(), rate);
        media::writeWav24(folder->file("clicks.wav"), clicks(), rate);
    }
    static void TearDownTestSuite() { folder.reset(); }

    // The source encoded as asked, once per name.
    static std::string encode(const std::string& source, const Encoding& encoding)
    {
        const auto out = folder->file(source + "-" + encoding.name + "." + encoding.extension);
        std::vector<std::string> arguments = {"-i", folder->file(source + ".wav")};
        arguments.insert(arguments.end(), encoding.arguments.begin(), encoding.arguments.end());
        arguments.push_back(out);
        EXPECT_TRUE(media::ffmpeg(arguments)) << encoding.name;
        return out;
    }

    static std::unique_ptr<media::TempFolder> folder;
};

std::unique_ptr<media::TempFolder> FfmpegAudioReaderTest::folder;
} // namespace

TEST_F(FfmpegAudioReaderTest, LosslessStreamsGiveTheSourceSamplesExactly)
{
    SKIP_WITHOUT_FFMPEG();
    const std::vector<Encoding> encodings = {
        {"flac-mkv", "mkv", {"-c:a", "flac"}},       {"flac-ogg", "ogg", {"-c:a", "flac"}},
        {"pcm-mov", "mov", {"-c:a", "pcm_s24le"}},   {"pcm-be-mov", "mov", {"-c:a", "pcm_s24be"}},
        {"float-mkv", "mkv", {"-c:a", "pcm_f32le"}}, {"alac-m4a", "m4a", {"-c:a", "alac"}},
    };
    const auto source = noise();
    for (const auto& encoding : encodings)
    {
        SCOPED_TRACE(encoding.name);
        const auto reader = openStream(encode("noise", encoding));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate(), rate);
        ASSERT_EQ(reader->numChannels(), channelCount);
        // Containers say their duration, but only the decoding says the length for sure.
        EXPECT_FALSE(reader->exactLength().has_value());
        ASSERT_TRUE(reader->estimatedLength().has_value());
        EXPECT_NEAR(static_cast<double>(*reader->estimatedLength()), length, length * 0.01);

        const auto decoded = readAll(*reader);
        ASSERT_EQ(decoded.failure, "");
        for (size_t c = 0; c < channelCount; ++c)
        {
            ASSERT_EQ(decoded.channels[c].size(), static_cast<size_t>(length)) << "channel " << c;
            for (size_t i = 0; i < decoded.channels[c].size(); ++i)
                ASSERT_EQ(decoded.channels[c][i], media::asFloat(source[c][i]))
                    << "channel " << c << " sample " << i;
        }
    }
}

// The encoders add priming samples at the start and padding at the end; FFmpeg reports them
// in the packets' skip data (AAC's priming through the MP4 edit list, Opus's pre-skip and end
// trimming) and, in MP4, in the shorter duration of the last packet.
TEST_F(FfmpegAudioReaderTest, LossyStreamsKeepEverySampleInPlaceAndNoneMore)
{
    SKIP_WITHOUT_FFMPEG();
    struct Case
    {
        Encoding encoding;
        bool exactLength;
    };
    const std::vector<Case> cases = {
        {{"aac-mp4", "mp4", {"-c:a", "aac"}}, true},
        {{"aac-mov", "mov", {"-c:a", "aac"}}, true},
        {{"opus-webm", "webm", {"-c:a", "libopus", "-mapping_family", "2"}}, true},
        {{"opus-ogg", "ogg", {"-c:a", "libopus", "-mapping_family", "2"}}, true},
        {{"opus-mp4", "mp4", {"-c:a", "libopus", "-mapping_family", "2"}}, true},
        // FFmpeg's Ogg demuxer counts the first Vorbis packet's samples, which its decoder
        // does not give, and so trims the end by that much too many (128 samples here):
        // the samples stay in place, the length is FFmpeg's.
        {{"vorbis-ogg", "ogg", {"-af", "channelmap=0|1|2|3:quad", "-c:a", "libvorbis"}}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoding.name);
        const auto reader = openStream(encode("clicks", c.encoding));
        ASSERT_NE(reader, nullptr);
        const auto decoded = readAll(*reader);
        ASSERT_EQ(decoded.failure, "");
        ASSERT_EQ(decoded.channels.size(), static_cast<size_t>(channelCount));
        const auto decodedLength = decoded.channels[0].size();
        if (c.exactLength)
            EXPECT_EQ(decodedLength, static_cast<size_t>(length));
        else
            EXPECT_LE(decodedLength, static_cast<size_t>(length));

        for (int channel = 0; channel < channelCount; ++channel)
        {
            const auto& samples = decoded.channels[static_cast<size_t>(channel)];
            size_t loudest = 0;
            for (size_t i = 0; i < samples.size(); ++i)
                if (std::fabs(samples[i]) > std::fabs(samples[loudest]))
                    loudest = i;
            EXPECT_EQ(static_cast<int>(loudest), clickAt(channel)) << "channel " << channel;
            EXPECT_GT(std::fabs(samples[loudest]), 0.2f) << "channel " << channel;
        }
    }
}

TEST_F(FfmpegAudioReaderTest, StreamsAreListedAsFfmpegNumbersThemAndOnlyAudioCanBeChosen)
{
    SKIP_WITHOUT_FFMPEG();
    const auto file = folder->file("three-streams.mkv");
    ASSERT_TRUE(media::writeVideoWithStereoAndScene(folder->file("clicks.wav"), file, 1));
    std::string error;
    const auto reader = FfmpegAudioReader::open(file, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->containerName(), "matroska,webm");
    const auto& streams = reader->streams();
    ASSERT_EQ(streams.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& stream = streams[static_cast<size_t>(i)];
        EXPECT_EQ(stream.index, i);
        EXPECT_EQ(stream.kind, media::probe(file, i, "codec_type"));
        EXPECT_EQ(stream.codec, media::probe(file, i, "codec_name"));
        if (stream.kind == "audio")
        {
            EXPECT_EQ(std::to_string(stream.channels), media::probe(file, i, "channels"));
            EXPECT_EQ(std::to_string(stream.sampleRate), media::probe(file, i, "sample_rate"));
        }
    }
    EXPECT_EQ(reader->selectStream(0), "stream 0 is video, not audio");
    EXPECT_EQ(reader->selectStream(3), "there is no stream 3");
    EXPECT_EQ(reader->selectStream(-1), "there is no stream -1");
    ASSERT_EQ(reader->selectStream(2), "");
    EXPECT_EQ(reader->selectedStream(), 2);
    EXPECT_EQ(reader->numChannels(), 4);
    // The video and the stereo stream interleave with it; only its own samples come out.
    const auto decoded = readAll(*reader);
    ASSERT_EQ(decoded.failure, "");
    const auto source = clicks();
    for (size_t c = 0; c < channelCount; ++c)
        for (size_t i = 0; i < source[c].size(); ++i)
            ASSERT_EQ(decoded.channels[c].at(i), media::asFloat(source[c][i]))
                << "channel " << c << " sample " << i;
}

// What a video written beside the rendered audio needs: the stream's time base, its start
// time and the time of its first sample, as ffprobe reports them.
TEST_F(FfmpegAudioReaderTest, TimeBaseStartAndFirstSampleTimeAreTheStreams)
{
    SKIP_WITHOUT_FFMPEG();
    const std::vector<Encoding> encodings = {
        {"aac-mp4", "mp4", {"-c:a", "aac"}},
        {"opus-webm", "webm", {"-c:a", "libopus", "-mapping_family", "2"}},
        {"delayed-flac-mkv", "mkv", {"-c:a", "flac", "-output_ts_offset", "2.5"}},
    };
    for (const auto& encoding : encodings)
    {
        SCOPED_TRACE(encoding.name);
        const auto file = encode("clicks", encoding);
        const auto reader = openStream(file);
        ASSERT_NE(reader, nullptr);
        const auto base = reader->timeBase();
        EXPECT_EQ(std::to_string(base.numerator) + "/" + std::to_string(base.denominator),
                  media::probe(file, 0, "time_base"));
        ASSERT_TRUE(reader->startTime().has_value());
        EXPECT_EQ(std::to_string(*reader->startTime()), media::probe(file, 0, "start_pts"));

        EXPECT_FALSE(reader->firstSampleTime().has_value());
        float sample = 0.0f;
        std::vector<float*> pointers(4, &sample);
        ASSERT_EQ(reader->read(pointers.data(), 1), 1);
        // ffprobe's first decoded frame (a frame of priming samples only is no frame).
        const auto frames = media::runTool({"ffprobe", "-v", "error", "-select_streams", "0", "-show_frames",
                                            "-show_entries", "frame=pts", "-of", "csv=p=0", file});
        ASSERT_TRUE(reader->firstSampleTime().has_value());
        EXPECT_EQ(std::to_string(*reader->firstSampleTime()),
                  frames.output.substr(0, frames.output.find('\n')));
    }
}

TEST_F(FfmpegAudioReaderTest, DeclarationsComeFromTheOpusMappingAndTheSa3dBox)
{
    SKIP_WITHOUT_FFMPEG();
    using Layout = AmbisonicsDeclaration::Layout;
    using Origin = AmbisonicsDeclaration::Origin;

    const auto plain = encode("clicks", {"aac-mp4", "mp4", {"-c:a", "aac"}});
    auto bytes = media::readBytes(plain);
    ASSERT_EQ(mp4::insertIntoAudioSampleEntry(bytes, mp4::sa3d(0, 1, 1, 2, {0, 1, 2, 3})), "");
    const auto declared = folder->file("declared.mp4");
    media::writeBytes(declared, bytes);

    struct Case
    {
        std::string name;
        std::string file;
        std::optional<Layout> layout;
        Origin origin;
    };
    const std::vector<Case> cases = {
        {"Opus, family 2",
         encode("clicks", {"opus-webm", "webm", {"-c:a", "libopus", "-mapping_family", "2"}}), Layout::ambix,
         Origin::opusMapping},
        {"Opus, family 1",
         encode("clicks", {"opus1-ogg",
                           "ogg",
                           {"-af", "channelmap=0|1|2|3:quad", "-c:a", "libopus", "-mapping_family", "1"}}),
         std::nullopt, Origin::opusMapping},
        {"MP4 without a box", plain, std::nullopt, Origin::sa3dBox},
        {"MP4 with a FuMa box", declared, Layout::fuma, Origin::sa3dBox},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto reader = openStream(c.file);
        ASSERT_NE(reader, nullptr);
        const auto& declaration = reader->declaration();
        if (!c.layout)
        {
            EXPECT_FALSE(declaration.has_value());
            continue;
        }
        ASSERT_TRUE(declaration.has_value());
        EXPECT_EQ(declaration->layout, c.layout);
        EXPECT_EQ(declaration->origin, c.origin);
        // The box changes nothing of the samples.
        const auto decoded = readAll(*reader);
        EXPECT_EQ(decoded.failure, "");
        EXPECT_EQ(decoded.channels.at(0).size(), static_cast<size_t>(length));
    }
}

// Bytes that arrive in order, as through a pipe: the same samples as from the file.
TEST_F(FfmpegAudioReaderTest, AByteSourceGivesTheSameSamplesAsTheFile)
{
    SKIP_WITHOUT_FFMPEG();
    for (const auto& encoding :
         std::vector<Encoding>{{"opus-ogg", "ogg", {"-c:a", "libopus", "-mapping_family", "2"}},
                               {"flac-mkv", "mkv", {"-c:a", "flac"}}})
    {
        SCOPED_TRACE(encoding.name);
        const auto file = encode("clicks", encoding);
        const auto fromFile = openStream(file);
        ASSERT_NE(fromFile, nullptr);
        const auto expected = readAll(*fromFile);

        const auto bytes = media::readBytes(file);
        size_t position = 0;
        std::string error;
        // Small, uneven pieces, as a pipe gives them.
        auto reader = FfmpegAudioReader::open(
            [&](std::uint8_t* buffer, int size)
            {
                const auto n = std::min({static_cast<size_t>(size), bytes.size() - position, size_t{1000}});
                std::copy_n(bytes.data() + position, n, buffer);
                position += n;
                return static_cast<int>(n);
            },
            error);
        ASSERT_NE(reader, nullptr) << error;
        ASSERT_EQ(reader->selectStream(0), "");
        const auto decoded = readAll(*reader);
        EXPECT_EQ(decoded.failure, "");
        EXPECT_EQ(decoded.channels, expected.channels);
        EXPECT_EQ(reader->declaration().has_value(), fromFile->declaration().has_value());
    }
}

TEST_F(FfmpegAudioReaderTest, BrokenInputFailsWithFfmpegsReason)
{
    SKIP_WITHOUT_FFMPEG();
    const auto mp4 = encode("noise", {"alac-mp4", "mp4", {"-c:a", "alac"}});
    const auto bytes = media::readBytes(mp4);
    const auto fastStart = folder->file("fast-start.mp4");
    ASSERT_TRUE(media::ffmpeg({"-i", mp4, "-c", "copy", "-movflags", "+faststart", fastStart}));
    const auto fastBytes = media::readBytes(fastStart);

    const auto write = [&](const std::string& name, const std::string& content)
    {
        const auto file = folder->file(name);
        media::writeBytes(file, content);
        return file;
    };
    struct Case
    {
        std::string name;
        std::string file;
        // A piece of the reason, from opening or from reading.
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"text", write("notes.mp4", "these are not samples"), "Invalid data"},
        {"empty", write("empty.mp4", ""), "Invalid data"},
        {"cut before its index", write("cut.mp4", bytes.substr(0, bytes.size() / 2)), "moov atom not found"},
        {"index first, samples cut", write("cut-fast.mp4", fastBytes.substr(0, fastBytes.size() / 2)),
         "failed at sample"},
        {"missing", folder->file("missing.mkv"), "No such file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto reader = FfmpegAudioReader::open(c.file, error);
        if (reader != nullptr)
        {
            ASSERT_EQ(reader->selectStream(0), "");
            error = readAll(*reader).failure;
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }

    // A pipe that breaks part-way.
    size_t position = 0;
    std::string error;
    auto reader = FfmpegAudioReader::open(
        [&](std::uint8_t* buffer, int size)
        {
            if (position > 200000)
                return -1;
            const auto n = std::min(static_cast<size_t>(size), size_t{4096});
            std::copy_n(fastBytes.data() + position, n, buffer);
            position += n;
            return static_cast<int>(n);
        },
        error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->selectStream(0), "");
    const auto failure = readAll(*reader).failure;
    EXPECT_NE(failure.find("reading failed at sample"), std::string::npos) << failure;
}
