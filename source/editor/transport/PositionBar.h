#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Where playback stands in the file: a well with a cyan fill up to the position and a round
// thumb on it. A click seeks at once, a drag seeks as it moves, both through onSeek with the
// file sample under the mouse. While the mouse is down, and for a moment after each seek, the
// positions the player reports are not shown: they still tell the place before the seek, and
// the thumb would jump back under the user's hand.
class PositionBar : public juce::Component
{
  public:
    static constexpr float thumbRadius = 6.0f;
    static constexpr float trackHeight = 4.0f;
    static constexpr juce::uint32 holdAfterSeekMs = 300;

    PositionBar();

    std::function<void(juce::int64)> onSeek;

    // The file's length in samples; 0 leaves the bar empty and deaf to the mouse.
    void setLength(juce::int64 lengthInSamples);
    juce::int64 getLength() const { return length; }
    // The position the player reports.
    void setPosition(juce::int64 fileSample);
    // A seek asked for by other means than the mouse (the keys): shown at once and held as a
    // seek on the bar is, without calling onSeek. The next step from here starts from it,
    // however late the player's reports come.
    void showSeek(juce::int64 fileSample);
    // The position the bar shows: the player's, or the user's while seeking.
    juce::int64 getShownPosition() const { return shown; }
    bool isSeeking() const { return dragging; }

    // The span the thumb's centre runs along: from the start of the file to its end.
    juce::Rectangle<float> getTrackArea() const;
    juce::int64 sampleAt(float x) const;
    float xOf(juce::int64 fileSample) const;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

  private:
    void seekTo(float x, bool always);
    void holdAt(juce::int64 fileSample);

    juce::int64 length = 0;
    juce::int64 shown = 0;
    bool dragging = false;
    juce::uint32 heldUntil = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PositionBar)
};
