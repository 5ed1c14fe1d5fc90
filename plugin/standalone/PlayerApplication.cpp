#include "PlayerApplication.h"

#include "LumarindAudioProcessor.h"

#include <atomic>
#include <csignal>
#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

PlayerCommandLine PlayerApplication::commandLine;

namespace
{
// SIGTERM (a session's logout, `kill`) ends the app as its close button does, settings saved.
std::atomic<bool> terminationRequested{false};

extern "C" void requestTermination(int)
{
    terminationRequested.store(true);
}

constexpr const char* pluginStateKey = "filterState";
constexpr const char* deviceSetupKey = "audioSetup";
} // namespace

PlayerApplication::PlayerApplication() = default;
PlayerApplication::~PlayerApplication() = default;

const juce::String PlayerApplication::getApplicationName()
{
    return JucePlugin_Name;
}

const juce::String PlayerApplication::getApplicationVersion()
{
    return JucePlugin_VersionString;
}

void PlayerApplication::initialise(const juce::String&)
{
    std::signal(SIGTERM, requestTermination);

    // The family draws text buttons white on white, which the editor never shows (its buttons
    // set their own colours) but the app's dialogs, the file choosers and the title bar's
    // Options button do: there they get dark text on a light face.
    lookAndFeel.get().setColour(juce::TextButton::buttonColourId, juce::Colour(0xffdcdde0));
    lookAndFeel.get().setColour(juce::TextButton::textColourOffId, juce::Colour(0xff1c1f24));
    lookAndFeel.get().setColour(juce::TextButton::textColourOnId, juce::Colour(0xff1c1f24));

    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    options.osxLibrarySubFolder = "Application Support";
    settings = std::make_unique<juce::PropertiesFile>(options);

    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    processor.reset(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    lumarind = dynamic_cast<LumarindAudioProcessor*>(processor.get());
    jassert(lumarind != nullptr);
    restorePluginState();

    player = std::make_unique<FilePlayer>();
    callback = std::make_unique<PlayerAudioCallback>(*lumarind, *player);
    devices = std::make_unique<juce::AudioDeviceManager>();
    openAudioDevice();

    window = std::make_unique<PlayerWindow>(
        PlayerWindow::Parts{*settings, *lumarind, *player, *callback, *devices});
    window->setVisible(true);
    window->toFront(true);

    // Once the message loop runs, the window's options panel applies the processor's options
    // once more, which rebuilds the decoding filters and so restarts the convolution's memory.
    // The starting file waits for that, so that the restart meets only the silence before its
    // first sample: else the first few thousand samples it plays would differ from those an
    // export of it makes.
    juce::MessageManager::callAsync(
        [this]
        {
            if (window == nullptr)
                return;
            openStartingFile();
            if (deviceProblem.isNotEmpty())
                window->showMessage(deviceProblem, TransportStrip::MessageKind::error);
        });

    devices->addChangeListener(this);
    startTimer(100);
}

void PlayerApplication::restorePluginState()
{
    juce::MemoryBlock state;
    if (state.fromBase64Encoding(settings->getValue(pluginStateKey)) && state.getSize() > 0)
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// A setup of `typeName`'s devices: `device` as the output (and the input where there is one of
// that name), else the system's defaults; the MIDI inputs of the saved setup stay enabled.
std::unique_ptr<juce::XmlElement> PlayerApplication::deviceSetupFor(const juce::String& typeName,
                                                                    const juce::String& device,
                                                                    const juce::XmlElement* saved)
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", typeName);
    for (auto* type : devices->getAvailableDeviceTypes())
    {
        if (type->getTypeName() != typeName)
            continue;
        type->scanForDevices();
        const auto outputs = type->getDeviceNames(false);
        const auto inputs = type->getDeviceNames(true);
        const auto output = device.isNotEmpty() ? device : outputs[type->getDefaultDeviceIndex(false)];
        const auto input = inputs.contains(output) ? output : inputs[type->getDefaultDeviceIndex(true)];
        xml->setAttribute("audioOutputDeviceName", output);
        xml->setAttribute("audioInputDeviceName", input);
    }
    if (saved != nullptr)
        for (auto* midi : saved->getChildWithTagNameIterator("MIDIINPUT"))
            xml->addChildElement(new juce::XmlElement(*midi));
    return xml;
}

void PlayerApplication::openAudioDevice()
{
    const auto saved = settings->getXmlValue(deviceSetupKey);
    auto& types = devices->getAvailableDeviceTypes();
    const auto findType = [&types](const juce::String& name) -> juce::AudioIODeviceType*
    {
        for (auto* type : types)
            if (type->getTypeName().equalsIgnoreCase(name))
                return type;
        return nullptr;
    };

    constexpr int inputs = 4;
    constexpr int outputs = 2;
    juce::String error;
    if (!commandLine.audioSystem.empty())
    {
        // Asked for on the command line: that system or none, said plainly.
        auto* type = findType(commandLine.audioSystem);
        if (type == nullptr)
        {
            deviceProblem = "This build has no " + juce::String(commandLine.audioSystem) + " support";
            return;
        }
        type->scanForDevices();
        if (type->getDeviceNames(false).isEmpty())
        {
            deviceProblem = type->getTypeName() == "JACK"
                                ? "No JACK server is running"
                                : "No " + type->getTypeName() + " output device found";
            return;
        }
        const auto keepSaved = saved != nullptr && commandLine.device.empty() &&
                               saved->getStringAttribute("deviceType") == type->getTypeName();
        const auto setup = keepSaved ? std::make_unique<juce::XmlElement>(*saved)
                                     : deviceSetupFor(type->getTypeName(), commandLine.device, saved.get());
        error = devices->initialise(inputs, outputs, setup.get(), false);
    }
    else if (saved != nullptr)
        error = devices->initialise(inputs, outputs, saved.get(), true);
    else
    {
        // The first run: JACK when a JACK server runs (PipeWire's included), else ALSA.
        auto* jack = findType("JACK");
        if (jack != nullptr)
            jack->scanForDevices();
        if (jack != nullptr && !jack->getDeviceNames(false).isEmpty())
        {
            const auto setup = deviceSetupFor(jack->getTypeName(), {}, nullptr);
            error = devices->initialise(inputs, outputs, setup.get(), true);
        }
        else
            error = devices->initialise(inputs, outputs, nullptr, true);
    }

    if (error.isNotEmpty())
        deviceProblem = "The audio device did not open: " + error;
    else if (devices->getCurrentAudioDevice() == nullptr)
        deviceProblem = "No audio device is open: choose one in Options > Audio settings...";
    if (deviceProblem.isNotEmpty())
        std::cerr << "Orvella: " << deviceProblem << std::endl;
    else if (auto* device = devices->getCurrentAudioDevice())
        std::cerr << "Orvella: playing through " << device->getTypeName() << " (" << device->getName()
                  << ") at " << device->getCurrentSampleRate() << " Hz" << std::endl;

    devices->addAudioCallback(callback.get());
    devices->addMidiInputDeviceCallback({}, callback.get());
}

void PlayerApplication::openStartingFile()
{
    bool opened = false;
    if (!commandLine.file.empty())
    {
        const auto file =
            juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(commandLine.file));
        opened = window->openFile(file);
    }
    else if (const auto last = settings->getValue("lastFile"); last.isNotEmpty())
    {
        const juce::File file(last);
        if (file.existsAsFile() && window->openFile(file))
        {
            opened = true;
            window->seek(settings->getValue("lastPosition").getLargeIntValue());
        }
    }
    if (opened && commandLine.play)
        window->play();
}

