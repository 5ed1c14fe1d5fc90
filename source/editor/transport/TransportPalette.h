#pragma once

#include <juce_graphics/juce_graphics.h>

// The strip's colours, taken from the window's background pictures so that the strip reads as
// part of the same panel set: the dark frame, the raised panels, the title's grey and white
// lettering, and its cyan and gold.
namespace TransportPalette
{
inline const juce::Colour frame{0xff1c1f24};
inline const juce::Colour panelTop{0xff2b2e35};
inline const juce::Colour panelBottom{0xff23262b};
inline const juce::Colour panelEdge{0xff3a3d44};
inline const juce::Colour panelShadow{0xff121317};
inline const juce::Colour well{0xff16181c};
inline const juce::Colour wellEdge{0xff0d0e11};
inline const juce::Colour control{0xff33363d};
inline const juce::Colour controlEdge{0xff484c54};
inline const juce::Colour text{0xffebecf0};
inline const juce::Colour dimText{0xffa0a1a5};
inline const juce::Colour faintText{0xff6c6f76};
inline const juce::Colour accent{0xff5fc6d9};
inline const juce::Colour gold{0xffc8b16b};
inline const juce::Colour error{0xffef7b5f};
} // namespace TransportPalette
