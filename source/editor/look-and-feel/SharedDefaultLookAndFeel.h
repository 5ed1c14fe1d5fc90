#pragma once

#include "AltLookAndFeel.h"

// Keeps one AltLookAndFeel installed as the process-wide default look-and-feel for as long
// as any holder exists. A host may open several plug-in windows at once; each editor owns a
// holder, so closing one window leaves the others drawing with the family, and only the last
// one to close hands the default back to what it was before the first opened. An owner
// declares its holder before the components that draw with it, so that they go first.
class SharedDefaultLookAndFeel
{
  public:
    SharedDefaultLookAndFeel() = default;

    // The shared instance, for components that set it explicitly.
    AltLookAndFeel& get() const { return installed->lookAndFeel; }

  private:
    struct Installation
    {
        Installation();
        ~Installation();

        AltLookAndFeel lookAndFeel;
        juce::WeakReference<juce::LookAndFeel> previous;
    };

    juce::SharedResourcePointer<Installation> installed;

    JUCE_DECLARE_NON_COPYABLE(SharedDefaultLookAndFeel)
};
