// The options panel driven as a user drives it: list choices through the lists' own API (so
// their notifications reach the panel through the message loop), "Clear SOFA" clicked, and
// the panel's timer following values that a host restores.
#include "OptionGUI.h"
#include "DragAndDrop.h"
#include "OptionPanelTestSupport.h"

using namespace option_panel_test;
using namespace paint_test;

namespace
{
enum List
{
    inputList,
    bassList,
    filterList,
    decodeList,
    decoderList
};

template<typename Child>
std::vector<Child*> childrenOfType(OptionGUI& panel)
{
    std::vector<Child*> found;
    for (auto* child : panel.getChildren())
        if (auto* typed = dynamic_cast<Child*>(child))
            found.push_back(typed);
    return found;
}

juce::ComboBox& list(OptionGUI& panel, List which)
{
    return *childrenOfType<juce::ComboBox>(panel).at(static_cast<size_t>(which));
}

juce::TextButton& clearButton(OptionGUI& panel)
{
    return *childrenOfType<juce::TextButton>(panel).at(0);
}

DragAndDrop& zone(OptionGUI& panel)
{
    return *childrenOfType<DragAndDrop>(panel).at(0);
}

void clearRequests(LumarindAudioProcessor& processor)
{
    processor.needsGuiUpdate = false;
    processor.filtersNeedRebuild = false;
}

juce::MemoryBlock stateOf(const std::function<void(LumarindAudioProcessor&)>& configure)
{
    LumarindAudioProcessor source;
    configure(source);
    juce::MemoryBlock state;
    source.getStateInformation(state);
    return state;
}
} // namespace

TEST(OptionPanel, IsBuiltAsTheWindowPlacesIt)
{
    auto processor = preparedProcessor();
    OptionGUI panel(processor.get());
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(0, 0, 520, 273));
    EXPECT_TRUE(panel.isTimerRunning());
    EXPECT_EQ(panel.getTimerInterval(), 1000);

    struct Child
    {
        const char* name;
        juce::Rectangle<int> bounds;
        juce::String text;
    };
    const Child children[] = {
        {"dragAndDrop", {0, 0, 520, 273}, ""},
        {"presetList", {426, 72, 68, 19}, "FuMa|ambiX"},
        {"label_InputConfig", {382, 69, 51, 24}, "Input"},
        {"label_BassBoost", {351, 41, 74, 24}, "Bass Boost"},
        {"presetList", {426, 44, 68, 19}, "Off|+3 dB|+6 dB|+9 dB"},
        {"textButtonClear", {233, 243, 69, 18}, "Clear SOFA"},
        {"presetList", {388, 16, 106, 19}, "Kestrava|Youtube 360"},
        {"label_FilterType", {300, 13, 89, 24}, "Default HRTF"},
        {"presetList", {376, 243, 118, 19}, "Five directions|All directions"},
        {"label_SofaDecode", {308, 240, 68, 24}, "SOFA decode"},
    };
    for (size_t i = 0; i < std::size(children); ++i)
    {
        const auto& want = children[i];
        auto* child = panel.getChildComponent(static_cast<int>(i));
        SCOPED_TRACE(want.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getName(), want.name);
        EXPECT_EQ(child->getBounds(), want.bounds);
        EXPECT_TRUE(child->isVisible());
        EXPECT_EQ(&child->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel())
            << "the family's default";
        if (auto* box = dynamic_cast<juce::ComboBox*>(child))
        {
            juce::StringArray items;
            for (int k = 0; k < box->getNumItems(); ++k)
            {
                items.add(box->getItemText(k));
                EXPECT_EQ(box->getItemId(k), k + 1);
            }
            EXPECT_EQ(items.joinIntoString("|"), want.text);
            EXPECT_FALSE(box->isTextEditable());
            EXPECT_EQ(box->getJustificationType(), juce::Justification::centredLeft);
            EXPECT_EQ(box->getTextWhenNothingSelected(), "");
            EXPECT_EQ(box->getTextWhenNoChoicesAvailable(), "(no choices)");
        }
        else if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            EXPECT_EQ(label->getText(), want.text);
            EXPECT_FLOAT_EQ(label->getFont().getHeight(), 15.0f);
            EXPECT_FALSE(label->isEditableOnSingleClick() || label->isEditableOnDoubleClick());
            EXPECT_EQ(label->findColour(juce::Label::textColourId).getARGB(), 0xfffcfcfcu);
        }
        else if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            EXPECT_EQ(button->getButtonText(), want.text);
            EXPECT_TRUE(button->isConnectedOnLeft() && button->isConnectedOnRight() &&
                        button->isConnectedOnTop() && button->isConnectedOnBottom());
            EXPECT_EQ(button->findColour(juce::TextButton::buttonColourId).getARGB(), 0xff000000u);
            EXPECT_EQ(button->findColour(juce::TextButton::textColourOffId).getARGB(), 0xfffcfcfcu);
        }
    }
    EXPECT_EQ(list(panel, inputList).getText(), "ambiX") << "a fresh processor's format";
}

