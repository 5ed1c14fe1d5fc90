#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours and the window geometry the pictures are drawn for. The positions are those at
// which the editor places its meters, dials, labels and display (520 x 400 window).
namespace Theme
{
using juce::Colour;

inline const Colour windowTop{0xff262a30};
inline const Colour windowBottom{0xff191b1f};
inline const Colour titleTop{0xff1e2125};
inline const Colour titleBottom{0xff141518};
inline const Colour panelTop{0xff2c3037};
inline const Colour panelBottom{0xff23262b};
inline const Colour panelEdge{0xff3a3f47};
inline const Colour trough{0xff0b0c0e};
inline const Colour textBright{0xffe8ebef};
inline const Colour textMid{0xffa3abb5};
inline const Colour textDim{0xff6f7782};
inline const Colour tickColour{0xff7c848f};
inline const Colour accent{0xff5ec5da};
inline const Colour gold{0xffceb16f};
inline const Colour meterRed{0xffff0101};
inline const Colour meterGreen{0xff3bf028};

constexpr int windowWidth = 520;
constexpr int windowHeight = 400;
constexpr int titleHeight = 30;

// The display: head view or goniometer, and the disc or face drawn for it.
inline const juce::Rectangle<int> displayArea{143, 43, 250, 250};
constexpr float discRadius = 114.0f;
constexpr float bezelRadius = 120.0f;

// Level meters: x of each bar, top, height; +10 dB at the top, -60 dB at the bottom.
constexpr int inputMeterX[] = {54, 64, 74, 84};
constexpr int outputMeterX[] = {452, 462};
constexpr int meterTop = 65;
constexpr int meterHeight = 209;
constexpr int meterWidth = 3;
constexpr float meterTopDb = 10.0f;
constexpr float meterRangeDb = 70.0f;
constexpr int legendTop = 281;
constexpr int legendHeight = 7;

inline float meterY(float decibels)
{
    return static_cast<float>(meterTop) +
           static_cast<float>(meterHeight) * (meterTopDb - decibels) / meterRangeDb;
}

// Dials: centre of each rotation dial, and the value boxes of the width and gain dials.
inline const juce::Point<float> rotationDialCentres[] = {
    {195.0f, 360.0f}, {267.0f, 360.0f}, {341.0f, 360.0f}};
inline const juce::Rectangle<int> widthValueBox{19, 364, 41, 15};
inline const juce::Rectangle<int> gainValueBox{397, 363, 41, 15};

inline const juce::Rectangle<int> viewButton{418, 46, 19, 19};
} // namespace Theme
