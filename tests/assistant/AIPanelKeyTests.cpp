#include "assistant/AIPanelComponent.h"
#include "assistant/AIPanelTexts.h"
#include "assistant/AssistantSettingsRules.h"
#include "support/ScopedLanguage.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include "AIPanelTestAccess.h"
#include "SuggestionBuilders.h"

#include <gtest/gtest.h>

#include <typeinfo>

using AIPanelTestSupport::highlightRow;
using AIPanelTestSupport::menuOpen;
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

    /** Clicks into the prompt as a user does and waits until keys typed now reach it. */
    bool clickIntoPrompt (juce::TextEditor& prompt)
    {
        return X11Desktop::click (prompt, { 12, prompt.getHeight() / 2 })
            && TestSupport::pumpMessagesUntil ([&prompt]
               {
                   return prompt.hasKeyboardFocus (false) && prompt.getPeer() != nullptr && DesktopFocus::keysReach (*prompt.getPeer());
               }, 20000);
    }

    /** Where the keys are, for a failure's message: the system's focus and the program's own. */
    juce::String whereTheKeysAre()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return DesktopFocus::describe() + "; the program's focus on "
               + (focused != nullptr ? (focused->getComponentID().isNotEmpty() ? focused->getComponentID()
                                                                                : juce::String (typeid (*focused).name()))
                                     : juce::String ("nothing"));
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
        {
            EXPECT_NE (transport.isPlaying(), before) << c.id;
        }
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

// Keys typed after a menu of the panel (a choice made in it, or the menu closed with Escape) go on
// into the prompt where the caret was: no text is lost, and no key reaches the main window's
// bindings (Space plays, R records). Clicks and keys come from the display, as a user's do.
TEST (AIPanelKeys, KeysTypedAfterAMenuOfThePanelGoOnIntoThePrompt)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    struct Case
    {
        const char* button;
        int mode;               // the mode chosen in the menu with Return, else 0
        const char* effort;     // the effort chosen so, else empty; neither closes the menu with Escape
    };
    const Case cases[] = {
        { "modeButton", AIPanelComponent::composeMode, "" },
        { "modeButton", 0, "" },
        { "modeButton", AIPanelComponent::autoMode, "" },
        { "effortSelectorBtn", 0, "low" },
        { "effortSelectorBtn", 0, "" },
        { "modelSelectorBtn", 0, "" },
        { "sessionButton", 0, "" },
        { "attachButton", 0, "" },
    };

    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        HeadlessMain hub (AIPanelTestSupport::inWindow());
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
        auto& transport = hub->getTransport();
        const auto song = hub->getProject().toJson();
        ASSERT_TRUE (panelChild<juce::TextButton> (panel, "effortSelectorBtn").isShowing()) << "the start-up model offers effort levels";
        // With a file attached the attach button shows its menu.
        const auto attached = TestSupport::freshFolder ("menu-keys").getChildFile ("notes.txt");
        ASSERT_TRUE (attached.replaceWithText ("notes"));
        panel.addPendingAttachments ({ attached });

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.button) + " " + juce::String (c.mode) + c.effort + (japanese ? " Japanese" : " English"));
            prompt.clear();
            ASSERT_TRUE (clickIntoPrompt (prompt)) << whereTheKeysAre();
            ASSERT_TRUE (X11Desktop::typeText ("ab") && UiInput::readDisplayNotices (panel));
            ASSERT_EQ (prompt.getText(), "ab") << whereTheKeysAre();

            auto& button = panelChild<juce::TextButton> (panel, c.button);
            ASSERT_TRUE (X11Desktop::click (button, button.getLocalBounds().getCentre()));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil (menuOpen, 20000)) << "the menu opened";
            juce::String row;
            for (const auto& item : AIPanelTexts::modeMenuRows())
                if (item.id == c.mode)
                    row = item.text;
            if (*c.effort != 0)
                row = AssistantSettingsRules::effortDisplayName (c.effort);
            if (row.isEmpty())
            {
                ASSERT_TRUE (UiInput::pressOnKeyboard (panel, juce::KeyPress (juce::KeyPress::escapeKey)));
            }
            else
            {
                // The row is highlighted as a screen reader moves to it; Return chooses it.
                ASSERT_TRUE (highlightRow (row)) << row;
                ASSERT_TRUE (UiInput::pressOnKeyboard (panel, juce::KeyPress (juce::KeyPress::returnKey)));
            }
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return ! menuOpen(); }, 20000)) << "the menu closed";
            // The menu's answer comes as a message of its own, as a user's next key comes after it.
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            if (c.mode != 0)
            {
                EXPECT_EQ (panel.getModeId(), c.mode) << "the choice was made";
            }
            if (*c.effort != 0)
            {
                EXPECT_EQ (panel.getReasoningEffort(), c.effort) << "the choice was made";
            }

            // Letters, a space and R, as a user goes on typing.
            ASSERT_TRUE (X11Desktop::typeText ("c r d") && UiInput::readDisplayNotices (panel));
            EXPECT_EQ (prompt.getText(), "abc r d") << whereTheKeysAre();
            EXPECT_TRUE (prompt.hasKeyboardFocus (false)) << whereTheKeysAre();
            EXPECT_FALSE (transport.isPlaying()) << "Space reached the main window";
            EXPECT_FALSE (transport.isRecording()) << "R reached the main window";
            if (transport.isPlaying())
                hub->togglePlayPause();
            if (transport.isRecording())
                hub->setRecordingEnabled (false);
        }
        EXPECT_TRUE (hub->getProject().toJson() == song) << "typing changed no song";
    }
}

