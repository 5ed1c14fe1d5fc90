#pragma once

#include "FilePlayer.h"
#include "PlayerAudioCallback.h"
#include "PlayerCommandLine.h"
#include "PlayerWindow.h"
#include "SharedDefaultLookAndFeel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class LumarindAudioProcessor;

// The Standalone app: the plug-in's processor, as its formats create it, played by the file
// player or the audio device's inputs through an audio device of JACK or ALSA, in the player's
// window.
//
// Between runs it keeps, in ~/.config/Orvella.settings (the file the app used before it
// became a player, with the same keys for the devices and the plug-in's state): the audio and
// MIDI devices, the plug-in's state, the last file with its position and looping, and the
// folders last used. Live input is never restored: each run starts on the file, and choosing
// "Live input" is the listener's consent to hear the inputs.
class PlayerApplication : public juce::JUCEApplication, private juce::ChangeListener, private juce::Timer
{
  public:
    PlayerApplication();
    ~PlayerApplication() override;

    // Set by main() before JUCE starts.
    static PlayerCommandLine commandLine;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String& commandLineText) override;
    void shutdown() override;
    void systemRequestedQuit() override;

  private:
    void openAudioDevice();
    std::unique_ptr<juce::XmlElement> deviceSetupFor(const juce::String& typeName, const juce::String& device,
                                                     const juce::XmlElement* saved);
    void restorePluginState();
    void openStartingFile();
    void saveSettings();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    // The editor's look-and-feel family for the whole app, the dialogs included.
    SharedDefaultLookAndFeel lookAndFeel;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    LumarindAudioProcessor* lumarind = nullptr;
    std::unique_ptr<FilePlayer> player;
    std::unique_ptr<PlayerAudioCallback> callback;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    std::unique_ptr<PlayerWindow> window;
    juce::String deviceProblem;
};
