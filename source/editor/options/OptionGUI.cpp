/*
 * Lays the option lists, the "Clear SOFA" button and the head-tracking controls over a drop zone
 * that fills the panel, and ties the lists to the processor in both directions. A user's choice
 * arrives in comboBoxChanged() and goes to the processor. The other way, selectFromProcessor()
 * copies the processor's indices into the lists at construction and at each timer tick. A
 * selection changed that way notifies as well, so it too ends in comboBoxChanged(). List positions
 * are passed on unchanged, which makes the order of the items part of the agreement with the
 * processor.
 */
#include "OptionGUI.h"

#include "LumarindAudioProcessor.h"

OptionGUI::OptionGUI(LumarindAudioProcessor* processor_) : processor(processor_)
{
    // The child added first lies at the bottom. The drop zone is as large as the panel, so added
    // later it would cover the controls and take their clicks.
    dragAndDrop = std::make_unique<DragAndDrop>(processor);
    dragAndDrop->setName("dragAndDrop");
    addAndMakeVisible(dragAndDrop.get());

    comboBox_InputConfig = std::make_unique<juce::ComboBox>("presetList");
    addAndMakeVisible(comboBox_InputConfig.get());
    // Position 0 is FuMa and 1 is ambiX, for setInputConfig() as for idxInputConfig. An item put
    // in between would change what an index already in use selects.
    configureList(*comboBox_InputConfig, {"FuMa", "ambiX"});

    label_InputConfig = std::make_unique<juce::Label>("label_InputConfig", "Input");
    addAndMakeVisible(label_InputConfig.get());
    configureLabel(*label_InputConfig, juce::Justification::centredLeft);

    label_BassBoost = std::make_unique<juce::Label>("label_BassBoost", "Bass Boost");
    addAndMakeVisible(label_BassBoost.get());
    configureLabel(*label_BassBoost, juce::Justification::centred);

    comboBox_BassBoost = std::make_unique<juce::ComboBox>("presetList");
    addAndMakeVisible(comboBox_BassBoost.get());
    configureList(*comboBox_BassBoost, {"Off", "+3 dB", "+6 dB", "+9 dB"});

    textButtonClear = std::make_unique<juce::TextButton>("textButtonClear");
    addAndMakeVisible(textButtonClear.get());
    textButtonClear->setButtonText("Clear SOFA");
    // With all four edges marked as connected, the button is drawn with square corners.
    textButtonClear->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                       juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    textButtonClear->addListener(this);
    textButtonClear->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff000000));
    textButtonClear->setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff000000));
    textButtonClear->setColour(juce::TextButton::textColourOffId, juce::Colour(0xfffcfcfc));
    textButtonClear->setColour(juce::TextButton::textColourOnId, juce::Colour(0xfffcfcfc));

    comboBox_FilterType = std::make_unique<juce::ComboBox>("presetList");
    addAndMakeVisible(comboBox_FilterType.get());
    configureList(*comboBox_FilterType, {"Kestrava", "Youtube 360"});

    label_FilterType = std::make_unique<juce::Label>("label_FilterType", "Default HRTF");
    addAndMakeVisible(label_FilterType.get());
    configureLabel(*label_FilterType, juce::Justification::centredLeft);

    // Item positions are the processor's idxSofaDecode.
    comboBox_SofaDecode = std::make_unique<juce::ComboBox>("presetList");
    addAndMakeVisible(comboBox_SofaDecode.get());
    configureList(*comboBox_SofaDecode, {"Five directions", "All directions"});
    comboBox_SofaDecode->setTooltip("How a SOFA set becomes the decoding filters: from five directions, as "
                                    "projects saved before this choice play, or fitted to all of its measurements");

    label_SofaDecode = std::make_unique<juce::Label>("label_SofaDecode", "SOFA decode");
    addAndMakeVisible(label_SofaDecode.get());
    configureLabel(*label_SofaDecode, juce::Justification::centredLeft);

    // The processor is dereferenced here, so it must not be null. The controls keep a reference to
    // its headTracking.
    headTrackingControls = std::make_unique<HeadTrackingControls>(processor->headTracking);
    headTrackingControls->setName("headTrackingControls");
    addAndMakeVisible(headTrackingControls.get());

    // Item positions are the processor's idxDecoder.
    comboBox_Decoder = std::make_unique<juce::ComboBox>("decoderList");
    addAndMakeVisible(comboBox_Decoder.get());
    configureList(*comboBox_Decoder, {"Linear", "Parametric"});
    comboBox_Decoder->setTooltip("Linear: eight fixed filters, as every earlier release decoded. Parametric: in "
                                 "every band the sound's direction, rendered through the full response for it "
                                 "(of the SOFA set, or of the built-in head model)");

    label_Decoder = std::make_unique<juce::Label>("label_Decoder", "Decoder");
    addAndMakeVisible(label_Decoder.get());
    configureLabel(*label_Decoder, juce::Justification::centredLeft);

    // Given a parent, the tooltip window appears inside the panel instead of as a window of its
    // own on the desktop.
    tooltipWindow = std::make_unique<juce::TooltipWindow>(this);

    // This calls resized(), which reaches through the child pointers, so the children must exist
    // by now.
    setSize(520, 273);
    selectFromProcessor();
    startTimer(refreshIntervalMs);
}

