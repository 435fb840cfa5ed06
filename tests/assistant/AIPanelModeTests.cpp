/*
 * Checks how the panel's mode is chosen, what its controls then say, and when the mode-change
 * handler runs. The handler leaves its trace in the settings file, so a test first removes the two
 * keys with forgetSavedModel, then changes the mode, then asks modelWasSaved. That works only on a
 * panel whose start-up notification has already been delivered, which is why those tests begin
 * with settledPanel. The last test drives the real popup menu and needs a display.
 */
#include "ai/FakeAgents.h"
#include "ai/transport/LocalAgentProcess.h"
#include "app/foundation/SettingsFile.h"
#include "assistant/AIPanelComponent.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    // The mode-change handler saves the model and effort: their keys in the settings file show
    // whether it ran.
    void forgetSavedModel()
    {
        SettingsFile settings (0);
        settings.removeValue ("ai.model");
        settings.removeValue ("ai.reasoningEffort");
    }

    bool modelWasSaved()
    {
        // Opens the settings anew on each call, so a polling wait looks at the present state. Both
        // keys must be there; one alone does not count as a run of the handler.
        SettingsFile settings (0);
        return settings.containsKey ("ai.model") && settings.containsKey ("ai.reasoningEffort");
    }
}

TEST (AIPanelModes, ANewPanelStartsInAutoAndNotifiesOnceOnTheNextTurn)
{
    HeadlessMain::Setup setup;
    // Mode settings stored from earlier are present before the panel is built, and the panel must
    // start in Auto in spite of them.
    setup.settings.set ("ai.mode", "1");
    setup.settings.set ("ai.assistantMode", "Compose");
    HeadlessMain hub (setup);
    auto& panel = *hub->getAIPanel();

    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode);
    // Read before any message is delivered. The save belongs to a call that the construction
    // posts, so it can first appear once the queue is pumped below.
    EXPECT_FALSE (modelWasSaved()) << "the construction itself writes nothing";

    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return modelWasSaved(); }, 10000)) << "the next turn saved nothing";
    EXPECT_TRUE (modelWasSaved());
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode);
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "modeButton").getButtonText(), "Auto");
}

TEST (AIPanelModes, ComposeAndChatModesHaveRunTheHandlerWhenTheyReturn)
{
    // The default model's agent is installed: the prompt box shows the mode's own text.
    FakeAgents::ScopedBin bin;
    bin.add ("codex", "exit 0");
    // The look-up comes after the fake program is in place and before the panel is built, so the
    // panel finds the agent installed and does not show a placeholder about a missing one.
    LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, true);
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    // The settled panel has already saved its model once; without removing the keys, the check
    // after the mode change would pass on that old save.
    forgetSavedModel();
    panel.setComposeMode();
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::composeMode);
    EXPECT_TRUE (modelWasSaved());
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "modeButton").getButtonText(), "Compose");
    EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getTextToShowWhenEmpty(), "Describe the music to generate...");

    forgetSavedModel();
    // Called while the panel is in Compose, so ending in Auto is a real change and the handler has
    // to run for it.
    panel.setChatMode();
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode) << "Auto, never the Chat mode";
    EXPECT_TRUE (modelWasSaved());
    // The program is deleted before the second look-up, so the result that remains after this test
    // is that of a missing agent.
    bin.path().getChildFile ("codex").deleteFile();
    LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, true);
}

TEST (AIPanelModes, TheMenuResultChangesTheModeOnlyForAnotherMode)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    forgetSavedModel();
    panel.handleModeMenuResult (AIPanelComponent::autoMode);
    // JUCE reports 0 when a popup menu is closed without a choice, so 0 must not be taken for a
    // mode.
    panel.handleModeMenuResult (0);
    EXPECT_FALSE (modelWasSaved()) << "the ticked mode and a dismissed menu notify nothing";
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode);

    panel.handleModeMenuResult (AIPanelComponent::arrangeMode);
    EXPECT_TRUE (modelWasSaved());
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::arrangeMode);
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "modeButton").getButtonText(), "Arrange");
}

TEST (AIPanelModes, TheModeTextsFollowTheInterfaceLanguage)
{
    // Set before the hub is built, so the texts made during construction are Japanese as well.
    ScopedLanguage japanese (true);
    HeadlessMain hub;
    auto& panel = *hub->getAIPanel();
    panel.handleModeMenuResult (AIPanelComponent::analyzeMode);

    auto& mode = panelChild<juce::TextButton> (panel, "modeButton");
    EXPECT_EQ (mode.getButtonText(), "Analyze") << "the mode's name stays English";
    EXPECT_EQ (mode.getTooltip(), juce::String::fromUTF8 ("クリックで選択: Auto / Compose / Arrange / Analyze / Chat"));
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "sendButton").getTooltip(), juce::String::fromUTF8 ("Analyze: 分析のみ・変更しない"));
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "chatTabButton").getButtonText(), juce::String::fromUTF8 ("チャット"));
    // This box has Compose at index 0, while the popup menu lists it second, after Auto. A row
    // number from one therefore cannot be used in the other.
    EXPECT_EQ (panelChild<juce::ComboBox> (panel, "modeSelector").getItemText (0), juce::String::fromUTF8 ("モード: Compose"));
}

TEST (AIPanelModes, TheModeMenuOpensAtTheModeButtonAndAChosenRowSwitches)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    HeadlessMain hub (AIPanelTestSupport::inWindow());
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    auto& modeButton = panelChild<juce::TextButton> (panel, "modeButton");
    UiInput::click (modeButton, modeButton.getLocalBounds().getCentre());
    // dismissAllActiveMenus returns true only if a menu was open, so this one condition both waits
    // for the menu to appear and closes it.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 10000))
        << "the menu opened";
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the dismissed menu's callback ran
    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode) << "dismissing the menu changes nothing";

    // The second row is Compose: pick it from the keyboard as a user would.
    UiInput::click (modeButton, modeButton.getLocalBounds().getCentre());
    juce::Component* menu = nullptr;
    // The menu opens as a top-level desktop window of its own, so it is found as a visible window
    // that is not the main one. The wait's result is not used, because the ASSERT on the pointer
    // covers a timeout.
    TestSupport::pumpMessagesUntil ([&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible()
                                                         && window != hub->getTopLevelComponent())
                menu = window;
        return menu != nullptr;
    }, 2000);
    ASSERT_NE (menu, nullptr);
    // The first Down marks Auto and the second marks Compose; Return then picks it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The chosen row reaches the panel through the menu's callback after the key press, so the
    // mode is waited for and not read at once.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getModeId() == AIPanelComponent::composeMode; }, 10000));
}
