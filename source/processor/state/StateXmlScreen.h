#pragma once

#include <cstddef>

// Decides whether JUCE's XML parser may read a saved state's text. That parser recurses once
// per nesting level, and once more for every entity that a document type declaration defines
// or that it cannot resolve, so a corrupted or crafted project file could overflow the stack
// of whichever thread the host restores on. The screen walks the text once, without
// recursion, and accepts only plain XML: no document type declaration, tags and character
// references written the way JUCE reads them, within a size and a nesting depth far beyond
// anything the processor writes (its states are two levels deep and a few hundred bytes,
// a long SOFA path included).
class StateXmlScreen
{
public:
    static constexpr std::size_t maxTextBytes = std::size_t{1} << 20;
    static constexpr int maxDepth = 32;

    static bool accepts(const char* text, std::size_t length);

private:
    StateXmlScreen(const char* text, std::size_t length);

    bool readDocument();
    bool readMarkup();
    bool readOpeningTag();
    bool readClosingTag();
    bool readAttribute();
    bool readReference();
    bool readName();
    bool skipPast(const char* terminator);
    void skipSpace();
    bool startsWith(const char* literal) const;
    bool atEnd() const;

    const char* position;
    const char* const end;
    int depth = 0;
};
