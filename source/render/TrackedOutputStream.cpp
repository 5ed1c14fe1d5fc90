#include "TrackedOutputStream.h"

#include <algorithm>

TrackedOutputStream::TrackedOutputStream(std::unique_ptr<juce::FileOutputStream> fileStream, juce::int64& written)
    : file(std::move(fileStream)), extent(written)
{
}

void TrackedOutputStream::flush()
{
    file->flush();
}

bool TrackedOutputStream::setPosition(juce::int64 position)
{
    return file->setPosition(position);
}

juce::int64 TrackedOutputStream::getPosition()
{
    return file->getPosition();
}

bool TrackedOutputStream::write(const void* data, size_t numBytes)
{
    if (!file->write(data, numBytes))
        return false;
    extent = std::max(extent, file->getPosition());
    return true;
}
