#pragma once

#include <juce_graphics/juce_graphics.h>

// The dial filmstrips: frames of 70 x 70 pixels stacked from the top, frame k at row 70 k.
class KnobPainter
{
  public:
    static constexpr int frameSize = 70;
    static constexpr int sweepFrames = 127; // 270-degree knobs, frame 63 pointing straight up
    static constexpr int turnFrames = 180;  // 360-degree dial, 2 degrees a frame

    // Angle of the pointer of a 270-degree knob frame, radians clockwise from 12 o'clock.
    static float sweepAngle(int frame);
    // Angle of the dot of a 360-degree frame.
    static float turnAngle(int frame);

    // Dark knob with a lit arc from the start of the sweep to the pointer. Only the inner
    // 60 x 60 pixels of each frame are shown, so it stays within 5 pixels of the frame edge.
    static juce::Image widthStrip();
    // Silver knob under a fixed scale whose top mark shows the middle position.
    static juce::Image gainStrip();
    // A dot on a dashed ring with a lit arc from the top to the dot along the shorter way.
    static juce::Image turnStrip();

  private:
    using FramePainter = void (*)(juce::Graphics&, int);
    static juce::Image strip(int frames, FramePainter paintFrame);

    static void paintWidthFrame(juce::Graphics& g, int frame);
    static void paintGainFrame(juce::Graphics& g, int frame);
    static void paintTurnFrame(juce::Graphics& g, int frame);
    static void paintGainScale(juce::Graphics& g);
    static void paintBrushedFace(juce::Graphics& g, float radius);
};
