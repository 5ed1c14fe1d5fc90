/*
 * Lays the plug-in's controls over a background picture and keeps them in step with the processor.
 * A dial reports to sliderValueChanged, which writes a 0 to 1 parameter; the other way,
 * timerCallback takes the needsGuiUpdate flag and refreshFromProcessor copies the parameters into
 * dials, labels and head view without notification. parameterValueOf and dialValueOf are inverse
 * conversions, so they have to change together. viewMode chooses the goniometer or the 3D head,
 * and opening the options or welcome panel parks the head view. The constructor creates the
 * controls before the first layout and starts the timer last.
 */
#include "LumarindAudioProcessorEditor.h"

#include "BinaryData.h"
#include "LumarindAudioProcessor.h"

#include <cmath>

namespace
{
// The image cache hands back the same image for the same data, so asking again for a picture
// doesn't decode it anew while it is cached.
juce::Image embeddedImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

// The head view is 250 by 250, so at this position its lower right corner just touches the
// window's origin and none of it shows.
const juce::Point<int> parkedHeadViewPosition{-250, -250};
const juce::Rectangle<int> channelLegendArea{51, 281, 38, 7};
const juce::Colour transparent{0x00000000};
const juce::Colour black{0xff000000};
const juce::String degreeSign = juce::String::fromUTF8("\xc2\xb0");
} // namespace

