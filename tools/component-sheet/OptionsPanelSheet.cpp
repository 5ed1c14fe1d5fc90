#include "OptionsPanelSheet.h"

#include "DragAndDrop.h"
#include "HeadTrackingControls.h"
#include "LumarindAudioProcessor.h"
#include "OptionGUI.h"

namespace
{
const juce::Colour pageColour{0xff16181b};
const juce::Colour captionColour{0xffb5bcc5};
const juce::Colour accent{0xff5ec5da};
// A fixed place, so that the paths in the picture are the same on every machine.
constexpr const char* sheetFolder = "/tmp/orvella-options-panel-sheet";

DragAndDrop& zoneOf(OptionGUI& panel)
{
    return *dynamic_cast<DragAndDrop*>(panel.getChildComponent(0));
}

void refreshControls(OptionGUI& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* controls = dynamic_cast<HeadTrackingControls*>(child))
            controls->refresh();
}

// A tracker sending poses at 100 messages a second for a little over a second, so that the
// status line can give the rate.
bool trackerSending(LumarindAudioProcessor& processor, OptionGUI& panel)
{
    auto& tracking = processor.headTracking;
    for (int port = OscHeadTracking::defaultPort; port < OscHeadTracking::defaultPort + 100; ++port)
    {
        tracking.setEnabled(false);
        tracking.setPort(port);
        tracking.setEnabled(true);
        if (tracking.getStatus() == OscHeadTracking::Status::noData)
            break;
    }
    juce::OSCSender tracker;
    if (!tracker.connect("127.0.0.1", tracking.getPort()))
        return false;
    for (int i = 0; i < 115; ++i)
    {
        tracker.send("/SceneRotator/ypr", 35.0f, 10.0f, 0.0f);
        juce::Thread::sleep(10);
    }
    tracking.tracker().setInverted(HeadTracker::pitchAxis, true);
    refreshControls(panel);
    return tracking.getStatus() == OscHeadTracking::Status::receiving;
}

void waitForLoad(LumarindAudioProcessor& processor)
{
    while (processor.sofaLoader.isLoading())
        juce::Thread::sleep(5);
}

// A file dropped on the panel and loaded, as the user sees it once the load has ended.
bool dropAndWait(LumarindAudioProcessor& processor, OptionGUI& panel, const juce::String& path)
{
    zoneOf(panel).filesDropped({path}, 200, 150);
    waitForLoad(processor);
    panel.timerCallback();
    return true;
}
} // namespace

