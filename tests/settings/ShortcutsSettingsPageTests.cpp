#include "app/foundation/SettingsFile.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "main/KeyBindingText.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/ShortcutsSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    constexpr int kShortcutsTab = 3;
    constexpr int kNewProjectRow = 1, kNewTrackRow = 4, kLoopToggleRow = 7, kRecordRow = 10;

    /** The open "Enter Shortcut" dialog's content, or null. */
    KeyCaptureComponent* findCapture()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* capture = dynamic_cast<KeyCaptureComponent*> (window->getContentComponent()))
                    return capture;
        return nullptr;
    }

    /** The key as the system delivers it to the capture dialog once open: its window gets the
        keys (as the window manager gives them to a window it shows), then the key reaches the
        window, which hands it to whatever holds the focus. False when the window has no peer. */
    bool pressInCaptureWindow (KeyCaptureComponent& capture, const juce::KeyPress& key)
    {
        if (capture.getPeer() == nullptr)
            return false;
        UiInput::pressKey (capture, key);
        return true;
    }

    /** Clicks a row's key button and presses `key` in the capture dialog; false when no dialog
        opened or it did not close. */
    bool captureKey (SettingsComponent& settings, ShortcutsSettingsPage& page, int row, const juce::KeyPress& key)
    {
        clickOnPage (settings, page.getRowButton (row));
        auto* capture = findCapture();
        if (capture == nullptr || ! pressInCaptureWindow (*capture, key))
            return false;
        return TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000);
    }

    struct ShortcutsPage : SettingsDialogTest
    {
        void openPage()
        {
            settings = openSettings (hub.main(), kShortcutsTab);
            page = settings != nullptr ? settings->getPage<ShortcutsSettingsPage> (kShortcutsTab) : nullptr;
            ASSERT_NE (page, nullptr);
        }

        ScopedLanguage english { false };
        HeadlessMain hub;
        SettingsComponent* settings = nullptr;
        ShortcutsSettingsPage* page = nullptr;
    };

    TEST (ShortcutKeyText, ShowsModifiersThenTheKey)
    {
        ScopedLanguage english (false);
        const auto command = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        const auto alt = juce::ModifierKeys::altModifier;
        const auto f5 = juce::KeyPress::F5Key;
        const struct { int keyCode, modifiers; juce::String text; } cases[] = {
            { juce::KeyPress::spaceKey, 0, "Space" },
            { 'K', command | shift, "Ctrl+Shift+K" },
            { 'K', shift | alt | command, "Ctrl+Shift+Alt+K" },
            { juce::KeyPress::returnKey, 0, "Enter" },
            { juce::KeyPress::escapeKey, alt, "Alt+Escape" },
            { juce::KeyPress::deleteKey, 0, "Del" },
            { f5, 0, "#" + juce::String (f5) },
            { 'a', 0, "A" },
            { '[', 0, "[" },
            { 0, command, "(none)" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (KeyBindingText::describe ({ c.keyCode, c.modifiers }), c.text) << c.text;
    }

    TEST_F (ShortcutsPage, ACapturedKeyWorksAtOnceAndIsStoredWithCtrlAsCommand)
    {
        openPage();
        ASSERT_EQ (page->getNumRows(), 12);
        EXPECT_EQ (page->getRowLabel (kNewProjectRow).getText(), "New Project");

        const auto ctrl = juce::ModifierKeys::ctrlModifier;   // the command role on this platform
        ASSERT_TRUE (captureKey (*settings, *page, kNewProjectRow,
                                 juce::KeyPress ('K', juce::ModifierKeys (ctrl | juce::ModifierKeys::shiftModifier), 0)));
        EXPECT_EQ (hub->getKeyBindings().newProject.keyCode, 'K');
        EXPECT_EQ (hub->getKeyBindings().newProject.modifiers, juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
        EXPECT_EQ (page->getRowButton (kNewProjectRow).getButtonText(), "Ctrl+Shift+K");
        SettingsFile stored (0);
        EXPECT_EQ (stored.getIntValue ("shortcut.newProject.keyCode"), 'K');
        EXPECT_EQ (stored.getIntValue ("shortcut.newProject.modifiers"), 9);

        // Ctrl+A and plain A are different bindings.
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, UiInput::keyboardLetter ('a', juce::ModifierKeys (ctrl))));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "Ctrl+A");
        EXPECT_EQ (SettingsFile (0).getIntValue ("shortcut.record.modifiers"), 8);
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, UiInput::keyboardLetter ('a')));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "A");
        EXPECT_EQ (SettingsFile (0).getIntValue ("shortcut.record.modifiers"), 0);
    }

    TEST_F (ShortcutsPage, EscapeCancelsWithoutWritingAndAKeyUsedTwiceIsAccepted)
    {
        openPage();
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'R');
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "R");
        EXPECT_FALSE (SettingsFile (0).containsKey ("shortcut.record.keyCode"));

        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, UiInput::keyboardLetter ('l')));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "L");
        EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), "L");
        EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'L');
        EXPECT_EQ (hub->getKeyBindings().loopToggle.keyCode, 'L');
    }

    TEST_F (ShortcutsPage, ResetWritesTheTwelveDefaults)
    {
        openPage();
        ASSERT_TRUE (captureKey (*settings, *page, kNewProjectRow, juce::KeyPress (juce::KeyPress::F5Key)));
        clickOnPage (*settings, page->getResetButton());

        const struct { const char* name; int keyCode, storedModifiers; const char* text; } defaults[] = {
            { "play", ' ', 0, "Space" },         { "newProject", 'N', 8, "Ctrl+N" }, { "save", 'S', 8, "Ctrl+S" },
            { "open", 'O', 8, "Ctrl+O" },        { "newTrack", 'T', 8, "Ctrl+T" },   { "undo", 'Z', 8, "Ctrl+Z" },
            { "redo", 'Y', 8, "Ctrl+Y" },        { "loopToggle", 'L', 0, "L" },      { "loopSetIn", '[', 0, "[" },
            { "loopSetOut", ']', 0, "]" },       { "record", 'R', 0, "R" },          { "midiEditor", 'M', 8, "Ctrl+M" },
        };
        SettingsFile stored (0);
        for (int i = 0; i < 12; ++i)
        {
            const auto& d = defaults[i];
            SCOPED_TRACE (d.name);
            EXPECT_EQ (page->getRowButton (i).getButtonText(), d.text);
            EXPECT_EQ (stored.getIntValue (juce::String ("shortcut.") + d.name + ".keyCode", -1), d.keyCode);
            EXPECT_EQ (stored.getIntValue (juce::String ("shortcut.") + d.name + ".modifiers", -1), d.storedModifiers);
        }
        EXPECT_EQ (hub->getKeyBindings().newProject.keyCode, 'N');
    }

    TEST_F (ShortcutsPage, AKeyPressedAfterTheSettingsDialogClosedChangesNothing)
    {
        openPage();
        clickOnPage (*settings, page->getRowButton (kRecordRow));
        auto* capture = findCapture();
        ASSERT_NE (capture, nullptr);
        juce::Component::SafePointer<KeyCaptureComponent> safeCapture (capture);

        settings->requestClose();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return SettingsDialogTestSupport::findSettingsWindow() == nullptr; }, 10000));
        ASSERT_NE (safeCapture, nullptr);   // the capture dialog outlives the page
        ASSERT_TRUE (pressInCaptureWindow (*safeCapture, UiInput::keyboardLetter ('q')));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000));
        EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'R');
        EXPECT_FALSE (SettingsFile (0).containsKey ("shortcut.record.keyCode"));
    }

    /** Answers every alert box with this title that opens (each waits for its answer in a loop of
        its own) and counts them. */
    struct AlertWatch : private juce::Timer
    {
        explicit AlertWatch (juce::String boxTitle) : title (std::move (boxTitle)) { startTimer (20); }
        ~AlertWatch() override { stopTimer(); }

        void timerCallback() override
        {
            if (auto* alert = UiInput::findAlert (title))
            {
                ++opened;
                alert->exitModalState (0);
            }
        }

        const juce::String title;
        int opened = 0;
    };

    /** The main window's keys after Toggle Loop was bound to Q and New Track to Ctrl+J: those keys
        do their new actions, the keys they replaced and Q's own Quantize do nothing, the other
        bindings are as they were. */
    void expectReboundKeysInTheWindow (MainComponent& main)
    {
        using UiInput::keyboardLetter;
        const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        main.setSelectedTrackIndex (0);
        main.setSelectedClipIndex (0);   // Quantize would have a clip to work on
        auto& song = main.getProject();

        AlertWatch quantize ("Quantize");
        const auto looping = song.loopEnabled;
        EXPECT_TRUE (UiInput::pressKey (main, keyboardLetter ('q')));
        EXPECT_NE (song.loopEnabled, looping) << "Q switches the loop";
        EXPECT_EQ (quantize.opened, 0) << "Q is no longer Quantize";
        EXPECT_FALSE (UiInput::pressKey (main, keyboardLetter ('l')));
        EXPECT_NE (song.loopEnabled, looping) << "L is free";

        EXPECT_TRUE (UiInput::pressKey (main, keyboardLetter ('j', ctrl)));
        EXPECT_NE (DialogTestSupport::findContent<AddTrackDialogContent>(), nullptr) << "Ctrl+J adds a track";
        DialogTestSupport::closeAll();
        UiInput::pressKey (main, keyboardLetter ('t', ctrl));
        EXPECT_EQ (DialogTestSupport::findContent<AddTrackDialogContent>(), nullptr) << "Ctrl+T is free";
        DialogTestSupport::closeAll();

        EXPECT_FALSE (main.getTransport().isRecording());
        EXPECT_TRUE (UiInput::pressKey (main, keyboardLetter ('r')));
        EXPECT_TRUE (main.getTransport().isRecording()) << "R still records";
        main.setRecordingEnabled (false);
    }

    // A shortcut rebound with the keys a keyboard sends (a letter without Shift, Ctrl with a letter:
    // the system delivers both in lower case) works at once and after the next start, stored in
    // upper case; a settings file in which an earlier version stored the lower-case codes works the
    // same.
    TEST (ShortcutRebinding, ALetterOrCtrlLetterAsTheKeyboardSendsItIsTheActionsKeyNowAndAfterARestart)
    {
        SKIP_WITHOUT_DISPLAY();
        ScopedLanguage english (false);
        const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

        juce::StringPairArray stored;
        {
            HeadlessMain hub (HeadlessMain::inWindow());
            auto* settings = openSettings (hub.main(), kShortcutsTab);
            ASSERT_NE (settings, nullptr);
            auto* page = settings->getPage<ShortcutsSettingsPage> (kShortcutsTab);
            ASSERT_TRUE (captureKey (*settings, *page, kLoopToggleRow, UiInput::keyboardLetter ('q')));
            ASSERT_TRUE (captureKey (*settings, *page, kNewTrackRow, UiInput::keyboardLetter ('j', ctrl)));
            EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), "Q");
            EXPECT_EQ (page->getRowButton (kNewTrackRow).getButtonText(), "Ctrl+J");
            SettingsDialogTestSupport::closeSettings();

            const SettingsFile file (0);
            EXPECT_EQ (file.getIntValue ("shortcut.loopToggle.keyCode"), 'Q');
            EXPECT_EQ (file.getIntValue ("shortcut.loopToggle.modifiers"), 0);
            EXPECT_EQ (file.getIntValue ("shortcut.newTrack.keyCode"), 'J');
            EXPECT_EQ (file.getIntValue ("shortcut.newTrack.modifiers"), 8);
            for (const auto& key : file.getAllKeys())
                if (key.startsWith ("shortcut."))
                    stored.set (key, file.getValue (key));

            SCOPED_TRACE ("rebound in this run");
            expectReboundKeysInTheWindow (hub.main());
        }
        {
            SCOPED_TRACE ("the next start");
            auto setup = HeadlessMain::inWindow();
            setup.settings = stored;
            HeadlessMain next (setup);
            expectReboundKeysInTheWindow (next.main());
        }
        {
            SCOPED_TRACE ("a settings file with the codes as delivered");
            auto setup = HeadlessMain::inWindow();
            setup.settings.set ("shortcut.loopToggle.keyCode", "113");
            setup.settings.set ("shortcut.loopToggle.modifiers", "0");
            setup.settings.set ("shortcut.newTrack.keyCode", "106");
            setup.settings.set ("shortcut.newTrack.modifiers", "8");
            HeadlessMain older (setup);
            EXPECT_EQ (older->getKeyBindings().loopToggle.keyCode, 'Q');
            expectReboundKeysInTheWindow (older.main());
        }
    }
}