LumarindAudioProcessorEditor::LumarindAudioProcessorEditor(LumarindAudioProcessor& p)
    : juce::AudioProcessorEditor(p), lumarindProcessor(p)
{
    // Has to come before setSize, whose call to resized uses every child made here.
    createChildren();

    currentBackground = embeddedImage(BinaryData::InterfaceOrvellatete3D_nue_jpg,
                                      BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    channelLegend = embeddedImage(BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize);

    setSize(width, height);

    // The two panels are placed here because resized doesn't handle them. Added last, they lie
    // above the other controls, closeButton included.
    optionGUI = std::make_unique<OptionGUI>(&lumarindProcessor);
    addChildComponent(optionGUI.get());
    optionGUI->setTopLeftPosition(0, 30);
    welcomeGUI = std::make_unique<WelcomeGUI>();
    welcomeGUI->setTopLeftPosition(160, 30);
    addChildComponent(welcomeGUI.get());

    for (auto* dial : {sliderRotX.get(), sliderRotY.get(), sliderRotZ.get()})
        dial->setTextValueSuffix(degreeSign);
    sliderWidth->setTextValueSuffix(" %");
    sliderGain->setTextValueSuffix(" dB");

    // 0 stands for the legend picture loaded above, so a picture is chosen here just for another
    // configuration.
    shownInputConfig = 0;
    if (const int inputConfig = lumarindProcessor.idxInputConfig; inputConfig != 0)
        chooseChannelLegend(inputConfig);

    for (auto* dial : {sliderRotX.get(), sliderRotY.get(), sliderRotZ.get()})
        dial->setDoubleClickReturnValue(true, 0.0);
    sliderWidth->setDoubleClickReturnValue(true, 100.0);
    sliderGain->setDoubleClickReturnValue(true, 0.0);

    // DialSlider reads this property to let a drag run past 180 degrees and come in again at -180.
    // Width and gain don't get it and stop at their ends.
    for (auto* dial : {sliderRotX.get(), sliderRotY.get(), sliderRotZ.get()})
        dial->getProperties().set(DialSlider::endlessProperty, 1);

    welcomeButton->setLookAndFeel(&transparentButtonLookAndFeel);
    sliderGain->setLookAndFeel(&gainLookAndFeel);
    sliderWidth->setLookAndFeel(&widthLookAndFeel);
    for (auto* dial : {sliderRotZ.get(), sliderRotY.get(), sliderRotX.get()})
        dial->setLookAndFeel(&yawPitchRollLookAndFeel);

    lissajous->setVisible(false);
    engrenage->setTriggeredOnMouseDown(true);
    // Hidden until the welcome panel opens; visible, it would catch the clicks meant for the
    // controls beneath.
    closeButton->setVisible(false);
    closeButton->setLookAndFeel(&transparentButtonLookAndFeel);

    // Read after the layout and before the view is parked: applyViewMode puts the head view back
    // at these bounds.
    savedHeadViewBounds = openGLDemo->getBounds();
    openGLCheckPending = true;
    // A click flips the toggle state before buttonClicked runs, which reads the new state from it.
    imageButtonVue->setClickingTogglesState(true);

    headViewBackground = embeddedImage(BinaryData::InterfaceOrvellatete3D_nue_jpg,
                                       BinaryData::InterfaceOrvellatete3D_nue_jpgSize);
    goniometerBackground = embeddedImage(BinaryData::InterfaceOrvellagoniometre_nue_jpg,
                                         BinaryData::InterfaceOrvellagoniometre_nue_jpgSize);

    // The window opens on the goniometer; refreshFromProcessor moves to the view in idxGUI if that
    // differs.
    viewMode = 1;
    applyViewMode();

    lumarindProcessor.requestGuiUpdate();
    startTimer(refreshIntervalMs);
}

LumarindAudioProcessorEditor::~LumarindAudioProcessorEditor()
{
    // The callback uses the children deleted below, so the timer stops first.
    stopTimer();
    optionGUI = nullptr;

    openGLDemo = nullptr;
    lissajous = nullptr;
    engrenage = nullptr;
    for (auto& meter : vuMeters)
        meter = nullptr;
    sliderGain = nullptr;
    sliderWidth = nullptr;
    welcomeButton = nullptr;
    labelRotZ = nullptr;
    labelRotY = nullptr;
    labelRotX = nullptr;
    imageButtonReset = nullptr;
    imageButtonVue = nullptr;
    sliderRotZ = nullptr;
    sliderRotY = nullptr;
    sliderRotX = nullptr;
    closeButton = nullptr;

    currentBackground = {};
    channelLegend = {};
    headViewBackground = {};
    goniometerBackground = {};

    // Before the look-and-feels go (they are members and follow this body): its children draw
    // with the default one.
    welcomeGUI = nullptr;
}

void LumarindAudioProcessorEditor::createChildren()
{
    openGLDemo = std::make_unique<OpenGLDemoClasses::OpenGLDemo>();
    openGLDemo->setName("openGLDemo");
    addAndMakeVisible(openGLDemo.get());

    // Given the processor's buffers once; afterwards the timer passes on just the number of
    // points.
    lissajous = std::make_unique<Lissajous>(
        lumarindProcessor.lissajousBuffer[0], lumarindProcessor.lissajousBuffer[1],
        &lumarindProcessor.lissajousPeak, lumarindProcessor.lissajousNumSamples);
    lissajous->setName("lissajous");
    addAndMakeVisible(lissajous.get());

    const auto gear = embeddedImage(BinaryData::engrenage_png, BinaryData::engrenage_pngSize);
    engrenage = std::make_unique<juce::ImageButton>("engrenage");
    addAndMakeVisible(engrenage.get());
    engrenage->setButtonText("new button");
    engrenage->addListener(this);
    engrenage->setImages(false, true, true, gear, 0.85f, transparent, gear, 1.0f, transparent, gear, 0.5f,
                         transparent, 0.0f);

    for (size_t i = 0; i < vuMeters.size(); ++i)
    {
        vuMeters[i] = std::make_unique<VuMeter>(lumarindProcessor.meterLevels, static_cast<int>(i));
        vuMeters[i]->setName("vuMeter");
        addAndMakeVisible(vuMeters[i].get());
    }

    sliderGain = std::make_unique<DialSlider>("sliderGain");
    addAndMakeVisible(sliderGain.get());
    sliderGain->setRange(-90.0, 10.0, 1.0);
    sliderGain->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    sliderGain->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 45, 15);
    setDialColours(*sliderGain, transparent, juce::Colour(0xffeeeeee), juce::Colour(0x00b9b9b9));
    sliderGain->addListener(this);
    // The skew gives the upper levels more of the dial: half way round is 0.5^(1/6.5), about 0.9
    // of the range, or -90 + 0.9 x 100 = 0 dB.
    sliderGain->setSkewFactor(6.5);

    sliderWidth = std::make_unique<DialSlider>("sliderWidth");
    addAndMakeVisible(sliderWidth.get());
    sliderWidth->setRange(0.0, 100.0, 1.0);
    sliderWidth->setSliderStyle(juce::Slider::RotaryVerticalDrag);
    sliderWidth->setTextBoxStyle(juce::Slider::TextBoxLeft, false, 45, 15);
    setDialColours(*sliderWidth, black, black, juce::Colour(0x00b9b9b9));
    sliderWidth->setColour(juce::Slider::trackColourId, black);
    sliderWidth->addListener(this);

    welcomeButton = std::make_unique<juce::TextButton>("new button");
    addAndMakeVisible(welcomeButton.get());
    configureInvisibleButton(*welcomeButton, juce::Colour(0x00bbbbff), juce::Colour(0x48e8e8e8));

    // The texts are placeholders until the first refresh. The labels are made before the rotation
    // dials, which then lie above them and get the mouse where the two overlap.
    labelRotZ = std::make_unique<juce::Label>("new label", "120");
    addAndMakeVisible(labelRotZ.get());
    configureValueLabel(*labelRotZ);
    labelRotY = std::make_unique<juce::Label>("labelRotY", "120");
    addAndMakeVisible(labelRotY.get());
    configureValueLabel(*labelRotY);
    labelRotX = std::make_unique<juce::Label>("new label", "120");
    addAndMakeVisible(labelRotX.get());
    configureValueLabel(*labelRotX);

    imageButtonReset = std::make_unique<juce::ImageButton>("imageButtonReset");
    addAndMakeVisible(imageButtonReset.get());
    imageButtonReset->setButtonText("new button");
    imageButtonReset->addListener(this);
    // The normal image is empty, so the button shows nothing until the mouse is over it; then the
    // gear appears, half transparent when pressed.
    imageButtonReset->setImages(false, true, true, juce::Image(), 0.972f, transparent, gear, 1.0f,
                                transparent, gear, 0.5f, transparent, 0.0f);

    imageButtonVue = std::make_unique<juce::ImageButton>("imageButtonVue");
    addAndMakeVisible(imageButtonVue.get());
    imageButtonVue->setButtonText("new button");
    imageButtonVue->addListener(this);
    const auto viewOff = embeddedImage(BinaryData::vue_off_png, BinaryData::vue_off_pngSize);
    const auto viewOn = embeddedImage(BinaryData::vue_on_png, BinaryData::vue_on_pngSize);
    // ImageButton also uses its pressed image for the toggled-on state, so viewOn shows while the
    // goniometer is chosen.
    imageButtonVue->setImages(false, true, true, viewOff, 1.0f, transparent, viewOff, 1.0f, transparent,
                              viewOn, 1.0f, transparent, 0.0f);

    sliderRotZ = std::make_unique<DialSlider>("sliderRotZ");
    addAndMakeVisible(sliderRotZ.get());
    configureRotationDial(*sliderRotZ);
    sliderRotY = std::make_unique<DialSlider>("sliderRotY");
    addAndMakeVisible(sliderRotY.get());
    configureRotationDial(*sliderRotY);
    sliderRotX = std::make_unique<DialSlider>("sliderRotX");
    addAndMakeVisible(sliderRotX.get());
    configureRotationDial(*sliderRotX);

    // Made after the other controls here, so it lies above them and takes their clicks while it is
    // visible.
    closeButton = std::make_unique<juce::TextButton>("closeButton");
    addAndMakeVisible(closeButton.get());
    configureInvisibleButton(*closeButton, juce::Colour(0x00ffffff), juce::Colour(0x00ffffff));
}

