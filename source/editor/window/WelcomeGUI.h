#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The about box: a picture, the product's name and version, and a link to the maker's web
// site. Its lower strip (below the picture) is left unpainted, so the window shows through.
class WelcomeGUI : public juce::Component
{
  public:
    static constexpr const char* websiteAddress = "https://kestrava.example/orvella";
    static constexpr const char* websiteText = "kestrava.example";

    WelcomeGUI();
    ~WelcomeGUI() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

  private:
    std::unique_ptr<juce::Label> labelTitle;
    std::unique_ptr<juce::HyperlinkButton> websiteLink;
    juce::Image welcomeImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WelcomeGUI)
};
