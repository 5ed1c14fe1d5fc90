/*
 * Hosts the plug-in's editor and the transport strip in one window and stands between them, the
 * file player, the audio callback and the export job. Requests from the strip, the menu, the keys
 * or a drop become calls on the player, and the results go back to the strip. A timer polls for
 * whatever changes without a request: position, playback errors, device rate and export progress.
 * The window keeps the file and device rate it last showed, so a tick can tell what is new.
 * Choosers and dialogs are asynchronous, so their work continues in callbacks that capture the
 * window.
 */
#include "PlayerWindow.h"

#include "LumarindAudioProcessor.h"
#include "TransportPalette.h"

#include <iostream>
#include <sys/stat.h>

namespace
{
// Filters only the open dialog; a dropped file is not matched against this list and goes to the
// player whatever its ending.
const juce::String audioFilePatterns =
    "*.wav;*.wave;*.bwf;*.rf64;*.amb;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga";

// Messages the user sees are also written to the terminal, for whoever started the app there
// (and for tests that drive it).
void log(const juce::String& message)
{
    std::cerr << "Orvella: " << message << std::endl;
}

// Ignores case, so "room.SOFA" counts too. The name alone decides; the file is not opened here.
bool isSofaFile(const juce::String& path)
{
    return path.endsWithIgnoreCase(".sofa");
}

// The player names a file by its whole path, "PATH: reason"; the strip has room for its name.
juce::String reasonFor(const juce::File& file, const juce::String& problem, const juce::String& pathPrefix = {})
{
    // With pathPrefix "cannot read ", the problem "cannot read /music/a.wav: bad header" loses
    // everything up to "bad header" and comes back as "a.wav: bad header". A problem that does not
    // start with this exact prefix is kept whole behind the file name.
    const auto prefix = pathPrefix + file.getFullPathName() + ": ";
    const auto reason = problem.startsWith(prefix) ? problem.substring(prefix.length()) : problem;
    return file.getFileName() + ": " + reason;
}
} // namespace

// The window's content: the plug-in's editor, the strip below it, and the drop target.
class PlayerWindow::Content : public juce::Component, public juce::FileDragAndDropTarget
{
  public:
    Content(PlayerWindow& owner_, LumarindAudioProcessor& processor) : owner(owner_), strip(owner_)
    {
        // The caller owns the editor that JUCE returns here, hence the unique_ptr. It may be null,
        // so each later use checks for that.
        editor.reset(processor.createEditorIfNeeded());
        if (editor != nullptr)
        {
            // The plug-in's window draws as in every host, not with the frame's look.
            editor->setLookAndFeel(&juce::LookAndFeel::getDefaultLookAndFeel());
            addAndMakeVisible(editor.get());
        }
        addAndMakeVisible(strip);
        setWantsKeyboardFocus(true);
        // Setting the size calls resized(), so it comes after both children exist. The height is
        // the editor's 400 plus that of the strip.
        setSize(editorWidth, editorHeight + TransportStrip::height);
    }

    ~Content() override
    {
        // The processor forgets its editor as the editor goes.
        if (editor != nullptr)
            editor->setLookAndFeel(nullptr);
        // The editor is destroyed here, while the processor it reports to must still be alive; the
        // window's owner has to keep the processor longer than the window.
        editor = nullptr;
    }

    void resized() override
    {
        if (editor != nullptr)
            editor->setBounds(0, 0, editorWidth, editorHeight);
        strip.setBounds(0, editorHeight, TransportStrip::width, TransportStrip::height);
    }

    bool keyPressed(const juce::KeyPress& key) override { return strip.keyPressed(key); }

    bool isInterestedInFileDrag(const juce::StringArray& files) override
    {
        // Takes one plain file at a time. Two files or a folder are refused while still being
        // dragged, so no highlight appears for them.
        return files.size() == 1 && !juce::File(files[0]).isDirectory();
    }

    void fileDragEnter(const juce::StringArray&, int, int) override
    {
        dragOver = true;
        repaint();
    }

    void fileDragExit(const juce::StringArray&) override
    {
        dragOver = false;
        repaint();
    }

