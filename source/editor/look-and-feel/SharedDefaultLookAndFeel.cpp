#include "SharedDefaultLookAndFeel.h"

// JUCE's typeface cache remembers which typeface each font name resolved to and is not told
// when the default look-and-feel changes: it is cleared on both changes, so that the default
// sans-serif becomes Roboto at once and stops being Roboto once the family is gone.
SharedDefaultLookAndFeel::Installation::Installation() : previous(&juce::LookAndFeel::getDefaultLookAndFeel())
{
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
}

SharedDefaultLookAndFeel::Installation::~Installation()
{
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel(previous.get());
    juce::Typeface::clearTypefaceCache();
}
