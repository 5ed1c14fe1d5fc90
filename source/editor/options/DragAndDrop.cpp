/*
 * Turns the processor's SOFA state into a message and dropped files into background loads. A drop
 * starts the load and rebuilds the text; later change messages from the loader rebuild it again
 * through the same method. Painting and the tooltip both lay out the stored message afresh, so
 * they agree on whether the path is shortened.
 */
#include "DragAndDrop.h"

#include "LumarindAudioProcessor.h"

DragAndDrop::DragAndDrop(LumarindAudioProcessor* processor_) : processor(processor_)
{
    if (processor != nullptr)
        processor->sofaLoader.addChangeListener(this);
    updateMessage();
}

DragAndDrop::~DragAndDrop()
{
    // The loader keeps a plain pointer to its listeners, so this one must leave before it is
    // destroyed.
    if (processor != nullptr)
        processor->sofaLoader.removeChangeListener(this);
}

void DragAndDrop::paint(juce::Graphics& g)
{
    if (isDragOver)
    {
        g.setColour(juce::Colour(0xf65ec5da));
        g.drawRect(getLocalBounds().toFloat(), 2.0f);
    }
    g.setColour(juce::Colours::whitesmoke);
    layOutMessage().draw(g);
}

bool DragAndDrop::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Only the first file counts, here and on the drop, and the ending is case-sensitive: "a.SOFA"
    // is refused.
    return !files.isEmpty() && files[0].endsWith(".sofa");
}

void DragAndDrop::fileDragEnter(const juce::StringArray&, int, int)
{
    isDragOver = true;
    repaint();
}

void DragAndDrop::fileDragMove(const juce::StringArray&, int, int) {}

void DragAndDrop::fileDragExit(const juce::StringArray&)
{
    isDragOver = false;
    repaint();
}

void DragAndDrop::filesDropped(const juce::StringArray& files, int, int)
{
    if (processor == nullptr)
        return;
    processor->sofaLoader.loadInBackground(files.isEmpty() ? juce::String() : files[0], 1);
    isDragOver = false;
    updateMessage();
}

void DragAndDrop::updateMessage()
{
    if (processor == nullptr)
        return;

    // Loading is tested first, so it takes precedence over whatever set type and result the
    // processor holds. In each branch messagePath must appear in the message exactly as stored,
    // because the layout searches for that text to shorten it.
    const auto& loader = processor->sofaLoader;
    const juce::String newLine = "\n\n";
    if (loader.isLoading())
    {
        messagePath = loader.requestedPath();
        message = title + juce::String("Loading ...") + newLine;
        if (messagePath.isNotEmpty())
            message += messagePath + newLine;
    }
    else if (processor->idxHrirType == 0)
    {
        messagePath = {};
        message = title + juce::String("Using default HRTF\n\n") + "Drag-and-drop SOFA file here";
    }
    else if (showsFailedLoad())
    {
        messagePath = processor->getSofaPresetName();
        message = title + juce::String("Warning ! \n\n Could not load ") + messagePath + newLine +
                  "Using default HRTF instead\n\n";
    }
    else if (processor->idxHrirType == 1)
    {
        // An irLength of 60000 is shown in full with the "cut" note; exactly 51200 gets no note.
        const auto set = loader.loadedSet();
        messagePath = processor->getSofaPresetName();
        message = title + juce::String("SOFA loaded: ") + messagePath + newLine +
                  "Sampling freq: " + juce::String(set.sampleRate) + " Hz\n\n" +
                  "Filter size: " + juce::String(set.irLength) + " samples" +
                  (set.irLength > longestFilter ? " (cut to 51200)" : "") + newLine;
    }
    repaint();
}

void DragAndDrop::setMessageArea(juce::Rectangle<int> area)
{
    messageArea = area;
    repaint();
}

DropZoneText DragAndDrop::layOutMessage() const
{
    // Without a set area, a zone 200 pixels wide gives lines of at most 180, starting at x = 10.
    const auto area = messageArea.value_or(getLocalBounds().reduced(10, 0));
    return DropZoneText(message, messagePath, area.toFloat(), juce::Font(14.0f));
}

juce::String DragAndDrop::getTooltip()
{
    if (processor == nullptr || processor->sofaLoader.isLoading())
        return {};
    juce::StringArray parts;
    if (showsFailedLoad())
        parts.add(processor->getSofaLoadError());
    if (layOutMessage().isPathShortened())
        parts.add(messagePath);
    return parts.joinIntoString("\n");
}

void DragAndDrop::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateMessage();
}

// Reads the processor unchecked: callers rule out null first.
bool DragAndDrop::showsFailedLoad() const
{
    return processor->idxHrirType == 1 && !processor->sofaLoaded;
}
