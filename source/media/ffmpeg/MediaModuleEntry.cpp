// The entry point of orvella-media.so, the one symbol it exports (exports.map hides every
// other): the media support of FFmpeg's libraries behind the interfaces of MediaSupport.h.
#include "BinauralVideoWriter.h"
#include "FfmpegAudioReader.h"
#include "MediaSupport.h"
#include "VideoPacketReader.h"

namespace
{
// Holds no state of its own: each call builds an independent reader or writer, which the caller
// owns.
class FfmpegMediaSupport final : public MediaSupport
{
  public:
    std::unique_ptr<MediaAudioReader> openAudio(const std::string& path, std::string& error) override
    {
        return FfmpegAudioReader::open(path, error);
    }

    std::unique_ptr<MediaAudioReader> openAudio(MediaAudioReader::ByteSource source,
                                                std::string& error) override
    {
        return FfmpegAudioReader::open(std::move(source), error);
    }

    // The two error strings tell which side failed: inputError is passed to opening the video,
    // outputError to creating the writer. The writer takes over the opened packet reader.
    std::unique_ptr<MediaVideoWriter> writeVideo(const std::string& inputPath,
                                                 const MediaVideoWriter::Settings& settings,
                                                 std::string& inputError, std::string& outputError) override
    {
        auto packets = VideoPacketReader::open(inputPath, inputError);
        if (packets == nullptr)
            return nullptr;
        return BinauralVideoWriter::create(std::move(packets), settings, outputError);
    }
};
} // namespace

// C linkage keeps the symbol's name unmangled, so it can be looked up by name. Both objects are
// built on the first call and shared by later ones; the caller must not delete them.
extern "C" __attribute__((visibility("default"))) const OrvellaMediaModule* orvella_media_module()
{
    static FfmpegMediaSupport support;
    static const OrvellaMediaModule module{MediaSupport::interfaceVersion, &support};
    return &module;
}
