#pragma once

#include "PositionBar.h"
#include "SharedDefaultLookAndFeel.h"
#include "TransportButton.h"
#include "TransportLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The Standalone player's transport, a strip as wide as the plug-in window below it: Open,
// back to start, play/pause and loop; the file's name and kind; File or Live input as the
// source; the position bar between the elapsed and the total time; a message line; and
// "Export binaural..." with its progress and Cancel while an export runs.
//
// It plays nothing itself. What the user asks goes to its Listener; what the player does comes
// back through the show... calls, which the owner makes from its own timer. So the strip asks
// and shows, and a request the player refuses (a file that does not open) leaves the strip
// showing what is really playing.
class TransportStrip : public juce::Component
{
  public:
    static constexpr int width = 520;
    static constexpr int height = 112;
    // Seconds the arrow keys move the position.
    static constexpr double arrowKeyStepSeconds = 5.0;

    enum class Source
    {
        file,
        liveInput
    };

    enum class MessageKind
    {
        note,    // a fact about what plays, as "48 kHz file, resampled to 44.1 kHz"
        error,   // something the user asked for failed, or playback stopped on a fault
        success, // an export finished
    };

    class Listener
    {
      public:
        virtual ~Listener() = default;
        virtual void openRequested() = 0;
        virtual void playPauseRequested() = 0;
        virtual void backToStartRequested() = 0;
        virtual void seekRequested(juce::int64 fileSample) = 0;
        virtual void loopingChanged(bool shouldLoop) = 0;
        virtual void sourceChanged(Source source) = 0;
        virtual void exportRequested() = 0;
        virtual void exportCancelRequested() = 0;
    };

    explicit TransportStrip(Listener& listener);
    ~TransportStrip() override;

    // The open file: its name, length in samples and sample rate. A length of 0 means no file.
    void showFile(const juce::String& fileName, juce::int64 lengthInSamples, double sampleRate);
    void showNoFile();
    void showPosition(juce::int64 fileSample);
    void showPlaying(bool playing);
    void showLooping(bool looping);
    void showSource(Source source);
    void showMessage(const juce::String& message, MessageKind kind);
    void clearMessage();
    // An export running, `fraction` of it done (0 to 1).
    void showExportProgress(double fraction);
    // No export running: the Export button is back.
    void showExportIdle();

    bool isExporting() const { return exporting; }
    Source getSource() const { return source; }
    const juce::String& getMessage() const { return message; }
    MessageKind getMessageKind() const { return messageKind; }
    juce::String getElapsedText() const;
    juce::String getTotalText() const;
    juce::String getDetailsText() const;

    // Space plays or pauses, Home goes back to the start, the left and right arrows move by
    // arrowKeyStepSeconds, L turns looping on or off, Ctrl+O opens a file. The owner's window
    // passes the keys it gets here, so they work wherever the focus is.
    bool keyPressed(const juce::KeyPress& key) override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The name as it fits `width` in `font`: whole, or without as much of its middle as it
    // must lose, so that its start and its extension stay readable.
    static juce::String fitName(const juce::String& name, const juce::Font& font, float width);
    // "1:02:03": hours, minutes and whole seconds.
    static juce::String formatTime(double seconds);
    // "44.1 kHz", "48 kHz".
    static juce::String formatRate(double hertz);
    // "48 kHz file, resampled to 44.1 kHz".
    static juce::String resamplingNote(double fileRate, double deviceRate);

  private:
    void backToStart();
    void showSeek(juce::int64 fileSample);
    void updateEnablement();
    bool canPlay() const;

    Listener& listener;

    // Installed before the children draw, so that their text is the window's Roboto.
    SharedDefaultLookAndFeel sharedLookAndFeel;
    TransportLookAndFeel lookAndFeel;

    juce::TextButton openButton{"Open..."};
    TransportButton toStartButton{"Back to start", TransportButton::Icon::toStart};
    TransportButton playButton{"Play", TransportButton::Icon::playPause};
    TransportButton loopButton{"Loop", TransportButton::Icon::loop};
    juce::TextButton fileSourceButton{"File"};
    juce::TextButton liveSourceButton{"Live input"};
    PositionBar positionBar;
    juce::TextButton exportButton{"Export binaural..."};
    juce::TextButton cancelButton{"Cancel"};

    juce::String fileName;
    juce::int64 length = 0;
    double fileRate = 0.0;
    Source source = Source::file;
    juce::String message;
    MessageKind messageKind = MessageKind::note;
    bool exporting = false;
    double exportFraction = 0.0;

    juce::Rectangle<int> panelArea, nameArea, detailsArea, elapsedArea, totalArea, messageArea, progressArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransportStrip)
};
