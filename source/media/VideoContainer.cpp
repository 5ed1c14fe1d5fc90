/*
 * Answers both lookups from one fixed table, so a row added there is at once matched by file name
 * and listed in messages, in table order.
 */
#include "VideoContainer.h"

#include <algorithm>
#include <cctype>

// AAC at 192 kb/s and Opus at 128 kb/s are transparent for most listeners on stereo.
const std::vector<VideoContainer>& VideoContainer::all()
{
    static const std::vector<VideoContainer> containers = {
        {".mp4", "mp4", "MP4", "aac", "AAC", 192},
        {".mov", "mov", "MOV", "aac", "AAC", 192},
        {".mkv", "matroska", "Matroska", "libopus", "Opus", 128},
        {".webm", "webm", "WebM", "libopus", "Opus", 128},
    };
    return containers;
}

std::optional<VideoContainer> VideoContainer::forFileName(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: in "out.d/video" dot is 3 and slash 5, so
    // there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string extension = path.substr(dot);
    // The table is in lower case, so ".MP4" matches only once lowered; std::tolower is undefined
    // for negative char values, hence unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& container : all())
        if (extension == container.extension)
            return container;
    return std::nullopt;
}

std::string VideoContainer::extensions(const std::function<bool(const VideoContainer&)>& accepted)
{
    std::vector<std::string> names;
    // An empty std::function throws when called, so it is tested first.
    for (const auto& container : all())
        if (!accepted || accepted(container))
            names.push_back(container.extension);
    std::string text;
    // The last name takes " or ", even as second of two: ".mp4 or .mkv".
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == names.size() ? " or " : ", ")) + names[i];
    return text;
}
