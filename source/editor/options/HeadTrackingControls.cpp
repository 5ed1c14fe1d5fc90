/*
 * Builds the head-tracking panel and keeps it in step with the receiver. A click or a port edit
 * goes straight to the receiver or its tracker; the controls store no settings of their own.
 * refresh() reads the settings back into them without notification, so a reload never counts as a
 * user's action. It runs at construction, after a tracking or port change and at each timer tick.
 * The controls are all created before setSize(), because resized() dereferences them.
 */
#include "HeadTrackingControls.h"

#include "OscHeadTracking.h"

namespace
{
const juce::Colour textColour{0xfffcfcfc};
const juce::Colour dimTextColour{0xffb5bcc5};
const juce::Colour fieldColour{0xff000000};
const juce::Colour fieldOutline{0xff8a9099};

// The constructor's loop passes 0, 1 and 2 for yaw, pitch and roll, so the enum has to number its
// axes in that order.
HeadTracker::Axis axisOf(int index)
{
    return static_cast<HeadTracker::Axis>(index);
}
} // namespace

HeadTrackingControls::HeadTrackingControls(OscHeadTracking& tracking_) : tracking(tracking_)
{
    addSwitch(toggleTracking, "toggleTracking", "Head tracking").onClick = [this]
    {
        tracking.setEnabled(toggleTracking->getToggleState());
        // Reloads now rather than at the next tick, since "Centre" is enabled only while tracking
        // is on.
        refresh();
    };

    addLabel(label_Port, "label_Port", "Port");

    auto& port = addLabel(label_PortNumber, "label_PortNumber", {});
    // One click opens the editor. The last argument keeps the typed text when the focus is lost,
    // so clicking elsewhere commits the port.
    port.setEditable(true, false, false);
    port.setJustificationType(juce::Justification::centred);
    port.setColour(juce::Label::backgroundColourId, fieldColour);
    port.setColour(juce::Label::outlineColourId, fieldOutline);
    port.setColour(juce::TextEditor::textColourId, textColour);
    port.setColour(juce::TextEditor::backgroundColourId, fieldColour);
    port.setTooltip("UDP port of the head tracker's OSC messages (1024 to 65535)");
    // The label makes a new editor for each edit, so the limits are set each time one opens. Five
    // digits are needed for 65535, which means 99999 can be typed too and reaches portEdited().
    port.onEditorShow = [this]
    {
        if (auto* editor = label_PortNumber->getCurrentTextEditor())
            editor->setInputRestrictions(5, "0123456789");
    };
    port.onTextChange = [this] { portEdited(); };

    textButtonCentre = std::make_unique<juce::TextButton>("textButtonCentre");
    addAndMakeVisible(textButtonCentre.get());
    textButtonCentre->setButtonText("Centre");
    textButtonCentre->setTooltip("Take the tracker's current orientation as straight ahead");
    textButtonCentre->setColour(juce::TextButton::buttonColourId, fieldColour);
    textButtonCentre->setColour(juce::TextButton::buttonOnColourId, fieldColour);
    textButtonCentre->setColour(juce::TextButton::textColourOffId, textColour);
    textButtonCentre->setColour(juce::TextButton::textColourOnId, textColour);
    textButtonCentre->onClick = [this] { tracking.tracker().centre(); };

    addLabel(label_Invert, "label_Invert", "Invert");
    juce::ToggleButton* inverts[3] = {&addSwitch(toggleInvertYaw, "toggleInvertYaw", "Yaw"),
                                      &addSwitch(toggleInvertPitch, "toggleInvertPitch", "Pitch"),
                                      &addSwitch(toggleInvertRoll, "toggleInvertRoll", "Roll")};
    for (int axis = 0; axis < 3; ++axis)
        inverts[axis]->onClick = [this, axis, button = inverts[axis]]
        { tracking.tracker().setInverted(axisOf(axis), button->getToggleState()); };

    addLabel(label_Status, "label_Status", {});
    label_Status->setColour(juce::Label::textColourId, dimTextColour);
    label_Status->setFont(juce::Font(14.0f, juce::Font::plain));

    // Only the controls take the mouse; the space between them belongs to the drop zone.
    setInterceptsMouseClicks(false, true);
    setSize(width, height);
    refresh();
    startTimer(refreshIntervalMs);
}

