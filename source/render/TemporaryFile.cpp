#include "TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
juce::File temporarySibling(const juce::File& target)
{
    const auto stem = "." + target.getFileName() + ".partial-";
    juce::Random random;
    for (;;)
    {
        const auto candidate = target.getSiblingFile(stem + juce::String::toHexString(random.nextInt()));
        if (!candidate.exists())
            return candidate;
    }
}
} // namespace

TemporaryFile::TemporaryFile(const juce::File& targetFile)
    : finalFile(targetFile), temporary(temporarySibling(targetFile))
{
}

TemporaryFile::~TemporaryFile()
{
    if (!committed)
        temporary.deleteFile();
}

juce::String TemporaryFile::whyNotWritable(const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
        return "the folder " + folder.getFullPathName() + " does not exist";
    if (target.isDirectory())
        return "it is a folder";
    if (!folder.hasWriteAccess())
        return "the folder " + folder.getFullPathName() + " is not writable";
    return {};
}

juce::String TemporaryFile::commit()
{
    if (std::rename(temporary.getFullPathName().toRawUTF8(), finalFile.getFullPathName().toRawUTF8()) != 0)
        return "cannot rename " + temporary.getFullPathName() + " to " + finalFile.getFullPathName() + ": " +
               juce::String(std::strerror(errno));
    committed = true;
    return {};
}