void PlayerApplication::saveSettings()
{
    if (settings == nullptr)
        return;
    if (window != nullptr)
        window->saveSettings();
    if (processor != nullptr)
    {
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        settings->setValue(pluginStateKey, state.toBase64Encoding());
    }
    if (devices != nullptr)
        if (const auto xml = devices->createStateXml())
            settings->setValue(deviceSetupKey, xml.get());
    settings->saveIfNeeded();
}

void PlayerApplication::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // The user chose other devices: kept at once, in case the app does not end cleanly.
    if (const auto xml = devices->createStateXml())
    {
        settings->setValue(deviceSetupKey, xml.get());
        settings->saveIfNeeded();
    }
}

void PlayerApplication::timerCallback()
{
    if (terminationRequested.exchange(false))
        systemRequestedQuit();
}

void PlayerApplication::systemRequestedQuit()
{
    saveSettings();
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(100,
                                    []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
        return;
    }
    quit();
}

void PlayerApplication::shutdown()
{
    stopTimer();
    saveSettings();
    if (devices != nullptr)
    {
        devices->removeChangeListener(this);
        devices->removeMidiInputDeviceCallback({}, callback.get());
        devices->removeAudioCallback(callback.get());
        devices->closeAudioDevice();
    }
    window = nullptr;
    devices = nullptr;
    callback = nullptr;
    player = nullptr;
    processor = nullptr;
    settings = nullptr;
}