    void filesDropped(const juce::StringArray& files, int, int) override
    {
        // The drop ends the drag, so the highlight is cleared here, before the file is opened and
        // before the early return for an empty list.
        dragOver = false;
        repaint();
        if (files.isEmpty())
            return;
        if (isSofaFile(files[0]))
            owner.parts.processor.sofaLoader.loadInBackground(files[0], 1);
        else
            owner.openFile(juce::File(files[0]));
    }

    // Drawn after the children, because the editor and the strip would cover a frame drawn in
    // paint().
    void paintOverChildren(juce::Graphics& g) override
    {
        if (!dragOver)
            return;
        g.setColour(TransportPalette::accent.withAlpha(0.9f));
        g.drawRect(getLocalBounds(), 2);
    }

    static constexpr int editorWidth = 520;
    static constexpr int editorHeight = 400;

    PlayerWindow& owner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TransportStrip strip;
    bool dragOver = false;
};

// The order matters: the content must exist before the strip is told anything, and the timer
// starts last because its callback uses the content. The strip and the audio callback are both set
// to the file source, so that they agree from the start.
PlayerWindow::PlayerWindow(Parts parts_)
    : juce::DocumentWindow("Orvella", TransportPalette::frame,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      parts(parts_)
{
    setLookAndFeel(&lookAndFeel);
    setUsingNativeTitleBar(false);
    setTitleBarHeight(28);
    // Named with its class because ResizableWindow, in debug builds, hides this method with one
    // that asserts: children normally belong in the content component, but this button sits in the
    // title bar.
    juce::Component::addAndMakeVisible(optionsButton);
    optionsButton.setTriggeredOnMouseDown(true);
    optionsButton.setWantsKeyboardFocus(false);
    optionsButton.onClick = [this] { showOptionsMenu(); };

    content = std::make_unique<Content>(*this, parts.processor);
    // The window only points to the content, which the unique_ptr owns. The true makes the window
    // take its size from the content.
    setContentNonOwned(content.get(), true);
    setResizable(false, false);

    // Looping is off when the setting has not been stored yet. saveSettings() writes the same key.
    parts.player.setLooping(parts.settings.getBoolValue("loop", false));
    content->strip.showLooping(parts.player.isLooping());
    content->strip.showSource(TransportStrip::Source::file);
    parts.callback.setSource(PlayerAudioCallback::Source::file);
    showFileInStrip();

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    // Centres the window in the area left free by panels: with a centre at x = 960, a window 520
    // wide starts at 960 - 260 = 700. With no primary display the position stays as it is.
    if (const auto* display = displays.getPrimaryDisplay())
        setTopLeftPosition(display->userArea.getCentreX() - getWidth() / 2,
                           display->userArea.getCentreY() - getHeight() / 2);
    startTimer(refreshIntervalMs);
}

PlayerWindow::~PlayerWindow()
{
    // The timer goes first, since its callback uses the content and the export job that are
    // released below.
    stopTimer();
    // The dialog may already have closed itself, which leaves the safe pointer null. If it is
    // still open it goes now, as its selector works on the device manager passed in with the
    // parts.
    if (audioSettingsWindow != nullptr)
        delete audioSettingsWindow.getComponent();
    // The chooser's callback captures this window, so the chooser must not outlive it.
    chooser = nullptr;
    exportJob = nullptr;
    // The window lets go of its plain pointer before the content is deleted; the other way round
    // it would dangle.
    clearContentComponent();
    content = nullptr;
    // The look-and-feel is a member and is destroyed before the base class, so the window must
    // stop using it first.
    setLookAndFeel(nullptr);
}

void PlayerWindow::closeButtonPressed()
{
    // Closing the window asks the application to quit; the window does not delete itself here.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

void PlayerWindow::resized()
{
    // The base class lays out the title bar and the content first. With the bar at 28, the button
    // is 28 - 10 = 18 high, with 5 free above and below.
    juce::DocumentWindow::resized();
    optionsButton.setBounds(8, 5, 64, getTitleBarHeight() - 10);
}

bool PlayerWindow::keyPressed(const juce::KeyPress& key)
{
    // The strip is asked first; the base class sees only the keys that the strip leaves.
    return content->strip.keyPressed(key) || juce::DocumentWindow::keyPressed(key);
}

bool PlayerWindow::openFile(const juce::File& file)
{
    // A pipe or a device would block the window while it is opened, waiting for a writer.
    struct stat status
    {
    };
    // stat() follows symbolic links, so a link to a pipe is caught as well. A missing file makes
    // stat() fail and a folder is let through: both go on to the player, whose own message is then
    // shown.
    if (::stat(file.getFullPathName().toRawUTF8(), &status) == 0 && !S_ISREG(status.st_mode) &&
        !S_ISDIR(status.st_mode))
    {
        showMessage(file.getFileName() + ": not a regular file (a pipe or a device)",
                    TransportStrip::MessageKind::error);
        log("cannot read " + file.getFullPathName() + ": not a regular file");
        return false;
    }
    // Read before open(), which may change what the player is doing.
    const bool wasPlaying = parts.player.isPlaying();
    // An empty string means success. On failure the method returns before the remembered folder,
    // the file shown and the note are touched.
    const auto problem = parts.player.open(file);
    if (problem.isNotEmpty())
    {
        showMessage(reasonFor(file, problem, "cannot read "), TransportStrip::MessageKind::error);
        log(problem);
        return false;
    }
    parts.settings.setValue("lastFolder", file.getParentDirectory().getFullPathName());
    // A file dropped while another plays takes over playing.
    if (wasPlaying)
        play();
    // Follows play(), so that the strip is given the playing state after the change. updateNote()
    // then replaces the message of an earlier file.
    showFileInStrip();
    updateNote();
    return true;
}

void PlayerWindow::seek(juce::int64 fileSample)
{
    parts.player.seek(fileSample);
    // Moves the strip at once instead of waiting for the next timer tick.
    content->strip.showPosition(fileSample);
}

void PlayerWindow::play()
{
    // Under live input this starts nothing. The strip is still given the player's real state, so
    // it does not show a playback that never began.
    if (content->strip.getSource() == TransportStrip::Source::file)
        parts.player.play();
    content->strip.showPlaying(parts.player.isPlaying());
}

void PlayerWindow::showMessage(const juce::String& message, TransportStrip::MessageKind kind)
{
    content->strip.showMessage(message, kind);
}

// With no file open, an empty path and position 0 are stored, which overwrite those of an earlier
// session.
void PlayerWindow::saveSettings()
{
    const auto file = parts.player.file();
    parts.settings.setValue("lastFile", file.getFullPathName());
    parts.settings.setValue("lastPosition", juce::String(file == juce::File() ? 0 : parts.player.position()));
    parts.settings.setValue("loop", parts.player.isLooping());
}

void PlayerWindow::showFileInStrip()
{
    // Remembered so that timerCallback() can notice when the player's file differs from the one on
    // show.
    shownFile = parts.player.file();
    // The length decides, not the name: a file without samples is shown as no file.
    if (parts.player.length() > 0)
        content->strip.showFile(shownFile.getFileName(), parts.player.length(), parts.player.fileRate());
    else
        content->strip.showNoFile();
    content->strip.showPosition(parts.player.position());
    content->strip.showPlaying(parts.player.isPlaying());
}

// The note says what the listener hears when it is not plainly the file at its own rate.
void PlayerWindow::updateNote()
{
    // Recorded together with the note, so the timer refreshes it only after the rate has changed
    // again.
    notedDeviceRate = parts.player.deviceRate();
    juce::String note;
    // The first case that applies wins. Live input comes before the device check because its own
    // note covers a missing device.
    if (content->strip.getSource() == TransportStrip::Source::liveInput)
        note = liveInputNote();
    else if (parts.devices.getCurrentAudioDevice() == nullptr)
        note = "No audio device is open: choose one in Options > Audio settings...";
    else if (parts.player.isResampling())
        note = TransportStrip::resamplingNote(parts.player.fileRate(), parts.player.deviceRate());

    // Sent even when empty, so a note that no longer applies does not stay on the strip.
    content->strip.showMessage(note, TransportStrip::MessageKind::note);
}

juce::String PlayerWindow::liveInputNote() const
{
    auto* device = parts.devices.getCurrentAudioDevice();
    if (device == nullptr)
        return "Live input: no audio device is open; choose one in Options > Audio settings...";
    // Counts the inputs switched on, not those the device offers: with 3 of 8 active the note says
    // "3 inputs open".
    const int inputs = device->getActiveInputChannels().countNumberOfSetBits();
    if (inputs == 0)
        return "Live input: " + device->getName() +
               " has no inputs open; choose them in Options > Audio settings...";
    if (inputs >= 4)
        return "Live input: the first 4 inputs of " + device->getName() + " are the B-format channels";
    return "Live input: " + device->getName() + " has " + juce::String(inputs) +
           (inputs == 1 ? " input" : " inputs") + " open; the B-format channels past them are silent";
}

// Runs every 40 ms, about 25 times a second. Errors come first, then the file, position and
// playing state, the device rate, and last the export.
void PlayerWindow::timerCallback()
{
    auto& strip = content->strip;
    const auto failure = parts.player.takePlaybackError();
    if (failure.isNotEmpty())
    {
        // Copied because showFileInStrip() overwrites shownFile with the file the player holds
        // now, while the message must name the one that failed.
        const auto failed = shownFile;
        showFileInStrip();
        showMessage(reasonFor(failed, failure) + "; playback stopped", TransportStrip::MessageKind::error);
        log("playback stopped: " + failure);
    }
    // Catches a change of file that did not pass through openFile().
    if (parts.player.file() != shownFile)
        showFileInStrip();
    strip.showPosition(parts.player.position());
    strip.showPlaying(parts.player.isPlaying());
    // A new device rate may start or end resampling; it does not hide an error or a result.
    if (parts.player.deviceRate() != notedDeviceRate)
    {
        // Only an empty strip or another note is replaced; errors and success messages stay.
        if (strip.getMessage().isEmpty() || strip.getMessageKind() == TransportStrip::MessageKind::note)
            updateNote();
        // Needed when the message was left alone: otherwise the rate would count as new on each
        // tick, and a note would appear as soon as the message went.
        notedDeviceRate = parts.player.deviceRate();
    }
    followExport();
}

void PlayerWindow::openRequested()
{
    // Kept as a member because the dialog runs on after this method returns. Asking again replaces
    // the chooser, and with it the earlier dialog.
    chooser = std::make_unique<juce::FileChooser>("Open a B-format file", folderSetting("lastFolder"),
                                                  audioFilePatterns);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [this](const juce::FileChooser& fc)
                         {
                             // A cancelled dialog gives an empty File, and nothing changes.
                             const auto file = fc.getResult();
                             if (file != juce::File())
                                 openFile(file);
                         });
}

void PlayerWindow::playPauseRequested()
{
    if (parts.player.isPlaying())
        parts.player.pause();
    else
        play();
    // play() has already updated the strip; this covers the pause branch.
    content->strip.showPlaying(parts.player.isPlaying());
}

void PlayerWindow::backToStartRequested()
{
    // Uses seek(), which moves the strip too, whereas seekRequested() passes on a position that
    // the strip itself sent and only tells the player.
    seek(0);
}

void PlayerWindow::seekRequested(juce::int64 fileSample)
{
    parts.player.seek(fileSample);
}

void PlayerWindow::loopingChanged(bool shouldLoop)
{
    parts.player.setLooping(shouldLoop);
    // Reads the value back, so the strip shows what the player holds and not what was asked for.
    content->strip.showLooping(parts.player.isLooping());
}

void PlayerWindow::sourceChanged(TransportStrip::Source source)
{
    if (source == TransportStrip::Source::liveInput)
    {
        // The file would go on silently under the live signal: it waits where it is instead.
        parts.player.pause();
        // The switch follows the pause. Going back to the file does not resume it; the user has to
        // press play.
        parts.callback.setSource(PlayerAudioCallback::Source::liveInput);
    }
    else
        parts.callback.setSource(PlayerAudioCallback::Source::file);
    content->strip.showPlaying(parts.player.isPlaying());
    updateNote();
}

// Falls back to the user's music folder when nothing is stored or the stored folder is gone, for
// instance on a drive that is no longer mounted.
juce::File PlayerWindow::folderSetting(const char* key) const
{
    const juce::File folder(parts.settings.getValue(key));
    if (parts.settings.getValue(key).isNotEmpty() && folder.isDirectory())
        return folder;
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory);
}