void LumarindAudioProcessorEditor::configureRotationDial(DialSlider& dial)
{
    dial.setRange(-180.0, 180.0, 1.0);
    dial.setSliderStyle(juce::Slider::RotaryVerticalDrag);
    dial.setTextBoxStyle(juce::Slider::NoTextBox, false, 45, 15);
    setDialColours(dial, black, black, juce::Colour(0x00d9d9d9));
    dial.setColour(juce::Slider::trackColourId, black);
    dial.addListener(this);
}

void LumarindAudioProcessorEditor::setDialColours(juce::Slider& dial, juce::Colour background,
                                                  juce::Colour thumb, juce::Colour textBoxOutline)
{
    dial.setColour(juce::Slider::backgroundColourId, background);
    dial.setColour(juce::Slider::thumbColourId, thumb);
    dial.setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(0x7ffdfdfd));
    dial.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0xff797979));
    dial.setColour(juce::Slider::textBoxTextColourId, juce::Colour(0xffd7d7d7));
    dial.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0x5092928d));
    dial.setColour(juce::Slider::textBoxHighlightColourId, juce::Colour(0x3affffff));
    dial.setColour(juce::Slider::textBoxOutlineColourId, textBoxOutline);
}

// A text-less button over a picture: the picture is the control, the button only its area.
void LumarindAudioProcessorEditor::configureInvisibleButton(juce::TextButton& button, juce::Colour off,
                                                            juce::Colour on)
{
    button.setButtonText({});
    button.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                             juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    button.addListener(this);
    button.setColour(juce::TextButton::buttonColourId, off);
    button.setColour(juce::TextButton::buttonOnColourId, on);
}

