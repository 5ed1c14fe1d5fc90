#pragma once

#include "DropZoneText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class LumarindAudioProcessor;

// The SOFA drop zone of the options panel: takes a dropped SOFA file (an HRTF set) for the
// processor to decode with, and tells which set is in use or why the dropped one failed.
//
// The file loads in the background, through the processor's SofaLoader: the window stays
// responsive while a large set is read, the zone says "Loading ..." meanwhile, and the
// load completes even if the window closes first. Hovering over the zone after a failed load
// shows the reader's reason as a tooltip.
class DragAndDrop : public juce::Component,
                    public juce::FileDragAndDropTarget,
                    public juce::TooltipClient,
                    private juce::ChangeListener
{
  public:
    static constexpr const char* title = "SOFA DRAG-AND-DROP ZONE\n\n";
    // Longest filter the engine uses: 100 partitions of 512 taps.
    static constexpr int longestFilter = 51200;

    // `processor` may be null: the zone then shows and does nothing.
    explicit DragAndDrop(LumarindAudioProcessor* processor);
    ~DragAndDrop() override;

    void paint(juce::Graphics& g) override;

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Rebuilds the message from the processor's SOFA state and repaints.
    void updateMessage();
    const juce::String& getMessage() const { return message; }

    // Where the message is drawn; by default the whole zone less 10 pixels left and right.
    void setMessageArea(juce::Rectangle<int> area);
    // The message as it is drawn now.
    DropZoneText layOutMessage() const;

    // The reason of a failed load, and the whole path when the zone shows it shortened.
    juce::String getTooltip() override;

  private:
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    bool showsFailedLoad() const;

    LumarindAudioProcessor* processor;
    juce::String message;
    // The file path inside `message`, which may be drawn shortened.
    juce::String messagePath;
    bool isDragOver = false;
    std::optional<juce::Rectangle<int>> messageArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DragAndDrop)
};
