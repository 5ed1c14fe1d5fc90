/*
 * Turns clicks, seeks and keys into Listener calls, and draws the state that the show... methods
 * hand in. The file's length, its rate, the source and the exporting flag are the shared state:
 * canPlay and updateEnablement derive the enabled and visible controls from them, so a change to
 * one of them is followed by updateEnablement. Toggle states are set on the buttons without
 * notification, which keeps a shown state from coming back as a request. The areas that paint
 * fills are computed in resized, and the message area there depends on whether an export runs.
 */
#include "TransportStrip.h"

#include "TransportPalette.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::String middleDot = juce::String::fromUTF8("\xc2\xb7");
// A non-zero id makes the two source buttons a radio group, so turning one on turns the other off.
constexpr int sourceGroup = 0x6f72;

// Neither the Tab key nor a click moves the focus to these buttons, so a press of the space bar
// isn't taken as a click on the last one used.
void setUpTextButton(juce::TextButton& button, const juce::String& id)
{
    button.setComponentID(id);
    button.setWantsKeyboardFocus(false);
    button.setMouseClickGrabsKeyboardFocus(false);
}
} // namespace

// The listener is kept by reference and called from the button callbacks, so it must outlive the
// strip.
TransportStrip::TransportStrip(Listener& listener_) : listener(listener_)
{
    setLookAndFeel(&lookAndFeel);
    setOpaque(true);
    setWantsKeyboardFocus(true);

    setUpTextButton(openButton, "open");
    openButton.setTooltip("Open a B-format file (Ctrl+O)");
    openButton.onClick = [this] { listener.openRequested(); };

    toStartButton.setComponentID("toStart");
    toStartButton.setTooltip("Back to the start (Home)");
    toStartButton.onClick = [this] { backToStart(); };

    playButton.setComponentID("playPause");
    playButton.setTooltip("Play or pause (space bar)");
    playButton.onClick = [this] { listener.playPauseRequested(); };

    loopButton.setComponentID("loop");
    loopButton.setTooltip("Loop the file (L)");
    loopButton.onClick = [this] { listener.loopingChanged(loopButton.getToggleState()); };

    setUpTextButton(fileSourceButton, "sourceFile");
    setUpTextButton(liveSourceButton, "sourceLive");
    fileSourceButton.setTooltip("Play the open file");
    liveSourceButton.setTooltip("Decode the first four inputs of the audio device instead of the file");
    for (auto* button : {&fileSourceButton, &liveSourceButton})
    {
        button->setClickingTogglesState(true);
        button->setRadioGroupId(sourceGroup, juce::dontSendNotification);
    }
    fileSourceButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    liveSourceButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    fileSourceButton.setToggleState(true, juce::dontSendNotification);
    // onClick follows the toggle, so a click on the side already chosen says nothing.
    fileSourceButton.onClick = [this]
    {
        // The toggle test drops a callback that reaches this button as the other one switches it
        // off. The source is stored before the listener is told, so getSource already answers with
        // the new one inside sourceChanged.
        if (fileSourceButton.getToggleState() && source != Source::file)
        {
            source = Source::file;
            updateEnablement();
            listener.sourceChanged(Source::file);
        }
    };
    liveSourceButton.onClick = [this]
    {
        if (liveSourceButton.getToggleState() && source != Source::liveInput)
        {
            source = Source::liveInput;
            updateEnablement();
            listener.sourceChanged(Source::liveInput);
        }
    };

    positionBar.setComponentID("position");
    positionBar.onSeek = [this](juce::int64 sample)
    {
        repaint(elapsedArea);
        listener.seekRequested(sample);
    };

    setUpTextButton(exportButton, "export");
    exportButton.setTooltip("Render the open file with the current settings to a binaural WAV or FLAC file");
    exportButton.onClick = [this] { listener.exportRequested(); };
    setUpTextButton(cancelButton, "cancelExport");
    cancelButton.onClick = [this] { listener.exportCancelRequested(); };

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &openButton, &toStartButton, &playButton, &loopButton, &fileSourceButton, &liveSourceButton,
             &positionBar, &exportButton})
        addAndMakeVisible(child);
    // Added hidden, as it shares its place with the export button: updateEnablement shows one of
    // the two.
    addChildComponent(cancelButton);

    setSize(width, height);
    updateEnablement();
}

TransportStrip::~TransportStrip()
{
    // The look-and-feel is a member and is destroyed after this body, so the component has to let
    // go of it first.
    setLookAndFeel(nullptr);
}