juce::Image OptionsPanelSheet::paint(juce::String& error)
{
    if (!juce::File(kemarPath).existsAsFile())
    {
        error = juce::String(kemarPath) + " is missing (Debian package libmysofa1)";
        return {};
    }

    struct Shot
    {
        const char* caption;
        Setup setup;
    };
    const Shot shots[] = {
        {"No SOFA set: decoding with the built-in HRTF", [](auto&, auto&, auto&) { return true; }},
        {"The MIT KEMAR set dropped and loaded",
         [](auto& processor, auto& panel, auto&) { return dropAndWait(processor, panel, kemarPath); }},
        {"A failed download saved as .sofa: the tooltip gives the reason",
         [](auto& processor, auto& panel, juce::String& tooltip)
         {
             const auto file = juce::File(sheetFolder).getChildFile("Downloads/hrtf-subject-042.sofa");
             if (!file.getParentDirectory().createDirectory().wasOk() ||
                 !file.replaceWithText("<html><body>404 Not Found</body></html>\n"))
                 return false;
             dropAndWait(processor, panel, file.getFullPathName());
             tooltip = zoneOf(panel).getTooltip();
             return tooltip.isNotEmpty();
         }},
        {"A set behind a 200-character path: it wraps between folders",
         [](auto& processor, auto& panel, auto&)
         {
             const auto path = longPathToKemar();
             return path.length() == 200 && dropAndWait(processor, panel, path) && processor.sofaLoaded.get();
         }},
        {"A large set loading in the background",
         [](auto&, auto& panel, auto&)
         {
             zoneOf(panel).filesDropped({kemarPath}, 200, 150);
             return zoneOf(panel).getMessage().contains("Loading ...");
         }},
        {"A SOFA file dragged over the panel",
         [](auto&, auto& panel, auto&)
         {
             zoneOf(panel).fileDragEnter({kemarPath}, 200, 150);
             return true;
         }},
        {"Head tracking on, a tracker sending; pitch inverted",
         [](auto& processor, auto& panel, auto&) { return trackerSending(processor, panel); }},
        {"Head tracking asked for a port another instance holds",
         [](auto& processor, auto& panel, auto&)
         {
             LumarindAudioProcessor holder;
             holder.headTracking.setEnabled(true);
             processor.headTracking.setPort(holder.headTracking.getPort());
             processor.headTracking.setEnabled(true);
             refreshControls(panel);
             return processor.headTracking.getStatus() == OscHeadTracking::Status::portInUse;
         }},
        {"The parametric decoder chosen, rendering through the KEMAR set",
         [](auto& processor, auto& panel, auto&)
         {
             processor.setDecoder(1);
             return dropAndWait(processor, panel, kemarPath) && processor.waitForDecoder().isEmpty();
         }},
    };

    const int rows = (static_cast<int>(std::size(shots)) + columns - 1) / columns;
    juce::Image page(juce::Image::RGB, pageWidth, margin + 44 + rows * (400 + 44), true);
    juce::Graphics g(page);
    g.fillAll(pageColour);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(20.0f));
    g.drawText("Options panel and SOFA drop zone, over the window in goniometer view", margin, margin,
               pageWidth - 2 * margin, 26, juce::Justification::centredLeft);
    g.setColour(accent.withAlpha(0.5f));
    g.fillRect(margin, margin + 30, pageWidth - 2 * margin, 1);

    for (int i = 0; i < static_cast<int>(std::size(shots)); ++i)
    {
        const auto image = window(shots[i].setup, error);
        if (!image.isValid())
        {
            error = juce::String(shots[i].caption) + ": " + error;
            return {};
        }
        const int x = margin + (i % columns) * (520 + gap);
        const int y = margin + 44 + (i / columns) * (400 + 44);
        g.setColour(juce::Colours::black);
        g.drawImageAt(image, x, y);
        g.setColour(captionColour);
        g.setFont(juce::Font(14.0f));
        g.drawText(shots[i].caption, x, y + 406, 520, 20, juce::Justification::centredTop);
    }
    return page;
}

// The window with a fresh processor's panel open, after `setup`.
juce::Image OptionsPanelSheet::window(const Setup& setup, juce::String& error)
{
    auto processor = std::make_unique<LumarindAudioProcessor>();
    processor->setPlayConfigDetails(4, 2, 48000.0, 512);
    processor->prepareToPlay(48000.0, 512);
    auto panel = std::make_unique<OptionGUI>(processor.get());
    juce::String tooltip;
    if (!setup(*processor, *panel, tooltip))
    {
        error = "the panel did not reach the state to show";
        return {};
    }

    auto image = composite.paint(WindowComposite::View::goniometer);
    juce::Graphics g(image);
    g.setOrigin(0, 30);
    g.reduceClipRegion(panel->getLocalBounds());
    g.setColour(juce::Colours::black);
    panel->paintEntireComponent(g, true);
    if (tooltip.isNotEmpty())
    {
        // Where JUCE puts it for a pointer resting in the middle of the zone.
        auto& lookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
        const auto bounds = lookAndFeel.getTooltipBounds(tooltip, {260, 150}, panel->getLocalBounds());
        g.reduceClipRegion(bounds);
        g.setOrigin(bounds.getPosition());
        lookAndFeel.drawTooltip(g, tooltip, bounds.getWidth(), bounds.getHeight());
    }

    panel.reset();
    waitForLoad(*processor);
    return image;
}

// A folder tree such as a listening-test archive builds, leading to the KEMAR set.
juce::String OptionsPanelSheet::longPathToKemar()
{
    const auto folder = juce::File(sheetFolder)
                            .getChildFile("Listening room B/Individual HRTF measurements/"
                                          "Session 2024-05-17 (open ear canal)/Subject 042");
    juce::String name = "KEMAR_normal_pinna_";
    const int fill = 200 - (folder.getFullPathName().length() + 1 + name.length() + 5);
    name += juce::String::repeatedString("0", juce::jmax(0, fill - 1)) + "1.sofa";
    const auto link = folder.getChildFile(name);
    if (!folder.createDirectory().wasOk())
        return {};
    link.deleteFile();
    if (!juce::File(kemarPath).createSymbolicLink(link, true))
        return {};
    return link.getFullPathName();
}
