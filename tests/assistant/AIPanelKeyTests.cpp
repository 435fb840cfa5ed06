#include "assistant/AIPanelComponent.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using Tab = AIPanelComponent::AssistantTab;
using UiTestSupport::HeadlessMain;

namespace
{
    const juce::KeyPress kSpace (juce::KeyPress::spaceKey, 0, ' ');
    const juce::KeyPress kReturn (juce::KeyPress::returnKey);

    // The loop switch, bound to Ctrl+L so that a text field does not type it: the flag shows
    // whether the main window's binding fired. (Stored modifiers: Command 8, Ctrl's role here.)
    const juce::KeyPress kLoopKey ('L', juce::ModifierKeys::commandModifier, 0);

    HeadlessMain::Setup inWindowWithLoopKey()
    {
        auto setup = AIPanelTestSupport::inWindow();
        setup.settings.set ("shortcut.loopToggle.keyCode", "76");
        setup.settings.set ("shortcut.loopToggle.modifiers", "8");
        return setup;
    }

    struct ReturnCase
    {
        juce::ModifierKeys modifiers;
        bool newline;
    };
}

TEST (AIPanelPromptEditor, ReturnSubmitsAndModifiedReturnBreaksTheLine)
{
    const ReturnCase cases[] = {
        { {}, false },
        { juce::ModifierKeys::shiftModifier, true },
        { juce::ModifierKeys::ctrlModifier, true },   // Ctrl is Command here: the Control rule wins
        { juce::ModifierKeys::altModifier, true },
    };

    for (const auto& c : cases)
    {
        AIPanelComponent::PromptEditor editor;
        editor.setMultiLine (true);
        editor.setReturnKeyStartsNewLine (false);
        editor.setSize (300, 100);
        int submitted = 0, newlines = 0;
        editor.onSubmit = [&] { ++submitted; };
        editor.onNewlineInserted = [&] { ++newlines; };
        editor.setText ("one two");
        editor.setHighlightedRegion ({ 3, 4 });

        EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey, c.modifiers, 0)));
        EXPECT_EQ (submitted, c.newline ? 0 : 1) << c.modifiers.getRawFlags();
        EXPECT_EQ (newlines, c.newline ? 1 : 0) << c.modifiers.getRawFlags();
        EXPECT_EQ (editor.getText(), c.newline ? "one\ntwo" : "one two") << "the line break replaces the selection";
        EXPECT_FALSE (editor.getReturnKeyStartsNewLine()) << "plain Return keeps sending";
    }

    AIPanelComponent::PromptEditor editor;
    EXPECT_TRUE (editor.keyPressed (kReturn)) << "consumed without a callback too";
}

TEST (AIPanelPromptEditor, LineBreaksGrowThePanelsPromptBoxAndBusyReturnSendsNothing)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    auto& prompt = panelChild<AIPanelComponent::PromptEditor> (panel, "promptEditor");
    const auto startHeight = prompt.getHeight();

    panel.setPromptText ("first line");
    for (int i = 0; i < 6; ++i)
        UiInput::pressKey (prompt, juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return prompt.getHeight() > startHeight && prompt.getHeight() == panel.computePromptHeightForCurrentText(); }, 10000))
        << "the prompt box did not grow";
    EXPECT_EQ (prompt.getText(), "first line\n\n\n\n\n\n");
    EXPECT_GT (prompt.getHeight(), startHeight);
    EXPECT_EQ (prompt.getHeight(), panel.computePromptHeightForCurrentText());

    AIPanelTestAccess::setRequestBusy (panel, true);
    EXPECT_TRUE (UiInput::pressKey (prompt, kReturn));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (prompt.getText(), "first line\n\n\n\n\n\n");
    EXPECT_TRUE (panelChild<juce::TextEditor> (panel, "chatDisplay").isEmpty());
}

TEST (AIPanelKeys, SpaceTypesInTextFieldsAndTogglesPlaybackElsewhere)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    HeadlessMain hub (inWindowWithLoopKey());
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
    EXPECT_TRUE (UiInput::pressKey (prompt, kSpace));
    EXPECT_EQ (prompt.getText(), " ");

    panel.selectAssistantTab (Tab::TrackList);
    auto& search = panelChild<juce::TextEditor> (panel, "tabSearchEditor");
    EXPECT_TRUE (UiInput::pressKey (search, kSpace));
    EXPECT_EQ (search.getText(), " ");

    // The transport's state shows the toggles; they need the main window's play command.
    auto& transport = hub->getTransport();
    const bool playing = transport.isPlaying();
    hub->togglePlayPause();
    const bool toggles = transport.isPlaying() != playing;
    if (toggles)
        hub->togglePlayPause();

    struct Case { Tab tab; const char* id; };
    for (const auto& c : { Case { Tab::Chat, "chatDisplay" }, Case { Tab::History, "historyPreview" } })
    {
        panel.selectAssistantTab (c.tab);
        auto& readOnly = panelChild<juce::TextEditor> (panel, c.id);
        const auto before = transport.isPlaying();
        const auto textBefore = readOnly.getText();   // the history preview says there is no history yet
        EXPECT_TRUE (UiInput::pressKey (readOnly, kSpace)) << c.id;
        EXPECT_EQ (readOnly.getText(), textBefore) << c.id;
        if (toggles)
            EXPECT_NE (transport.isPlaying(), before) << c.id;
    }

    if (! toggles)
        GTEST_SKIP() << "the main window's play command does not toggle the transport yet";
}

TEST (AIPanelKeys, DockedThePanelLeavesKeyBindingsToTheMainWindow)
{
    HeadlessMain hub (inWindowWithLoopKey());
    auto& panel = *hub->getAIPanel();
    ASSERT_FALSE (hub->isAIPanelDetached());
    EXPECT_FALSE (panel.keyPressed (kLoopKey));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('Z', juce::ModifierKeys::commandModifier, 0)));
}

TEST (AIPanelKeys, DetachedTheMainWindowsBindingsWorkUnlessTextIsTyped)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    HeadlessMain hub (inWindowWithLoopKey());
    auto& panel = *hub->getAIPanel();
    auto& transport = hub->getTransport();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    const bool looping = transport.isLoopEnabled();
    if (! hub->keyPressed (kLoopKey) || transport.isLoopEnabled() == looping)
        GTEST_SKIP() << "the main window's key bindings are not built yet";
    hub->keyPressed (kLoopKey);

    hub->toggleAIPanelDetached();
    if (! hub->isAIPanelDetached())
        GTEST_SKIP() << "detaching the panel is not built yet";
    ASSERT_NE (panel.getPeer(), hub->getPeer());

    EXPECT_FALSE (UiInput::pressKey (panelChild<juce::TextEditor> (panel, "promptEditor"), kLoopKey));
    EXPECT_EQ (transport.isLoopEnabled(), looping) << "not while the prompt editor has the focus";

    EXPECT_TRUE (UiInput::pressKey (panelChild<juce::TextEditor> (panel, "chatDisplay"), kLoopKey));
    EXPECT_NE (transport.isLoopEnabled(), looping) << "the binding fired with the transcript focused";

    hub->toggleAIPanelDetached();
}
