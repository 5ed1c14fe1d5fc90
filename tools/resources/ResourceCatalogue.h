#pragma once

#include "UiFont.h"

#include <vector>

// Every generated resource file, as a path below resources/ and its bytes.
class ResourceCatalogue
{
  public:
    struct File
    {
        juce::String path;
        juce::MemoryBlock bytes;
    };

    static std::vector<File> render(const UiFont& font);
};