// Right after an Apply the caret is still in the emptied prompt: Ctrl+Z there undoes the song (an
// empty prompt with nothing of its own to undo passes the key on), Ctrl+Shift+Z redoes it, while
// text typed into the prompt is undone in the prompt first. Docked and detached, keys from the display.
TEST (AIPanelKeys, UndoInTheEmptyPromptUndoesTheSongAfterAnApply)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const juce::KeyPress undoKey ('z', juce::ModifierKeys::ctrlModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    for (const bool detached : { false, true })
    {
        SCOPED_TRACE (detached ? "detached" : "docked");
        HeadlessMain hub (AIPanelTestSupport::inWindow());
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        if (detached)
        {
            hub->toggleAIPanelDetached();
            ASSERT_TRUE (hub->isAIPanelDetached());
            ASSERT_TRUE (UiInput::waitForKeys (panel));
        }
        auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
        const auto before = hub->getProject().toJson();

        ASSERT_TRUE (clickIntoPrompt (prompt)) << whereTheKeysAre();
        ASSERT_TRUE (panel.applySuggestionsToProject (SuggestionBuilders::newTrack ("Lead", "melody", 3), {}, nullptr, nullptr, false, false));
        const auto applied = hub->getProject().toJson();
        ASSERT_FALSE (applied == before);
        ASSERT_TRUE (prompt.hasKeyboardFocus (false) && prompt.isEmpty()) << whereTheKeysAre();

        ASSERT_TRUE (UiInput::pressOnKeyboard (panel, undoKey));
        EXPECT_TRUE (hub->getProject().toJson() == before) << "Ctrl+Z in the empty prompt undid the Apply (" << whereTheKeysAre() << ")";
        ASSERT_TRUE (UiInput::pressOnKeyboard (panel, redoKey));
        EXPECT_TRUE (hub->getProject().toJson() == applied) << "Ctrl+Shift+Z redid it";

        // Text of the prompt's own is undone in the prompt, the song left as it is.
        ASSERT_TRUE (X11Desktop::typeText ("ab") && UiInput::readDisplayNotices (panel));
        ASSERT_TRUE (UiInput::pressOnKeyboard (panel, undoKey));
        EXPECT_TRUE (prompt.isEmpty()) << prompt.getText();
        EXPECT_TRUE (hub->getProject().toJson() == applied) << "the typing was undone, not the song";

        if (detached)
            hub->toggleAIPanelDetached();
    }
}