void TransportStrip::showFile(const juce::String& name, juce::int64 lengthInSamples, double sampleRate)
{
    // A zero or negative length counts as no file, so the rest of the class can test length > 0
    // alone.
    if (lengthInSamples <= 0)
    {
        showNoFile();
        return;
    }
    fileName = name;
    length = lengthInSamples;
    fileRate = sampleRate;
    positionBar.setLength(length);
    updateEnablement();
    repaint();
}

void TransportStrip::showNoFile()
{
    fileName = {};
    length = 0;
    fileRate = 0.0;
    positionBar.setLength(0);
    showPlaying(false);
    updateEnablement();
    repaint();
}

void TransportStrip::showPosition(juce::int64 fileSample)
{
    // Comparing the shown position before and after saves a repaint when the bar hasn't moved.
    const auto before = positionBar.getShownPosition();
    positionBar.setPosition(fileSample);
    if (positionBar.getShownPosition() != before)
        repaint(elapsedArea);
}

void TransportStrip::showPlaying(bool playing)
{
    playButton.setToggleState(playing, juce::dontSendNotification);
    playButton.setTitle(playing ? "Pause" : "Play");
}

void TransportStrip::showLooping(bool looping)
{
    loopButton.setToggleState(looping, juce::dontSendNotification);
}

void TransportStrip::showSource(Source newSource)
{
    // Stored directly, because the silent toggle below doesn't run onClick; the radio group still
    // releases the other button.
    source = newSource;
    (newSource == Source::file ? fileSourceButton : liveSourceButton)
        .setToggleState(true, juce::dontSendNotification);
    updateEnablement();
    repaint();
}

void TransportStrip::showMessage(const juce::String& newMessage, MessageKind kind)
{
    message = newMessage;
    messageKind = kind;
    repaint(messageArea);
}

void TransportStrip::clearMessage()
{
    showMessage({}, MessageKind::note);
}

void TransportStrip::showExportProgress(double fraction)
{
    // Fractions out of range are pulled to the ends, so 1.2 draws a full bar and reads 100 %.
    exportFraction = std::clamp(fraction, 0.0, 1.0);
    if (!exporting)
    {
        exporting = true;
        // The strip's size doesn't change here, so resized is called by hand to narrow the message
        // area; the full repaint then clears what the old layout left.
        resized();
        updateEnablement();
        repaint();
    }
    else
        repaint(progressArea);
}

void TransportStrip::showExportIdle()
{
    if (!exporting)
        return;
    exporting = false;
    exportFraction = 0.0;
    resized();
    updateEnablement();
    repaint();
}

void TransportStrip::backToStart()
{
    showSeek(0);
    listener.backToStartRequested();
}

// The next key steps from here, whenever the owner gets round to reporting the player's move.
void TransportStrip::showSeek(juce::int64 fileSample)
{
    positionBar.showSeek(fileSample);
    repaint(elapsedArea);
}

bool TransportStrip::canPlay() const
{
    // Live input has no position to play from or seek to, so it disables the transport even with a
    // file open.
    return length > 0 && source == Source::file;
}

void TransportStrip::updateEnablement()
{
    for (juce::Component* control :
         std::initializer_list<juce::Component*>{&toStartButton, &playButton, &loopButton, &positionBar})
        control->setEnabled(canPlay());
    // Export needs just a file, so it stays available while the source is Live input, but a
    // running export blocks the next.
    exportButton.setEnabled(length > 0 && !exporting);
    exportButton.setVisible(!exporting);
    cancelButton.setVisible(exporting);
}

juce::String TransportStrip::getElapsedText() const
{
    // Guards the division below: without a length or a rate the text is 0:00:00. Otherwise
    // position 480000 at 48000 Hz is 10 seconds, shown as 0:00:10.
    if (length <= 0 || fileRate <= 0.0)
        return formatTime(0.0);
    return formatTime(static_cast<double>(positionBar.getShownPosition()) / fileRate);
}

juce::String TransportStrip::getTotalText() const
{
    if (length <= 0 || fileRate <= 0.0)
        return formatTime(0.0);
    return formatTime(static_cast<double>(length) / fileRate);
}

juce::String TransportStrip::getDetailsText() const
{
    if (length <= 0)
        return "Open or drop a B-format file";
    // The kind comes from the name's extension, not from the file's content: room.aif at 48000 Hz
    // gives AIFF, then 48 kHz and 4 channels, with dots between.
    juce::String kind = fileName.fromLastOccurrenceOf(".", false, false).toUpperCase();
    if (kind == "AIF")
        kind = "AIFF";
    if (kind == "OGA")
        kind = "OGG";
    juce::String details = kind.isEmpty() ? juce::String() : kind + " " + middleDot + " ";
    return details + formatRate(fileRate) + " " + middleDot + " 4 channels";
}