TEST(OptionPanel, ListChoicesReachTheProcessor)
{
    using Check = std::function<void(LumarindAudioProcessor&)>;
    struct Case
    {
        const char* item;
        List list;
        int startIndex; // the processor's value before the choice
        Check check;
    };
    const Case cases[] = {
        {"ambiX", inputList, 0,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxInputConfig.get(), 1);
             EXPECT_FLOAT_EQ(p.inputWGainTarget.get(), 0.70710677f);
             EXPECT_FLOAT_EQ(p.reorderTarget.get(), 1.0f);
             EXPECT_TRUE(p.needsGuiUpdate.get()) << "the window changes its channel legend";
         }},
        {"FuMa", inputList, 1,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxInputConfig.get(), 0);
             EXPECT_FLOAT_EQ(p.inputWGainTarget.get(), 1.0f);
             EXPECT_FLOAT_EQ(p.reorderTarget.get(), 0.0f);
             EXPECT_TRUE(p.needsGuiUpdate.get());
         }},
        {"+9 dB", bassList, 0,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxBassBoost.get(), 3);
             EXPECT_FLOAT_EQ(p.bassBoostTarget.get(), 4.0f);
         }},
        {"+3 dB", bassList, 3,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxBassBoost.get(), 1);
             EXPECT_FLOAT_EQ(p.bassBoostTarget.get(), 1.0f);
         }},
        {"Off", bassList, 2,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxBassBoost.get(), 0);
             EXPECT_FLOAT_EQ(p.bassBoostTarget.get(), 0.0f);
         }},
        {"Youtube 360", filterList, 0,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxDefaultFilterType.get(), 1);
             EXPECT_TRUE(p.filtersNeedRebuild.get());
         }},
        {"Kestrava", filterList, 1,
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxDefaultFilterType.get(), 0);
             EXPECT_TRUE(p.filtersNeedRebuild.get());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        auto processor = preparedProcessor();
        processor->setInputConfig(c.list == inputList ? c.startIndex : 1);
        processor->setBassBoost(c.list == bassList ? c.startIndex : 0);
        processor->idxDefaultFilterType = c.list == filterList ? c.startIndex : 0;
        OptionGUI panel(processor.get());
        dispatchPending();
        clearRequests(*processor);

        auto& box = list(panel, c.list);
        int id = 0;
        for (int k = 0; k < box.getNumItems(); ++k)
            if (box.getItemText(k) == c.item)
                id = box.getItemId(k);
        ASSERT_NE(id, 0);
        box.setSelectedId(id); // as the list's menu does: the notification comes later
        dispatchPending();
        EXPECT_EQ(box.getText(), c.item);
        c.check(*processor);
    }
}

// Opening the panel selects the processor's values; each list that changes notifies once,
// which applies the same values again. Nothing further happens while nothing changes.
TEST(OptionPanel, OpeningAppliesTheProcessorsOptionsOnceMore)
{
    auto processor = preparedProcessor();
    processor->setInputConfig(0);
    processor->setBassBoost(2);
    processor->idxDefaultFilterType = 1;
    clearRequests(*processor);
    processor->bassBoostTarget = 0.0f; // so that applying the value again shows
    processor->inputWGainTarget = 0.5f;

    OptionGUI panel(processor.get());
    EXPECT_EQ(list(panel, inputList).getText(), "FuMa");
    EXPECT_EQ(list(panel, bassList).getText(), "+6 dB");
    EXPECT_EQ(list(panel, filterList).getText(), "Youtube 360");
    EXPECT_FALSE(processor->filtersNeedRebuild.get()) << "the lists notify later, from the message loop";

    dispatchPending();
    EXPECT_TRUE(processor->needsGuiUpdate.get());
    EXPECT_TRUE(processor->filtersNeedRebuild.get());
    EXPECT_FLOAT_EQ(processor->bassBoostTarget.get(), 2.0f);
    EXPECT_FLOAT_EQ(processor->inputWGainTarget.get(), 1.0f);

    clearRequests(*processor);
    panel.timerCallback();
    dispatchPending();
    EXPECT_FALSE(processor->needsGuiUpdate.get());
    EXPECT_FALSE(processor->filtersNeedRebuild.get());
}

