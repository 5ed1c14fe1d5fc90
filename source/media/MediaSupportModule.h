#pragma once

#include <string>

class MediaSupport;

// The media module, orvella-media.so, loaded only when a file needs FFmpeg: a WAV, AIFF or
// FLAC render never loads FFmpeg's libraries (about a hundred more shared objects, which
// would multiply a short render's start-up). Found as orvella-sofa-reader is, beside this
// binary or in ../lib/orvella from a bin/ folder, and loaded by that absolute path.
class MediaSupportModule
{
  public:
    static constexpr const char* fileName = "orvella-media.so";

    // The module's media support, loaded on the first call (from whichever thread; once per
    // process) and kept until the process ends. Null when the module is missing, cannot be
    // loaded or comes from another build; `why` then says so in one clause that names its
    // path ("FFmpeg media support (orvella-media.so) is missing: /usr/bin/orvella-media.so").
    static MediaSupport* get(std::string& why);
};