void LumarindAudioProcessorEditor::configureValueLabel(juce::Label& label)
{
    label.setFont(juce::Font(13.0f, juce::Font::plain));
    label.setJustificationType(juce::Justification::centred);
    label.setEditable(false, false, false);
    label.setColour(juce::Label::textColourId, juce::Colour(0xffab7a88));
    label.setColour(juce::TextEditor::textColourId, black);
    label.setColour(juce::TextEditor::backgroundColourId, transparent);
}

void LumarindAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(black);
    g.setColour(black);
    g.drawImage(currentBackground, 0, 0, width, height, 0, 0, currentBackground.getWidth(),
                currentBackground.getHeight());
    g.setColour(black);
    g.drawImage(channelLegend, channelLegendArea.getX(), channelLegendArea.getY(),
                channelLegendArea.getWidth(), channelLegendArea.getHeight(), 0, 0, channelLegend.getWidth(),
                channelLegend.getHeight());
}

void LumarindAudioProcessorEditor::resized()
{
    openGLDemo->setBounds(143, 43, 250, 250);
    lissajous->setBounds(143, 43, 250, 250);
    engrenage->setBounds(482, 5, 18, 18);
    // Four meters stand 10 pixels apart at the left, at 54, 64, 74 and 84; the other two are at
    // the right.
    for (int i = 0; i < 4; ++i)
        vuMeters[static_cast<size_t>(i)]->setBounds(54 + 10 * i, 65, 3, 209);
    vuMeters[4]->setBounds(452, 65, 3, 209);
    vuMeters[5]->setBounds(462, 65, 3, 209);
    sliderGain->setBounds(395, 326, 114, 70);
    sliderWidth->setBounds(17, 324, 117, 70);
    welcomeButton->setBounds(0, 0, 180, 28);
    labelRotZ->setBounds(174, 362, 44, 16);
    labelRotY->setBounds(246, 362, 44, 16);
    labelRotX->setBounds(319, 362, 44, 16);
    imageButtonReset->setBounds(350, 238, 18, 18);
    imageButtonVue->setBounds(418, 46, 19, 19);
    sliderRotZ->setBounds(160, 325, 70, 70);
    sliderRotY->setBounds(232, 325, 70, 70);
    sliderRotX->setBounds(306, 325, 70, 70);
    // Covers all the controls placed above, so while the welcome panel is open a click beside it
    // closes it.
    closeButton->setBounds(0, 0, 520, 400);
}

void LumarindAudioProcessorEditor::timerCallback()
{
    for (auto& meter : vuMeters)
        meter->repaint();

    // If the head view reports that it has no shaders, the window falls back to the goniometer:
    // the switch goes away and idxGUI is set to 1 as well, or the refresh below could change the
    // view back. Clearing the pending flag makes this happen once.
    if (openGLCheckPending && openGLDemo->shadersUnavailable.load())
    {
        imageButtonVue->setVisible(false);
        viewMode = 1;
        lumarindProcessor.idxGUI = 1;
        applyViewMode();
        openGLCheckPending = false;
    }

    // Taken and cleared in one step before the parameters are read: a change another thread
    // makes meanwhile raises the flag again and is shown on the next tick.
    if (lumarindProcessor.needsGuiUpdate.exchange(false))
        refreshFromProcessor();

    if (lissajous->isVisible())
    {
        lissajous->numPoints = lumarindProcessor.lissajousNumSamples;
        lissajous->repaint();
    }
}

