// Draws the editor's pictures and the head model into resources/, or checks that the
// committed files are exactly what the generator draws.
//
//   orvella_resource_generator --font <Roboto-Regular.ttf> --write <resources dir>
//   orvella_resource_generator --font <Roboto-Regular.ttf> --check <resources dir>
#include "ResourceCatalogue.h"

#include <iostream>

namespace
{
int usage()
{
    std::cerr << "usage: orvella_resource_generator --font <ttf> (--write | --check) <resources dir>\n";
    return 2;
}

bool writeAll(const std::vector<ResourceCatalogue::File>& files, const juce::File& root)
{
    bool ok = true;
    for (const auto& file : files)
    {
        const auto target = root.getChildFile(file.path);
        ok = target.getParentDirectory().createDirectory() &&
             target.replaceWithData(file.bytes.getData(), file.bytes.getSize()) && ok;
        std::cout << (ok ? "wrote " : "FAILED ") << target.getFullPathName() << " (" << file.bytes.getSize()
                  << " bytes)\n";
    }
    return ok;
}

bool checkAll(const std::vector<ResourceCatalogue::File>& files, const juce::File& root)
{
    bool same = true;
    for (const auto& file : files)
    {
        juce::MemoryBlock committed;
        const auto target = root.getChildFile(file.path);
        const bool matches = target.loadFileAsData(committed) && committed == file.bytes;
        std::cout << (matches ? "same     " : "DIFFERS  ") << target.getFullPathName() << "\n";
        same = same && matches;
    }
    return same;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::String fontPath, dir;
    bool check = false;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option(argv[i]);
        if (option == "--font")
            fontPath = argv[i + 1];
        else if (option == "--write" || option == "--check")
        {
            dir = argv[i + 1];
            check = option == "--check";
        }
        else
            return usage();
    }
    if (fontPath.isEmpty() || dir.isEmpty())
        return usage();

    juce::MemoryBlock fontData;
    if (!juce::File(fontPath).loadFileAsData(fontData))
    {
        std::cerr << "cannot read " << fontPath << "\n";
        return 1;
    }
    const UiFont font(fontData);
    if (!font.isValid())
    {
        std::cerr << "not a usable font: " << fontPath << "\n";
        return 1;
    }

    const auto files = ResourceCatalogue::render(font);
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(dir);
    return (check ? checkAll(files, root) : writeAll(files, root)) ? 0 : 1;
}
