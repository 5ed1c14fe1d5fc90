/*
 * Leaves the button background unpainted by overriding its drawing with nothing.
 */
#include "AltLookAndFeel_transparentButton.h"

void AltLookAndFeel_transparentButton::drawButtonBackground(juce::Graphics&, juce::Button&,
                                                            const juce::Colour&, bool, bool)
{
}
