#pragma once

#include "MediaAudioReader.h"
#include "MediaVideoWriter.h"

#include <memory>
#include <string>

// What the media module, orvella-media.so, offers the renderer: media files and streams read,
// and binaural copies of videos written, through FFmpeg's libraries, which only that module
// links (MediaSupportModule loads it when a file needs it). Its objects live in the module and
// are handed over behind these interfaces.
class MediaSupport
{
  public:
    // Raised with every change to these interfaces or to the types they pass (their nested
    // structs, AmbisonicsDeclaration, VideoContainer, SampleStream): a module built from other
    // headers is refused instead of being called.
    static constexpr int interfaceVersion = 1;

    // Opens a file and finds its streams. Returns nullptr and sets error (FFmpeg's reason, in
    // one line) when the file is not a media file FFmpeg reads.
    virtual std::unique_ptr<MediaAudioReader> openAudio(const std::string& path, std::string& error) = 0;
    // The same on bytes that arrive in order and cannot be sought in (a pipe): containers
    // that need to seek (an MP4 whose index is at its end) cannot be read this way.
    virtual std::unique_ptr<MediaAudioReader> openAudio(MediaAudioReader::ByteSource source,
                                                        std::string& error) = 0;

    // Starts the binaural copy of the video of the file at inputPath. Returns nullptr when
    // it cannot: inputError says why when the input's video cannot be read (no video
    // stream, not a media file), outputError when it cannot be written as settings say (a
    // container that cannot hold the video, an encoder that cannot take the rate, a file
    // that cannot be created).
    virtual std::unique_ptr<MediaVideoWriter> writeVideo(const std::string& inputPath,
                                                         const MediaVideoWriter::Settings& settings,
                                                         std::string& inputError,
                                                         std::string& outputError) = 0;

  protected:
    // Owned by the module, for as long as the process runs.
    ~MediaSupport() = default;
};

extern "C"
{
    // What the module's entry point returns. interfaceVersion comes first and stays first,
    // so that a module of any build can be asked it before anything else is trusted.
    struct OrvellaMediaModule
    {
        int interfaceVersion;
        MediaSupport* support;
    };

    // The one symbol the module exports.
    const OrvellaMediaModule* orvella_media_module();
}