void LumarindAudioProcessorEditor::refreshFromProcessor()
{
    auto& p = lumarindProcessor;
    const float widthValue = p.getParameter(LumarindAudioProcessor::widthIndex);
    const float roll = p.getParameter(LumarindAudioProcessor::rollIndex);
    const float pitch = p.getParameter(LumarindAudioProcessor::pitchIndex);
    const float yaw = p.getParameter(LumarindAudioProcessor::yawIndex);
    const float gain = p.getParameter(LumarindAudioProcessor::gainIndex);

    // Silent, because a notification would run sliderValueChanged and write the value back to the
    // host as if the user had moved the dial.
    sliderRotZ->setValue(dialValueOf(LumarindAudioProcessor::yawIndex, yaw), juce::dontSendNotification);
    sliderRotY->setValue(dialValueOf(LumarindAudioProcessor::pitchIndex, pitch), juce::dontSendNotification);
    sliderRotX->setValue(dialValueOf(LumarindAudioProcessor::rollIndex, roll), juce::dontSendNotification);
    sliderWidth->setValue(dialValueOf(LumarindAudioProcessor::widthIndex, widthValue),
                          juce::dontSendNotification);
    sliderGain->setValue(dialValueOf(LumarindAudioProcessor::gainIndex, gain), juce::dontSendNotification);

    const auto degrees = [](const juce::Slider& dial)
    { return juce::String(juce::roundToInt(dial.getValue())) + degreeSign; };
    labelRotZ->setText(degrees(*sliderRotZ), juce::dontSendNotification);
    labelRotY->setText(degrees(*sliderRotY), juce::dontSendNotification);
    labelRotX->setText(degrees(*sliderRotX), juce::dontSendNotification);

    // The legend is painted by the window itself, so a change needs a repaint of the window; an
    // unchanged one is skipped.
    if (const int inputConfig = p.idxInputConfig; inputConfig != shownInputConfig)
    {
        chooseChannelLegend(inputConfig);
        repaint();
    }

    // Moves the 0 to 1 parameter to -0.5 to 0.5, a fraction of a full turn: 0.75 gives 0.25, which
    // the dial shows as 90 degrees.
    openGLDemo->headYaw = static_cast<float>(static_cast<double>(yaw) - 0.5);
    openGLDemo->headPitch = static_cast<float>(static_cast<double>(pitch) - 0.5);
    openGLDemo->headRoll = static_cast<float>(static_cast<double>(roll) - 0.5);
    openGLDemo->glContext.triggerRepaint();

    // forceViewRefresh covers the case where the mode is unchanged but a panel has parked the head
    // view, which the comparison alone would miss.
    if (const int storedView = p.idxGUI; storedView != viewMode || forceViewRefresh)
    {
        viewMode = storedView;
        applyViewMode();
        forceViewRefresh = false;
    }
}

void LumarindAudioProcessorEditor::chooseChannelLegend(int inputConfig)
{
    // Remembered so that refreshFromProcessor can tell a new configuration from the one shown. Any
    // value other than 1 gets the WXYZ picture.
    shownInputConfig = inputConfig;
    channelLegend = inputConfig == 1 ? embeddedImage(BinaryData::WYZX_png, BinaryData::WYZX_pngSize)
                                     : embeddedImage(BinaryData::WXYZ_png, BinaryData::WXYZ_pngSize);
}

void LumarindAudioProcessorEditor::applyViewMode()
{
    // 1 is the goniometer and any other value the head. Both views use the same place, so one is
    // taken away before the other appears.
    if (viewMode == 1)
    {
        currentBackground = goniometerBackground;
        parkHeadView();
        lissajous->setVisible(true);
    }
    else
    {
        currentBackground = headViewBackground;
        lissajous->setVisible(false);
        openGLDemo->setBounds(savedHeadViewBounds);
        openGLDemo->glContext.triggerRepaint();
        repaint();
    }
    // Keeps the button in line when the mode came from the processor; silent, so buttonClicked
    // doesn't run again.
    imageButtonVue->setToggleState(viewMode != 0, juce::dontSendNotification);
    repaint();
}

// The head view is moved out of the window rather than hidden, so that its OpenGL context
// stays attached and needs no rebuilding when it comes back.
void LumarindAudioProcessorEditor::parkHeadView()
{
    openGLDemo->setTopLeftPosition(parkedHeadViewPosition);
    repaint();
}

void LumarindAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == engrenage.get())
        toggleOptionsPanel();
    else if (button == welcomeButton.get())
        toggleWelcomePanel();
    else if (button == imageButtonReset.get())
        resetHeadRotation();
    else if (button == imageButtonVue.get())
    {
        viewMode = imageButtonVue->getToggleState() ? 1 : 0;
        // Stored in the processor too, so the next refresh finds both equal and doesn't undo the
        // click.
        lumarindProcessor.idxGUI = viewMode;
        applyViewMode();
    }
    else if (button == closeButton.get())
        closeWelcomePanel();
}

void LumarindAudioProcessorEditor::toggleOptionsPanel()
{
    if (optionGUI->isVisible())
    {
        // Closing doesn't restore the view here: the flags make the next timer tick run
        // applyViewMode with the mode stored in the processor.
        optionGUI->setVisible(false);
        forceViewRefresh = true;
        lumarindProcessor.needsGuiUpdate = true;
        welcomeButton->setVisible(true);
    }
    else
    {
        // Opening leaves viewMode alone, so the chosen view survives the panel. The welcome button
        // is hidden below, so it can't open the welcome panel over this one.
        currentBackground = goniometerBackground;
        parkHeadView();
        optionGUI->setVisible(true);
        welcomeButton->setVisible(false);
    }
}