bool TransportStrip::keyPressed(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key == juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0))
    {
        listener.openRequested();
        return true;
    }
    // Ctrl+O is handled above, since this test would turn it away. Other command and Alt
    // combinations are left to whoever gets the key next, so Ctrl+L doesn't switch the loop.
    if (mods.isCommandDown() || mods.isAltDown())
        return false;
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // The key is consumed even when nothing can play; it then has no effect and goes no
        // further.
        if (canPlay())
            listener.playPauseRequested();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::homeKey)
    {
        if (canPlay())
            backToStart();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::leftKey || key.getKeyCode() == juce::KeyPress::rightKey)
    {
        if (canPlay())
        {
            // Five seconds at 44100 Hz are 220500 samples. From position 100000 the left arrow
            // would reach -120500, which the clamp turns into 0; the right arrow stops at length.
            const auto step = static_cast<juce::int64>(std::llround(arrowKeyStepSeconds * fileRate));
            const auto from = positionBar.getShownPosition();
            const auto to = std::clamp<juce::int64>(
                key.getKeyCode() == juce::KeyPress::leftKey ? from - step : from + step, 0, length);
            showSeek(to);
            listener.seekRequested(to);
        }
        return true;
    }
    if (key.getTextCharacter() == 'l' || key.getTextCharacter() == 'L')
    {
        if (canPlay())
        {
            // Flipped without notification, so onClick doesn't run and the listener hears of the
            // change once, from the next line.
            loopButton.setToggleState(!loopButton.getToggleState(), juce::dontSendNotification);
            listener.loopingChanged(loopButton.getToggleState());
        }
        return true;
    }
    return false;
}

void TransportStrip::resized()
{
    // The layout is fixed in pixels for the strip's constant width and height; the current bounds
    // aren't read.
    panelArea = {8, 4, width - 16, height - 12};
    openButton.setBounds(20, 16, 64, 24);
    toStartButton.setBounds(94, 14, 28, 28);
    playButton.setBounds(126, 10, 36, 36);
    loopButton.setBounds(166, 14, 28, 28);
    nameArea = {206, 12, 158, 18};
    detailsArea = {206, 30, 158, 14};
    fileSourceButton.setBounds(372, 16, 48, 24);
    liveSourceButton.setBounds(420, 16, 80, 24);

    elapsedArea = {20, 54, 52, 16};
    positionBar.setBounds(76, 54, 368, 16);
    totalArea = {448, 54, 52, 16};

    exportButton.setBounds(364, 78, 136, 24);
    progressArea = {300, 80, 134, 20};
    cancelButton.setBounds(440, 78, 60, 24);
    // While exporting, the message ends at 292 to leave room for the progress bar at 300 and
    // Cancel at 440; otherwise it runs to 356, just before the export button at 364.
    messageArea = exporting ? juce::Rectangle<int>{20, 78, 272, 24} : juce::Rectangle<int>{20, 78, 336, 24};
}