TEST(OptionPanel, FollowsARestoredStateWithinASecondEvenWhenHidden)
{
    sofa_fixture::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const auto path = writeSet(dir, "restored.sofa", 256);
    auto processor = preparedProcessor();
    OptionGUI panel(processor.get());
    panel.setVisible(false);
    dispatchPending();
    ASSERT_EQ(list(panel, bassList).getText(), "Off");

    const auto state = stateOf(
        [&path](LumarindAudioProcessor& p)
        {
            p.setBassBoost(3);
            p.setInputConfig(0);
            p.idxDefaultFilterType = 1;
            p.setSofaPresetName(path);
            p.idxHrirType = 1;
        });
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    processor->bassBoostTarget = 0.0f; // so that the panel's applying the value again shows

    const auto shown = [&]
    {
        return list(panel, bassList).getText() == "+9 dB" && list(panel, inputList).getText() == "FuMa" &&
               list(panel, filterList).getText() == "Youtube 360" &&
               zone(panel).getMessage().contains("SOFA loaded: " + path);
    };
    EXPECT_TRUE(runUntil(shown, std::chrono::milliseconds(1500)))
        << "the timer runs while the panel is hidden";
    dispatchPending();
    EXPECT_EQ(processor->idxBassBoost.get(), 3);
    EXPECT_FLOAT_EQ(processor->bassBoostTarget.get(), 4.0f) << "the list's notification applied +9 dB again";
}

TEST(OptionPanel, AnIndexWithoutAnItemSelectsNothing)
{
    struct Case
    {
        const char* description;
        List list;
        bool restoredWhileOpen; // else: the panel opens with the value
        std::function<void(LumarindAudioProcessor&)> set;
        std::function<void(LumarindAudioProcessor&)> check;
    };
    const Case cases[] = {
        {"filter type 2 when the panel opens", filterList, false,
         [](LumarindAudioProcessor& p) { p.idxDefaultFilterType = 2; },
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxDefaultFilterType.get(), 2) << "nothing changed, nothing written back";
             EXPECT_FALSE(p.filtersNeedRebuild.get());
         }},
        {"filter type 2 restored while open", filterList, true,
         [](LumarindAudioProcessor& p) { p.idxDefaultFilterType = 2; },
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxDefaultFilterType.get(), -1) << "the emptied list writes its position back";
             EXPECT_TRUE(p.filtersNeedRebuild.get());
         }},
        {"bass boost 7 restored while open", bassList, true,
         [](LumarindAudioProcessor& p) { p.setBassBoost(7); },
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxBassBoost.get(), -1);
             EXPECT_FLOAT_EQ(p.bassBoostTarget.get(), 0.0f);
         }},
        {"input format 5 restored while open", inputList, true,
         [](LumarindAudioProcessor& p) { p.setInputConfig(5); },
         [](LumarindAudioProcessor& p)
         {
             EXPECT_EQ(p.idxInputConfig.get(), -1);
             EXPECT_FLOAT_EQ(p.reorderTarget.get(), 0.0f) << "anything but ambiX is FuMa";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        auto processor = preparedProcessor();
        if (!c.restoredWhileOpen)
            c.set(*processor);
        OptionGUI panel(processor.get());
        dispatchPending();
        clearRequests(*processor);
        if (c.restoredWhileOpen)
        {
            ASSERT_NE(list(panel, c.list).getSelectedItemIndex(), -1);
            c.set(*processor);
            panel.timerCallback();
            dispatchPending();
        }
        EXPECT_EQ(list(panel, c.list).getSelectedItemIndex(), -1);
        EXPECT_EQ(list(panel, c.list).getText(), "");
        c.check(*processor);
    }
}

TEST(OptionPanel, ClearSofaAfterALoadReturnsToTheBuiltInFilters)
{
    sofa_fixture::TempDir dir;
    ASSERT_TRUE(dir.valid());
    const auto path = writeSet(dir, "set.sofa", 256);
    auto processor = preparedProcessor();
    OptionGUI panel(processor.get());
    zone(panel).filesDropped({juce::String(path)}, 10, 10);
    ASSERT_TRUE(runUntilLoaded(*processor));
    ASSERT_TRUE(zone(panel).getMessage().contains("SOFA loaded: " + path));
    clearRequests(*processor);

    clearButton(panel).triggerClick(); // delivered through the message loop, as a click is
    ASSERT_TRUE(runUntil([&] { return processor->idxHrirType.get() == 0; }));
    ASSERT_TRUE(runUntilLoaded(*processor));
    dispatchPending();

    EXPECT_EQ(zone(panel).getMessage(), concatenate({"SOFA DRAG-AND-DROP ZONE\n\n", "Using default HRTF\n\n",
                                                     "Drag-and-drop SOFA file here"}));
    EXPECT_EQ(processor->getSofaPresetName(), "");
    EXPECT_FALSE(processor->sofaLoaded.get());
    EXPECT_TRUE(processor->filtersNeedRebuild.get());
    EXPECT_EQ(processor->sofaLoader.loadedSet().irLength, 0);
    EXPECT_EQ(zone(panel).getTooltip(), "");
}

