#pragma once

#include "ExportJob.h"
#include "FilePlayer.h"
#include "PlayerAudioCallback.h"
#include "PlayerLookAndFeel.h"
#include "TransportStrip.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>

class LumarindAudioProcessor;

// The player's window: the plug-in's own 520 x 400 window on top, unchanged, the transport strip
// below it, and an Options button in the title bar (open a file, audio settings, saving and
// loading the plug-in's state, export). It is the player's controller: the strip's requests
// become the file player's calls, and a timer brings what the player does back to the strip.
//
// Files dropped anywhere on it open in the player, except a SOFA file, which is the decoding
// filters' business: the options panel's drop zone takes it when the panel is open, and the
// window passes it to the same loader when it is not.
class PlayerWindow : public juce::DocumentWindow, private TransportStrip::Listener, private juce::Timer
{
  public:
    struct Parts
    {
        juce::PropertiesFile& settings;
        LumarindAudioProcessor& processor;
        FilePlayer& player;
        PlayerAudioCallback& callback;
        juce::AudioDeviceManager& devices;
    };

    static constexpr int refreshIntervalMs = 40;

    explicit PlayerWindow(Parts parts);
    ~PlayerWindow() override;

    // Opens `file` in the player. On failure the strip says why, the log too, and the file
    // before stays loaded and playing. True when it opened.
    bool openFile(const juce::File& file);
    // Seeks, starts playback.
    void seek(juce::int64 fileSample);
    void play();
    void showMessage(const juce::String& message, TransportStrip::MessageKind kind);

    // The file, its position and looping, and the folders last used, into the settings.
    void saveSettings();

    void closeButtonPressed() override;
    void resized() override;
    // Keys that no control took (none of the strip's takes the focus): the strip's shortcuts.
    bool keyPressed(const juce::KeyPress& key) override;

  private:
    class Content;

    // TransportStrip::Listener
    void openRequested() override;
    void playPauseRequested() override;
    void backToStartRequested() override;
    void seekRequested(juce::int64 fileSample) override;
    void loopingChanged(bool shouldLoop) override;
    void sourceChanged(TransportStrip::Source source) override;
    void exportRequested() override;
    void exportCancelRequested() override;

    void timerCallback() override;
    void showOptionsMenu();
    void showAudioSettings();
    // A state file from a chooser that starts in the folder of the last one.
    void chooseStateFile(const juce::String& title, int flags, std::function<void(const juce::File&)> use);
    void saveStateToFile();
    void loadStateFromFile();
    void resetState();
    void startExport(juce::File target);
    void followExport();
    void showFileInStrip();
    void updateNote();
    juce::String liveInputNote() const;
    juce::File folderSetting(const char* key) const;

    Parts parts;
    PlayerLookAndFeel lookAndFeel;
    std::unique_ptr<Content> content;
    juce::TextButton optionsButton{"Options"};
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<ExportJob> exportJob;
    juce::Component::SafePointer<juce::DialogWindow> audioSettingsWindow;
    double notedDeviceRate = -1.0;
    juce::File shownFile;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PlayerWindow)
};