void TransportStrip::paint(juce::Graphics& g)
{
    g.fillAll(TransportPalette::frame);

    // The raised panel, as the window's own: a soft shadow under it, a lit top edge.
    const auto panel = panelArea.toFloat();
    g.setColour(TransportPalette::panelShadow);
    g.fillRoundedRectangle(panel.translated(0.0f, 1.5f), 7.0f);
    g.setGradientFill(juce::ColourGradient::vertical(TransportPalette::panelTop, panel.getY(),
                                                     TransportPalette::panelBottom, panel.getBottom()));
    g.fillRoundedRectangle(panel, 7.0f);
    g.setColour(TransportPalette::panelEdge);
    g.drawRoundedRectangle(panel.reduced(0.5f), 7.0f, 1.0f);

    // Thin rules between the transport, the position and the message rows.
    g.setColour(TransportPalette::panelShadow.withAlpha(0.7f));
    g.fillRect(juce::Rectangle<float>(panel.getX() + 12.0f, 49.0f, panel.getWidth() - 24.0f, 1.0f));

    const bool hasFile = length > 0;
    // The file's name, details and times are dimmed while the live input is the source, since they
    // don't describe what is then decoded.
    const float sourceAlpha = source == Source::file ? 1.0f : 0.45f;

    g.setFont(juce::Font(14.0f));
    g.setColour(
        (hasFile ? TransportPalette::text : TransportPalette::dimText).withMultipliedAlpha(sourceAlpha));
    const auto name = hasFile ? fileName : juce::String("No file open");
    const auto shown = fitName(name, g.getCurrentFont(), static_cast<float>(nameArea.getWidth()));
    g.drawText(shown, nameArea, juce::Justification::centredLeft, false);

    g.setFont(juce::Font(11.5f));
    g.setColour(TransportPalette::dimText.withMultipliedAlpha(sourceAlpha));
    g.drawFittedText(getDetailsText(), detailsArea, juce::Justification::centredLeft, 1, 0.85f);

    g.setFont(juce::Font(12.5f));
    g.setColour(
        (hasFile ? TransportPalette::text : TransportPalette::faintText).withMultipliedAlpha(sourceAlpha));
    g.drawText(getElapsedText(), elapsedArea, juce::Justification::centredLeft, false);
    g.setColour(
        (hasFile ? TransportPalette::dimText : TransportPalette::faintText).withMultipliedAlpha(sourceAlpha));
    g.drawText(getTotalText(), totalArea, juce::Justification::centredRight, false);

    if (message.isNotEmpty())
    {
        auto area = messageArea;
        const auto colour = messageKind == MessageKind::error     ? TransportPalette::error
                            : messageKind == MessageKind::success ? TransportPalette::accent
                                                                  : TransportPalette::dimText;
        // A dot in the message's colour marks it, like the title's lit dot.
        const auto dot = area.removeFromLeft(12).toFloat().withSizeKeepingCentre(6.0f, 6.0f);
        // A note is the exception: its dot is gold while its text is grey.
        g.setColour(messageKind == MessageKind::note ? TransportPalette::gold : colour);
        g.fillEllipse(dot);
        g.setColour(colour);
        g.setFont(juce::Font(12.0f));
        g.drawFittedText(message, area.withTrimmedLeft(2), juce::Justification::centredLeft, 2, 0.9f);
    }

    if (exporting)
    {
        const auto area = progressArea.toFloat();
        g.setColour(TransportPalette::well);
        g.fillRoundedRectangle(area, 4.0f);
        // The gradient spans the whole bar, not the filled part, so the colours stay put while the
        // fill grows: 0.5 fills 67 of the 134 pixels.
        g.setGradientFill(juce::ColourGradient::horizontal(TransportPalette::accent.darker(0.4f), area.getX(),
                                                           TransportPalette::accent.darker(0.1f),
                                                           area.getRight()));
        g.fillRoundedRectangle(area.withWidth(area.getWidth() * static_cast<float>(exportFraction)), 4.0f);
        g.setColour(TransportPalette::panelEdge);
        g.drawRoundedRectangle(area.reduced(0.5f), 4.0f, 1.0f);
        g.setColour(TransportPalette::text);
        g.setFont(juce::Font(12.0f));
        g.drawText("Exporting " + juce::String(juce::roundToInt(exportFraction * 100.0)) + " %", progressArea,
                   juce::Justification::centred, false);
    }
}

juce::String TransportStrip::fitName(const juce::String& name, const juce::Font& font, float width)
{
    if (font.getStringWidthFloat(name) <= width)
        return name;
    const auto ellipsis = juce::String::fromUTF8("\xe2\x80\xa6");
    juce::String shortened = ellipsis;
    // Each round drops one more character from the middle and measures again. The start keeps the
    // larger half: abcdefgh becomes abcd…fgh with 7 letters kept, then abc…fgh with 6. If nothing
    // fits, the result is the first letter and the ellipsis, which may still be too wide.
    for (int keep = name.length() - 1; keep > 0; --keep)
    {
        shortened = name.substring(0, keep - keep / 2) + ellipsis + name.substring(name.length() - keep / 2);
        if (font.getStringWidthFloat(shortened) <= width)
            break;
    }
    return shortened;
}

juce::String TransportStrip::formatTime(double seconds)
{
    // Zero, negative, infinite and not-a-number input all give 0. The fraction is cut off, not
    // rounded: 3723.9 becomes 3723, which splits into 1, 2 and 3 and reads 1:02:03.
    const auto whole =
        seconds > 0.0 && std::isfinite(seconds) ? static_cast<juce::int64>(std::floor(seconds)) : 0;
    const auto hours = whole / 3600;
    const auto minutes = (whole / 60) % 60;
    const auto secs = whole % 60;
    return juce::String(hours) + ":" + juce::String(minutes).paddedLeft('0', 2) + ":" +
           juce::String(secs).paddedLeft('0', 2);
}

juce::String TransportStrip::formatRate(double hertz)
{
    // Three decimals are written and the padding is then cut: 44100 gives 44.100 and ends as 44.1,
    // while 48000 gives 48.000 and loses its point too. The test for a point protects the zeros of
    // a whole number such as 40.
    auto text = juce::String(hertz / 1000.0, 3);
    if (text.containsChar('.'))
        text = text.trimCharactersAtEnd("0").trimCharactersAtEnd(".");
    return text + " kHz";
}

juce::String TransportStrip::resamplingNote(double fileRate, double deviceRate)
{
    return formatRate(fileRate) + " file, resampled to " + formatRate(deviceRate);
}