OptionGUI::~OptionGUI()
{
    // A component that is deleted takes itself out of its parent's child list, so the panel keeps
    // no pointer to a deleted child.
    dragAndDrop = nullptr;
    comboBox_InputConfig = nullptr;
    label_InputConfig = nullptr;
    label_BassBoost = nullptr;
    comboBox_BassBoost = nullptr;
    textButtonClear = nullptr;
    comboBox_FilterType = nullptr;
    label_FilterType = nullptr;
    comboBox_SofaDecode = nullptr;
    label_SofaDecode = nullptr;
    headTrackingControls = nullptr;
    comboBox_Decoder = nullptr;
    label_Decoder = nullptr;
    tooltipWindow = nullptr;
    stopTimer();
}

void OptionGUI::configureList(juce::ComboBox& list, const juce::StringArray& items)
{
    list.setEditableText(false);
    list.setJustificationType(juce::Justification::centredLeft);
    list.setTextWhenNothingSelected({});
    list.setTextWhenNoChoicesAvailable("(no choices)");
    // Item ids start at 1 because ComboBox keeps 0 for "nothing selected". The rest of the panel
    // uses positions only: "+6 dB" is position 2 with id 3.
    for (int i = 0; i < items.size(); ++i)
        list.addItem(items[i], i + 1);
    list.addListener(this);
}

