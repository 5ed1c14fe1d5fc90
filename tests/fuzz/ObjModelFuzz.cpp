// Feeds arbitrary text to the OBJ reader: whatever the text, every index it produces must
// name a vertex of its shape, because the head view hands the indices to the GPU.
#include "ObjModel.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader takes a JUCE String; bytes that are not UTF-8 become '?' so that the rest
    // of the input still reaches it.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!juce::CharPointer_UTF8::isValidString(text.c_str(), static_cast<int>(text.size())))
        for (auto& c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                c = '?';

    ObjModel model;
    model.load(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    for (const auto* shape : model.shapes)
    {
        for (const auto index : shape->mesh.indices)
        {
            if (static_cast<int64_t>(index) >= shape->mesh.vertices.size())
            {
                std::fprintf(stderr, "index %u outside the %d vertices of shape '%s'\n", index,
                             shape->mesh.vertices.size(), shape->name.toRawUTF8());
                std::abort();
            }
        }
        if (shape->mesh.normals.size() > shape->mesh.vertices.size() ||
            shape->mesh.textureCoordinates.size() > shape->mesh.vertices.size())
        {
            std::fprintf(stderr, "more normals or texture coordinates than vertices\n");
            std::abort();
        }
    }
    return 0;
}