void PlayerWindow::exportRequested()
{
    const auto input = parts.player.file();
    // One export at a time, and only with a file open.
    if (input == juce::File() || exportJob != nullptr)
        return;
    auto folder = folderSetting("exportFolder");
    // Before the first export the input's own folder is suggested. A stored folder that has
    // vanished still ends at the music folder through folderSetting().
    if (parts.settings.getValue("exportFolder").isEmpty())
        folder = input.getParentDirectory();
    // "take.wav" suggests "take-binaural.wav", so the default name differs from the input's.
    const auto suggestion = folder.getChildFile(input.getFileNameWithoutExtension() + "-binaural.wav");
    chooser = std::make_unique<juce::FileChooser>("Export binaural to a WAV or FLAC file", suggestion,
                                                  "*.wav;*.flac");
    chooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                             juce::FileBrowserComponent::warnAboutOverwriting,
                         [this](const juce::FileChooser& fc)
                         {
                             // Appends instead of replacing the ending: "mix.aiff" becomes
                             // "mix.aiff.wav". "mix.FLAC" is kept, as the comparison ignores case.
                             auto target = fc.getResult();
                             if (target == juce::File())
                                 return;
                             // The name chooses the format; any other ending becomes a WAV file.
                             if (!target.hasFileExtension("wav;flac"))
                                 target = target.getSiblingFile(target.getFileName() + ".wav");
                             startExport(target);
                         });
}