HeadTrackingControls::~HeadTrackingControls()
{
    // Stops the ticks before the members go, since refresh() reaches through the pointers to the
    // controls.
    stopTimer();
}

// The unique_ptr passed in owns the switch; the panel only lists it as a child. The returned
// reference holds until that pointer is reset.
juce::ToggleButton& HeadTrackingControls::addSwitch(std::unique_ptr<juce::ToggleButton>& button,
                                                   const juce::String& name, const juce::String& text)
{
    button = std::make_unique<juce::ToggleButton>(text);
    button->setName(name);
    button->setColour(juce::ToggleButton::textColourId, textColour);
    button->setColour(juce::ToggleButton::tickColourId, textColour);
    button->setColour(juce::ToggleButton::tickDisabledColourId, dimTextColour);
    addAndMakeVisible(button.get());
    return *button;
}

juce::Label& HeadTrackingControls::addLabel(std::unique_ptr<juce::Label>& label, const juce::String& name,
                                           const juce::String& text)
{
    label = std::make_unique<juce::Label>(name, text);
    label->setFont(juce::Font(15.0f, juce::Font::plain));
    label->setJustificationType(juce::Justification::centredLeft);
    label->setEditable(false, false, false);
    label->setColour(juce::Label::textColourId, textColour);
    label->setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    label->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
    addAndMakeVisible(label.get());
    return *label;
}

// Fixed places for a fixed size: the status line ends at x 8 + 282 = 290 and y 56 + 24 = 80, which
// are exactly width and height. A control placed further out would be clipped.
void HeadTrackingControls::resized()
{
    toggleTracking->setBounds(8, 0, 122, 24);
    label_Port->setBounds(132, 0, 36, 24);
    label_PortNumber->setBounds(168, 3, 50, 19);
    textButtonCentre->setBounds(226, 3, 60, 18);
    label_Invert->setBounds(8, 28, 52, 24);
    toggleInvertYaw->setBounds(60, 28, 58, 24);
    toggleInvertPitch->setBounds(120, 28, 64, 24);
    toggleInvertRoll->setBounds(186, 28, 58, 24);
    label_Status->setBounds(8, 56, 282, 24);
}

void HeadTrackingControls::timerCallback()
{
    refresh();
}

void HeadTrackingControls::refresh()
{
    const auto settings = tracking.getSettings();
    toggleTracking->setToggleState(settings.enabled, juce::dontSendNotification);
    // Setting a label's text closes its open editor, so without this test a tick would throw away
    // a half-typed port.
    if (!label_PortNumber->isBeingEdited())
        label_PortNumber->setText(juce::String(settings.port), juce::dontSendNotification);
    toggleInvertYaw->setToggleState(settings.invertYaw, juce::dontSendNotification);
    toggleInvertPitch->setToggleState(settings.invertPitch, juce::dontSendNotification);
    toggleInvertRoll->setToggleState(settings.invertRoll, juce::dontSendNotification);
    textButtonCentre->setEnabled(settings.enabled);
    label_Status->setText("OSC: " + tracking.getStatusText(), juce::dontSendNotification);
}

// An empty entry keeps the port; anything else is taken within the allowed range.
void HeadTrackingControls::portEdited()
{
    const auto text = label_PortNumber->getText().trim();
    if (text.isNotEmpty())
        tracking.setPort(text.getIntValue());
    // The label then shows the port the receiver reports, not the text typed; an emptied field
    // gets its number back here.
    refresh();
}