void LumarindAudioProcessorEditor::toggleWelcomePanel()
{
    if (welcomeGUI->isVisible())
    {
        welcomeGUI->setVisible(false);
        closeButton->setVisible(false);
        applyViewMode();
    }
    else
    {
        parkHeadView();
        welcomeGUI->setVisible(true);
        closeButton->setVisible(true);
    }
}

void LumarindAudioProcessorEditor::closeWelcomePanel()
{
    welcomeGUI->setVisible(false);
    closeButton->setVisible(false);
    // The same delayed restore as for the options panel, on the next timer tick.
    forceViewRefresh = true;
    lumarindProcessor.needsGuiUpdate = true;
}

void LumarindAudioProcessorEditor::resetHeadRotation()
{
    // 0.5 is the middle of the range, 0 degrees: (0 + 180) / 360. The parameters are written, not
    // the dials; width and gain stay as they are.
    for (int index : {LumarindAudioProcessor::rollIndex, LumarindAudioProcessor::pitchIndex,
                      LumarindAudioProcessor::yawIndex})
        lumarindProcessor.getParameters()[index]->setValueNotifyingHost(0.5f);
}

void LumarindAudioProcessorEditor::sliderValueChanged(juce::Slider* slider)
{
    const int index = parameterIndexOf(slider);
    if (index >= 0)
        lumarindProcessor.getParameters()[index]->setValueNotifyingHost(
            parameterValueOf(index, slider->getValue()));
}

void LumarindAudioProcessorEditor::sliderDragStarted(juce::Slider* slider)
{
    // Start and end bracket a drag, so the host can take the changes between them as one gesture;
    // both go through the same lookup and so reach the same parameter.
    if (const int index = parameterIndexOf(slider); index >= 0)
        lumarindProcessor.getParameters()[index]->beginChangeGesture();
}

void LumarindAudioProcessorEditor::sliderDragEnded(juce::Slider* slider)
{
    if (const int index = parameterIndexOf(slider); index >= 0)
        lumarindProcessor.getParameters()[index]->endChangeGesture();
}

int LumarindAudioProcessorEditor::parameterIndexOf(const juce::Slider* slider) const
{
    // Z is yaw, Y is pitch and X is roll. A new dial needs a line here, or its changes are
    // dropped.
    if (slider == sliderRotZ.get())
        return LumarindAudioProcessor::yawIndex;
    if (slider == sliderRotY.get())
        return LumarindAudioProcessor::pitchIndex;
    if (slider == sliderRotX.get())
        return LumarindAudioProcessor::rollIndex;
    if (slider == sliderWidth.get())
        return LumarindAudioProcessor::widthIndex;
    if (slider == sliderGain.get())
        return LumarindAudioProcessor::gainIndex;
    return -1;
}

float LumarindAudioProcessorEditor::parameterValueOf(int parameterIndex, double dialValue)
{
    // Maps each dial's range to 0 to 1: width 50 gives 0.5, gain 0 dB gives (0 + 90) / 100 = 0.9,
    // and a rotation of 90 degrees gives (90 + 180) / 360 = 0.75. The default case serves the
    // three rotations.
    switch (parameterIndex)
    {
        case LumarindAudioProcessor::widthIndex:
            return static_cast<float>(dialValue / 100.0);
        case LumarindAudioProcessor::gainIndex:
            return static_cast<float>((dialValue + 90.0) / 100.0);
        default:
            return static_cast<float>((dialValue + 180.0) / 360.0);
    }
}

// Rotation dials round to whole degrees in double precision, so that every position a dial
// writes comes back as the same position.
double LumarindAudioProcessorEditor::dialValueOf(int parameterIndex, float parameterValue)
{
    // The inverse of parameterValueOf: 0.9 comes back as about 0 dB, 0.75 as 90 degrees.
    switch (parameterIndex)
    {
        case LumarindAudioProcessor::widthIndex:
            return static_cast<double>(parameterValue * 100.0f);
        case LumarindAudioProcessor::gainIndex:
            return static_cast<double>(parameterValue * 100.0f - 90.0f);
        default:
            // The float parameter for 91 degrees, 271 / 360, isn't exact, so the product can miss
            // 91 by a tiny amount; rounding brings it back.
            return std::round((static_cast<double>(parameterValue) - 0.5) * 360.0);
    }
}