void PlayerWindow::startExport(juce::File target)
{
    // Checked again, since the file may have changed or an export may have begun while the dialog
    // was open. The file exported is the one loaded now, not the one the suggested name came from.
    const auto input = parts.player.file();
    if (input == juce::File() || exportJob != nullptr)
        return;
    parts.settings.setValue("exportFolder", target.getParentDirectory().getFullPathName());
    // The job gets the processor's settings as they are at this moment, in the same form that a
    // saved state has.
    juce::MemoryBlock state;
    parts.processor.getStateInformation(state);
    exportJob = std::make_unique<ExportJob>(input, state, target);
    exportJob->start();
    content->strip.showExportProgress(0.0);
    showMessage("Exporting " + input.getFileName() + " to " + target.getFileName() + "...",
                TransportStrip::MessageKind::note);
}

void PlayerWindow::exportCancelRequested()
{
    // Only asks the job to stop. It stays in place until followExport() finds it finished, and no
    // new export can start before that.
    if (exportJob != nullptr)
        exportJob->cancel();
}

void PlayerWindow::followExport()
{
    if (exportJob == nullptr)
        return;
    if (!exportJob->isFinished())
    {
        // While the job runs, a tick only updates the progress; the outcome is read once the job
        // reports that it is finished.
        content->strip.showExportProgress(exportJob->progress());
        return;
    }
    const auto target = exportJob->targetFile();
    switch (exportJob->outcome())
    {
        case ExportJob::Outcome::succeeded:
            showMessage("Exported to " + target.getFullPathName(), TransportStrip::MessageKind::success);
            log("exported to " + target.getFullPathName());
            break;
        case ExportJob::Outcome::cancelled:
            showMessage("Export cancelled; nothing was written", TransportStrip::MessageKind::note);
            log("export cancelled");
            break;
        // Any outcome other than the two above is reported as a failure with the job's own text.
        default:
            showMessage("Export failed: " + exportJob->error(), TransportStrip::MessageKind::error);
            log("export failed: " + exportJob->error());
            break;
    }
    // Released after its error text has been read. From here exportRequested() and the menu item
    // accept a new export.
    exportJob = nullptr;
    content->strip.showExportIdle();
}

void PlayerWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&lookAndFeel);
    menu.addItem("Open a B-format file...", [this] { openRequested(); });
    menu.addItem("Audio settings...", [this] { showAudioSettings(); });
    menu.addSeparator();
    menu.addItem("Save current state...", [this] { saveStateToFile(); });
    menu.addItem("Load a saved state...", [this] { loadStateFromFile(); });
    menu.addItem("Reset to default state", [this] { resetState(); });
    menu.addSeparator();
    // Enabled by the same two conditions that exportRequested() checks, as they stand when the
    // menu opens.
    menu.addItem("Export binaural...", parts.player.file() != juce::File() && exportJob == nullptr, false,
                 [this] { exportRequested(); });
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&optionsButton));
}

void PlayerWindow::showAudioSettings()
{
    // At most one such dialog. The safe pointer turns null when the dialog is deleted, so the next
    // request builds a new one.
    if (audioSettingsWindow != nullptr)
    {
        audioSettingsWindow->toFront(true);
        return;
    }
    // Up to four inputs (W, X, Y, Z for live input), two outputs (the ears), and the MIDI inputs
    // a head tracker may send on.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent>(parts.devices, 0, 4, 2, 2, true,
                                                                         false, false, false);
    // The dialog takes its size from its content, so the selector needs one before launch. The
    // launch options then take over its ownership.
    selector->setSize(500, 450);
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(selector.release());
    options.dialogTitle = "Audio settings";
    options.dialogBackgroundColour = TransportPalette::panelBottom;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = this;
    audioSettingsWindow = options.launchAsync();
}