void OptionGUI::configureLabel(juce::Label& label, juce::Justification justification)
{
    label.setFont(juce::Font(15.0f, juce::Font::plain));
    label.setJustificationType(justification);
    label.setEditable(false, false, false);
    label.setColour(juce::Label::textColourId, juce::Colour(0xfffcfcfc));
    label.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

void OptionGUI::paint(juce::Graphics& g)
{
    // An alpha of 0xb5, 181 of 255, lets about 29 percent of what lies behind the panel show
    // through.
    g.setColour(juce::Colour(0xb5000000));
    g.fillRect(0, 0, 520, 273);
}

void OptionGUI::resized()
{
    dragAndDrop->setBounds(0, 0, 520, 273);
    comboBox_InputConfig->setBounds(426, 72, 68, 19);
    label_InputConfig->setBounds(382, 69, 51, 24);
    label_BassBoost->setBounds(351, 41, 74, 24);
    comboBox_BassBoost->setBounds(426, 44, 68, 19);
    textButtonClear->setBounds(233, 243, 69, 18);
    comboBox_FilterType->setBounds(388, 16, 106, 19);
    label_FilterType->setBounds(300, 13, 89, 24);
    // The free corner left of the lists, above the drop zone's message.
    headTrackingControls->setBounds(4, 13, HeadTrackingControls::width, HeadTrackingControls::height);
    // Beside "Clear SOFA", in the band below the drop zone's message.
    label_SofaDecode->setBounds(308, 240, 68, 24);
    comboBox_SofaDecode->setBounds(376, 243, 118, 19);
    // Left of "Clear SOFA", in the same band.
    label_Decoder->setBounds(78, 240, 56, 24);
    comboBox_Decoder->setBounds(134, 243, 92, 19);

    // The message goes between the lists and the button, so that a long path never runs
    // under them.
    const int top = label_InputConfig->getBottom() + 2;
    const int bottom = textButtonClear->getY() - 2;
    // The edges are read back from the label and the button, so this must follow their setBounds
    // calls. The label ends at 69 + 24 = 93, so top is 95; the button starts at 243, so bottom is
    // 241. The message gets x 10, y 95, width 500 and height 146.
    dragAndDrop->setMessageArea({10, top, getWidth() - 20, bottom - top});
}

void OptionGUI::timerCallback()
{
    selectFromProcessor();
    // SOFA sets load in the background, so the message is renewed at each tick to pick up a load
    // that has ended since.
    dragAndDrop->updateMessage();
}

// A list notifies (later, from the message loop) only when its selection really changes;
// an index with no item selects nothing.
void OptionGUI::selectFromProcessor()
{
    // The notification carries an index the processor took from elsewhere on to comboBoxChanged(),
    // and so, for the filter type, to a rebuild request. With dontSendNotification only the lists
    // would change.
    comboBox_InputConfig->setSelectedItemIndex(processor->idxInputConfig, juce::sendNotificationAsync);
    comboBox_BassBoost->setSelectedItemIndex(processor->idxBassBoost, juce::sendNotificationAsync);
    comboBox_FilterType->setSelectedItemIndex(processor->idxDefaultFilterType, juce::sendNotificationAsync);
    comboBox_SofaDecode->setSelectedItemIndex(processor->idxSofaDecode, juce::sendNotificationAsync);
    comboBox_Decoder->setSelectedItemIndex(processor->idxDecoder, juce::sendNotificationAsync);
}

// One listener serves all the lists, and the sender is told by its address. Its component name
// would not do, since four of them are called "presetList". The index is -1 when nothing is
// selected.
void OptionGUI::comboBoxChanged(juce::ComboBox* comboBoxThatHasChanged)
{
    const int index = comboBoxThatHasChanged->getSelectedItemIndex();
    if (comboBoxThatHasChanged == comboBox_InputConfig.get())
    {
        processor->setInputConfig(index);
    }
    else if (comboBoxThatHasChanged == comboBox_BassBoost.get())
    {
        processor->setBassBoost(index);
    }
    else if (comboBoxThatHasChanged == comboBox_FilterType.get())
    {
        // The type before the request: a rebuild must never take the request with the old type.
        processor->idxDefaultFilterType = index;
        // The index was stored above, so the next timer tick finds list and processor equal and
        // asks for no second rebuild.
        processor->filtersNeedRebuild = true;
    }
    else if (comboBoxThatHasChanged == comboBox_SofaDecode.get())
    {
        processor->setSofaDecode(index);
        dragAndDrop->updateMessage();
    }
    else if (comboBoxThatHasChanged == comboBox_Decoder.get())
    {
        processor->setDecoder(index);
    }
}

void OptionGUI::buttonClicked(juce::Button* buttonThatWasClicked)
{
    if (buttonThatWasClicked != textButtonClear.get())
        return;
    // Emptying the set goes through the loader too, so that it waits for a dropped file that
    // is still loading and is not undone by it.
    processor->sofaLoader.loadInBackground({}, 0);
    // The clearing may still be waiting in the background at this point; a later tick's
    // updateMessage() then shows its result.
    dragAndDrop->updateMessage();
}