TEST(OptionPanel, DecodeChoiceDecodesTheLoadedSetAgainAndFollowsRestoredStates)
{
    sofa_fixture::TempDir dir;
    ASSERT_TRUE(dir.valid());
    auto fixture = sofa_fixture::SofaFixture::numbered(12, 256);
    const auto path = dir.file("twelve.sofa");
    ASSERT_EQ(sofa_fixture::write(path, fixture), NC_NOERR);
    auto processor = preparedProcessor();
    OptionGUI panel(processor.get());
    dispatchPending();
    EXPECT_EQ(list(panel, decodeList).getText(), "All directions") << "a fresh processor's choice";

    zone(panel).filesDropped({juce::String(path)}, 10, 10);
    ASSERT_TRUE(runUntilLoaded(*processor));
    auto decodeInUse = [&]
    {
        const juce::ScopedLock lock(processor->getCallbackLock());
        return processor->engine.sofaFilters->decode();
    };
    EXPECT_EQ(decodeInUse(), SofaFilters::Decode::allDirections);
    clearRequests(*processor);

    list(panel, decodeList).setSelectedItemIndex(0);
    ASSERT_TRUE(runUntil([&] { return processor->filtersNeedRebuild.get(); }));
    ASSERT_TRUE(runUntilLoaded(*processor));
    EXPECT_EQ(processor->idxSofaDecode.get(), 0);
    EXPECT_TRUE(processor->sofaLoaded.get());
    EXPECT_EQ(processor->idxHrirType.get(), 1);
    EXPECT_EQ(decodeInUse(), SofaFilters::Decode::fiveDirections);

    // A project saved with the new decode, restored while the panel is open.
    const auto state = stateOf(
        [&](LumarindAudioProcessor& p)
        {
            p.loadSofaFile(path);
            p.idxHrirType = 1;
        });
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    panel.timerCallback();
    dispatchPending();
    ASSERT_TRUE(runUntilLoaded(*processor));
    EXPECT_EQ(list(panel, decodeList).getText(), "All directions");
    EXPECT_EQ(decodeInUse(), SofaFilters::Decode::allDirections);
}

// The "Decoder" list in the band below the drop zone, left of "Clear SOFA": its choice reaches
// the processor, and it follows a restored state on the panel's timer.
TEST(OptionPanel, TheDecoderListChoosesTheDecoderAndFollowsRestoredStates)
{
    auto processor = preparedProcessor();
    // What the parametric decoder would be prepared from does not matter here.
    processor->parametricPreparer.setPreparation([](auto&, int, juce::String& error)
                                                 {
                                                     error = "not prepared in this test";
                                                     return std::unique_ptr<ParametricDecoder>();
                                                 });
    OptionGUI panel(processor.get());
    dispatchPending();
    auto& box = list(panel, decoderList);
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(134, 243, 92, 19));
    ASSERT_EQ(box.getNumItems(), 2);
    EXPECT_EQ(box.getItemText(0), "Linear");
    EXPECT_EQ(box.getItemText(1), "Parametric");
    EXPECT_EQ(box.getText(), "Linear") << "a fresh processor's choice";
    EXPECT_TRUE(box.getTooltip().contains("full response"));
    bool labelled = false;
    for (auto* child : panel.getChildren())
        if (auto* text = dynamic_cast<juce::Label*>(child); text != nullptr && text->getText() == "Decoder")
        {
            labelled = true;
            EXPECT_EQ(text->getBounds(), juce::Rectangle<int>(78, 240, 56, 24));
            EXPECT_EQ(text->getRight(), box.getX()) << "the label ends where the list begins";
        }
    EXPECT_TRUE(labelled);
    EXPECT_LT(box.getRight(), clearButton(panel).getX()) << "clear of the button";

    box.setSelectedId(2);
    dispatchPending();
    EXPECT_EQ(processor->idxDecoder.get(), 1);
    box.setSelectedId(1);
    dispatchPending();
    EXPECT_EQ(processor->idxDecoder.get(), 0);

    const auto state = stateOf([](LumarindAudioProcessor& p) { p.setDecoder(1); });
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(runUntil([&] { return box.getText() == "Parametric"; }, std::chrono::milliseconds(1500)));
    EXPECT_EQ(processor->idxDecoder.get(), 1);
}

TEST(OptionPanel, DarkensTheWindowBehindIt)
{
    auto processor = preparedProcessor();
    OptionGUI panel(processor.get());
    const auto image = paintComponent(panel);
    // Corners and gaps between the controls and the message.
    for (const auto& at : {juce::Point<int>{0, 0}, {519, 0}, {0, 272}, {519, 272}, {150, 40}, {100, 260}})
        EXPECT_EQ(image.getPixelAt(at.x, at.y).getARGB(), 0xb5000000u) << at.toString();
}
