#include "WelcomeGUI.h"

#include "BinaryData.h"

WelcomeGUI::WelcomeGUI()
{
    labelTitle = std::make_unique<juce::Label>("labelTitle", "Orvella v1.2");
    addAndMakeVisible(labelTitle.get());
    labelTitle->setFont(juce::Font(18.0f, juce::Font::plain));
    labelTitle->setJustificationType(juce::Justification::centred);
    labelTitle->setEditable(false, false, false);
    labelTitle->setColour(juce::Label::textColourId, juce::Colour(0xfffcfcfc));
    labelTitle->setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
    labelTitle->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));

    const juce::URL website(websiteAddress);
    websiteLink = std::make_unique<juce::HyperlinkButton>(websiteText, website);
    addAndMakeVisible(websiteLink.get());
    websiteLink->setTooltip(website.toString(false));
    websiteLink->setButtonText(websiteText);
    websiteLink->setColour(juce::HyperlinkButton::textColourId, juce::Colour(0xffe10035));
    websiteLink->setFont(juce::Font(14.0f, juce::Font::underlined), true,
                         juce::Justification::horizontallyCentred);

    welcomeImage = juce::ImageCache::getFromMemory(BinaryData::welcome_png, BinaryData::welcome_pngSize);

    setSize(220, 325);
}

WelcomeGUI::~WelcomeGUI()
{
    labelTitle = nullptr;
    websiteLink = nullptr;
    welcomeImage = {};
}

void WelcomeGUI::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black);
    g.drawImage(welcomeImage, 0, 0, 220, 280, 0, 0, welcomeImage.getWidth(), welcomeImage.getHeight());
}

void WelcomeGUI::resized()
{
    labelTitle->setBounds(22, 55, 175, 52);
    websiteLink->setBounds(26, 239, 168, 22);
}