void PlayerWindow::chooseStateFile(const juce::String& title, int flags, std::function<void(const juce::File&)> use)
{
    chooser = std::make_unique<juce::FileChooser>(title, folderSetting("stateFolder"));
    // `use` is moved into the callback because it runs after this method has returned. It is not
    // called when the user cancels.
    chooser->launchAsync(flags | juce::FileBrowserComponent::canSelectFiles,
                         [this, use = std::move(use)](const juce::FileChooser& fc)
                         {
                             const auto file = fc.getResult();
                             if (file == juce::File())
                                 return;
                             // Stored before `use` runs, so the folder is remembered even if
                             // reading or writing the file then fails.
                             parts.settings.setValue("stateFolder", file.getParentDirectory().getFullPathName());
                             use(file);
                         });
}

void PlayerWindow::saveStateToFile()
{
    chooseStateFile("Save current state",
                    juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                    [this](const juce::File& file)
                    {
                        juce::MemoryBlock state;
                        parts.processor.getStateInformation(state);
                        // JUCE writes to a temporary file and then swaps it in, so a failed write
                        // leaves an existing state file as it was.
                        if (file.replaceWithData(state.getData(), state.getSize()))
                            showMessage("State saved to " + file.getFullPathName(),
                                        TransportStrip::MessageKind::success);
                        else
                            showMessage("Could not write " + file.getFullPathName(),
                                        TransportStrip::MessageKind::error);
                    });
}

void PlayerWindow::loadStateFromFile()
{
    chooseStateFile("Load a saved state", juce::FileBrowserComponent::openMode,
                    [this](const juce::File& file)
                    {
                        juce::MemoryBlock state;
                        // An empty file counts as unreadable, and the processor keeps its current
                        // state.
                        if (!file.loadFileAsData(state) || state.getSize() == 0)
                        {
                            showMessage("Could not read " + file.getFullPathName(),
                                        TransportStrip::MessageKind::error);
                            return;
                        }
                        parts.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
                        showMessage("State loaded from " + file.getFileName(), TransportStrip::MessageKind::success);
                    });
}

void PlayerWindow::resetState()
{
    // The state a new plug-in instance starts with.
    juce::MemoryBlock state;
    {
        // The inner scope destroys the temporary processor before its state is applied to the one
        // in use. Taking the defaults from a real instance spares a second list of them here.
        LumarindAudioProcessor fresh;
        fresh.getStateInformation(state);
    }
    parts.processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    showMessage("Settings reset to their defaults", TransportStrip::MessageKind::note);
}
