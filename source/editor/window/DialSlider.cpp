#include "DialSlider.h"

DialSlider::DialSlider(const juce::String& componentName) : juce::Slider(componentName) {}

void DialSlider::mouseDown(const juce::MouseEvent& e)
{
    mouseDownPosition = e.position;
    valueOnMouseDown = getValue();
    juce::Slider::mouseDown(e);
}

void DialSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!wrapsDrag(e))
    {
        juce::Slider::mouseDrag(e);
        return;
    }
    const double value = proportionOfLengthToValue(wrappedProportion(e));
    setValue(snapValue(value, absoluteDrag), juce::sendNotificationSync);
}

// Slider calls these around every gesture it really starts (not for a popup-menu click or a
// disabled dial), so they tell whether a drag is ours to move.
void DialSlider::startedDragging()
{
    dragging = true;
}

void DialSlider::stoppedDragging()
{
    dragging = false;
}

bool DialSlider::wrapsDrag(const juce::MouseEvent& e) const
{
    if (!dragging || !static_cast<bool>(getProperties()[endlessProperty]))
        return false;
    if (getSliderStyle() != RotaryVerticalDrag || getMinimum() >= getMaximum())
        return false;
    // Slider's own test for its absolute drag mode; the swap key is JUCE's default one.
    const bool swapKeyHeld =
        getVelocityModeIsSwappable() && e.mods.testFlags(juce::ModifierKeys::ctrlAltCommandModifiers);
    return getVelocityBasedMode() == swapKeyHeld;
}

double DialSlider::wrappedProportion(const juce::MouseEvent& e)
{
    double position = valueToProportionOfLength(valueOnMouseDown) +
                      static_cast<double>(mouseDownPosition.y - e.position.y) / getMouseDragSensitivity();
    while (position > 1.0)
        position -= 1.0;
    while (position < 0.0)
        position += 1.0;
    return position;
}
