#include "app/foundation/SettingsFile.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "main/KeyBindingText.h"
#include "main/WelcomeTipsCard.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/ShortcutListComponent.h"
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
        using K = juce::KeyPress;
        const auto command = juce::ModifierKeys::commandModifier;
        const auto shift = juce::ModifierKeys::shiftModifier;
        const auto alt = juce::ModifierKeys::altModifier;
        const struct { int keyCode, modifiers; juce::String text; } cases[] = {
            { K::spaceKey, 0, "Space" },
            { 'K', command | shift, "Ctrl+Shift+K" },
            { 'K', shift | alt | command, "Ctrl+Shift+Alt+K" },
            { K::returnKey, 0, "Enter" },
            { K::escapeKey, alt, "Alt+Escape" },
            { K::deleteKey, 0, "Del" },
            { 'a', 0, "A" },
            { '[', 0, "[" },
            { 0, command, "(none)" },
            // The keys that are no characters read by their names, never by their codes.
            { K::F1Key, 0, "F1" },
            { K::F5Key, 0, "F5" },
            { K::F12Key, command, "Ctrl+F12" },
            { K::F13Key, 0, "F13" },
            { K::F35Key, shift, "Shift+F35" },
            { K::tabKey, 0, "Tab" },
            { K::backspaceKey, 0, "Backspace" },
            { K::insertKey, 0, "Insert" },
            { K::homeKey, 0, "Home" },
            { K::endKey, 0, "End" },
            { K::pageUpKey, 0, "Page Up" },
            { K::pageDownKey, alt, "Alt+Page Down" },
            { K::upKey, 0, "Up" },
            { K::downKey, 0, "Down" },
            { K::leftKey, 0, "Left" },
            { K::rightKey, 0, "Right" },
            { K::numberPad0, 0, "Num 0" },
            { K::numberPad9, 0, "Num 9" },
            { K::numberPadAdd, command, "Ctrl+Num Plus" },
            { K::numberPadSubtract, 0, "Num Minus" },
            { K::numberPadMultiply, 0, "Num *" },
            { K::numberPadDivide, 0, "Num /" },
            { K::numberPadDecimalPoint, 0, "Num ." },
            { K::numberPadDelete, 0, "Num Del" },
            { K::playKey, 0, "Play" },
            { K::stopKey, 0, "Stop" },
            { K::fastForwardKey, 0, "Fast Forward" },
            { K::rewindKey, 0, "Rewind" },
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

        // Ctrl+B and plain B are different bindings.
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, UiInput::keyboardLetter ('b', juce::ModifierKeys (ctrl))));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "Ctrl+B");
        EXPECT_EQ (SettingsFile (0).getIntValue ("shortcut.record.modifiers"), 8);
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, UiInput::keyboardLetter ('b')));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "B");
        EXPECT_EQ (SettingsFile (0).getIntValue ("shortcut.record.modifiers"), 0);
    }

    TEST_F (ShortcutsPage, EscapeCancelsWithoutWriting)
    {
        openPage();
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'R');
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "R");
        EXPECT_FALSE (SettingsFile (0).containsKey ("shortcut.record.keyCode"));
    }

    /** True while the capture dialog waits for a key (a key it took has ended its modal state at once). */
    bool stillAsking (KeyCaptureComponent& capture)
    {
        auto* window = capture.findParentComponentOfClass<juce::DialogWindow>();
        return window != nullptr && window->isCurrentlyModal();
    }

    /** The stored "shortcut." keys, to compare before and after. */
    juce::StringPairArray storedShortcuts()
    {
        juce::StringPairArray stored;
        const SettingsFile file (0);
        for (const auto& key : file.getAllKeys())
            if (key.startsWith ("shortcut."))
                stored.set (key, file.getValue (key));
        return stored;
    }

    /** How often `keys` stands on the page's rows and on the shortcut sheet of the bindings now. */
    std::pair<int, int> timesShown (ShortcutsSettingsPage& page, MainComponent& main, const juce::String& keys)
    {
        int onPage = 0, onSheet = 0;
        for (int i = 0; i < page.getNumRows(); ++i)
            onPage += page.getRowButton (i).getButtonText() == keys ? 1 : 0;
        const ShortcutListComponent sheet (main.getKeyBindings());
        for (const auto& category : sheet.getCategories())
            for (const auto& entry : category.entries)
                onSheet += entry.keys == keys ? 1 : 0;
        return { onPage, onSheet };
    }

    // A key another action's shortcut holds is not taken at once: the capture says which action
    // holds it, in the interface language, and the user replaces it (that action loses it) or
    // presses another key. The page and the sheet never show one key for two actions.
    TEST (ShortcutConflicts, AKeyAnotherShortcutHoldsIsReplacedOnlyWhenTheUserSaysSo)
    {
        SKIP_WITHOUT_DISPLAY();
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            const ScopedLanguage language (japanese);
            HeadlessMain hub;
            auto* settings = openSettings (hub.main(), kShortcutsTab);
            ASSERT_NE (settings, nullptr);
            auto* page = settings->getPage<ShortcutsSettingsPage> (kShortcutsTab);
            const auto loopName = japanese ? juce::String::fromUTF8 ("ループ切替") : juce::String ("Toggle Loop");

            // L is Toggle Loop's: Record keeps R until the user answers.
            clickOnPage (*settings, page->getRowButton (kRecordRow));
            auto* capture = findCapture();
            ASSERT_NE (capture, nullptr);
            ASSERT_TRUE (pressInCaptureWindow (*capture, UiInput::keyboardLetter ('l')));
            ASSERT_TRUE (stillAsking (*capture)) << "the capture stays open to say whose key it is";
            EXPECT_TRUE (capture->getPromptLabel().getText().contains (loopName)) << capture->getPromptLabel().getText();
            EXPECT_TRUE (capture->getPromptLabel().getText().contains ("L")) << capture->getPromptLabel().getText();
            EXPECT_TRUE (capture->getReplaceButton().isShowing());
            EXPECT_EQ (capture->getReplaceButton().getButtonText(), japanese ? juce::String::fromUTF8 ("置き換え") : juce::String ("Replace"));
            EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'R');
            EXPECT_EQ (hub->getKeyBindings().loopToggle.keyCode, 'L');
            EXPECT_FALSE (SettingsFile (0).containsKey ("shortcut.record.keyCode")) << "nothing stored yet";

            // Another key: a free one is taken as it is.
            ASSERT_TRUE (pressInCaptureWindow (*capture, UiInput::keyboardLetter ('g')));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000));
            EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'G');
            EXPECT_EQ (hub->getKeyBindings().loopToggle.keyCode, 'L');
            EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "G");

            // L again, replaced: Record takes it and Toggle Loop has none.
            clickOnPage (*settings, page->getRowButton (kRecordRow));
            capture = findCapture();
            ASSERT_NE (capture, nullptr);
            ASSERT_TRUE (pressInCaptureWindow (*capture, UiInput::keyboardLetter ('l')));
            ASSERT_TRUE (capture->getReplaceButton().isShowing());
            capture->getReplaceButton().triggerClick();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000));
            EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'L');
            EXPECT_EQ (hub->getKeyBindings().loopToggle.keyCode, 0);
            EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), KeyBindingText::describe ({}));
            EXPECT_EQ (timesShown (*page, hub.main(), "L"), std::make_pair (1, 1));
            SettingsFile stored (0);
            EXPECT_EQ (stored.getIntValue ("shortcut.record.keyCode"), 'L');
            EXPECT_EQ (stored.getIntValue ("shortcut.loopToggle.keyCode", -1), 0);

            SettingsDialogTestSupport::closeSettings();
        }
    }

    // A key one of the program's fixed actions holds (a window command, a tool digit, a piano
    // roll's key) cannot be taken: the capture says which action holds it and waits for another
    // key; nothing changes or is stored.
    TEST (ShortcutConflicts, AKeyAFixedActionHoldsIsRefusedWithItsHoldersName)
    {
        SKIP_WITHOUT_DISPLAY();
        const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
        const struct { juce::KeyPress key; const char* english; const char* japanese; } cases[] = {
            { UiInput::keyboardLetter ('e', juce::ModifierKeys (ctrl)), "Quick Export", "クイック書き出し" },
            { juce::KeyPress ('5', {}, '5'), "Edit Tools", "編集ツール" },
            { juce::KeyPress ('2', juce::ModifierKeys (ctrl), 0), "Jump to Tab", "タブ" },
            { juce::KeyPress ('2', juce::ModifierKeys (juce::ModifierKeys::altModifier), 0), "Snap", "スナップ" },
            { UiInput::keyboardLetter ('k', juce::ModifierKeys (ctrl)), "Chord Panel", "コードパネル" },
            { UiInput::keyboardLetter ('z', juce::ModifierKeys (ctrl | shift)), "Redo", "やり直し" },
            { UiInput::keyboardLetter ('q'), "Quantize Selected Clip", "選択クリップをクオンタイズ" },
            { UiInput::keyboardLetter ('x', juce::ModifierKeys (ctrl)), "Cut", "切り取り" },
            { UiInput::keyboardLetter ('d', juce::ModifierKeys (ctrl | shift)), "Drum Sequencer", "ドラムシーケンサー" },
            { juce::KeyPress (juce::KeyPress::upKey), "Move", "移動" },
            { juce::KeyPress (juce::KeyPress::deleteKey), "Delete", "削除" },
        };
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            const ScopedLanguage language (japanese);
            HeadlessMain hub;
            auto* settings = openSettings (hub.main(), kShortcutsTab);
            ASSERT_NE (settings, nullptr);
            auto* page = settings->getPage<ShortcutsSettingsPage> (kShortcutsTab);
            const auto before = storedShortcuts();
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.english);
                clickOnPage (*settings, page->getRowButton (kLoopToggleRow));
                auto* capture = findCapture();
                ASSERT_NE (capture, nullptr);
                ASSERT_TRUE (pressInCaptureWindow (*capture, c.key));
                ASSERT_TRUE (stillAsking (*capture)) << "the capture stays open";
                const auto prompt = capture->getPromptLabel().getText();
                EXPECT_TRUE (prompt.contains (japanese ? juce::String::fromUTF8 (c.japanese) : juce::String (c.english))) << prompt;
                EXPECT_FALSE (capture->getReplaceButton().isShowing()) << "a fixed key cannot be replaced";
                EXPECT_EQ (hub->getKeyBindings().loopToggle.keyCode, 'L');

                ASSERT_TRUE (pressInCaptureWindow (*capture, juce::KeyPress (juce::KeyPress::escapeKey)));
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000));
                EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), "L");
            }
            EXPECT_EQ (storedShortcuts(), before) << "nothing was stored";
            SettingsDialogTestSupport::closeSettings();
        }
    }

    // A settings file written before keys were checked may give one key to two actions, or an
    // action a fixed key: such a binding never worked, and it is read as none, so that every key
    // stands once on the sheet and the menus.
    TEST (ShortcutConflicts, StoredShortcutsThatNeverWorkedAreReadAsNone)
    {
        SKIP_WITHOUT_DISPLAY();
        auto setup = HeadlessMain::inWindow();
        setup.settings.set ("shortcut.loopToggle.keyCode", juce::String ((int) 'E'));   // Ctrl+E: Quick Export
        setup.settings.set ("shortcut.loopToggle.modifiers", "8");
        setup.settings.set ("shortcut.record.keyCode", juce::String ((int) 'S'));       // Ctrl+S: Save
        setup.settings.set ("shortcut.record.modifiers", "8");
        HeadlessMain hub (setup);
        const auto& keys = hub->getKeyBindings();
        EXPECT_EQ (keys.loopToggle.keyCode, 0);
        EXPECT_EQ (keys.record.keyCode, 0);
        EXPECT_EQ (keys.save.keyCode, 'S');

        const ShortcutListComponent sheet (keys);
        int ctrlE = 0, ctrlS = 0;
        for (const auto& category : sheet.getCategories())
            for (const auto& entry : category.entries)
            {
                ctrlE += entry.keys == "Ctrl+E" ? 1 : 0;
                ctrlS += entry.keys == "Ctrl+S" ? 1 : 0;
            }
        EXPECT_EQ (ctrlE, 1);
        EXPECT_EQ (ctrlS, 1);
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

    /** The main window's keys after Toggle Loop was bound to G and New Track to Ctrl+J: those keys
        do their new actions, the keys they replaced do nothing, the other bindings and the fixed
        keys are as they were. */
    void expectReboundKeysInTheWindow (MainComponent& main)
    {
        using UiInput::keyboardLetter;
        const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
        main.setSelectedTrackIndex (0);
        main.setSelectedClipIndex (0);
        main.getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });   // Quantize would have a clip to work on
        auto& song = main.getProject();

        const auto looping = song.loopEnabled;
        EXPECT_TRUE (UiInput::pressKey (main, keyboardLetter ('g')));
        EXPECT_NE (song.loopEnabled, looping) << "G switches the loop";
        EXPECT_FALSE (UiInput::pressKey (main, keyboardLetter ('l')));
        EXPECT_NE (song.loopEnabled, looping) << "L is free";
        {
            AlertWatch quantize ("Quantize");
            EXPECT_TRUE (UiInput::pressKey (main, keyboardLetter ('q')));
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&quantize] { return quantize.opened > 0; }, 10000)) << "Q is still Quantize";
            EXPECT_NE (song.loopEnabled, looping) << "Q leaves the loop";
        }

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
            ASSERT_TRUE (captureKey (*settings, *page, kLoopToggleRow, UiInput::keyboardLetter ('g')));
            ASSERT_TRUE (captureKey (*settings, *page, kNewTrackRow, UiInput::keyboardLetter ('j', ctrl)));
            EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), "G");
            EXPECT_EQ (page->getRowButton (kNewTrackRow).getButtonText(), "Ctrl+J");
            SettingsDialogTestSupport::closeSettings();

            const SettingsFile file (0);
            EXPECT_EQ (file.getIntValue ("shortcut.loopToggle.keyCode"), 'G');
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
            setup.settings.set ("shortcut.loopToggle.keyCode", "103");
            setup.settings.set ("shortcut.loopToggle.modifiers", "0");
            setup.settings.set ("shortcut.newTrack.keyCode", "106");
            setup.settings.set ("shortcut.newTrack.modifiers", "8");
            HeadlessMain older (setup);
            EXPECT_EQ (older->getKeyBindings().loopToggle.keyCode, 'G');
            expectReboundKeysInTheWindow (older.main());
        }
    }

    // A shortcut an earlier version stored on a key the program now keeps for itself never works
    // (Record on 1, an edit tool's key; Toggle Loop on Ctrl+E, Quick Export's): the start clears
    // it, and a box says so once, naming each action, its key and what holds the key. The
    // settings file keeps the cleared shortcuts, so the next start says nothing, and the shortcuts
    // page reads "(none)" for them.
    TEST (ShortcutConflicts, AShortcutClearedAtStartIsNamedOnceInEitherLanguage)
    {
        SKIP_WITHOUT_DISPLAY();
        struct Case { bool japanese; const char* title; const char* record; const char* loop; const char* none; };
        const Case cases[] = {
            { false, "Shortcuts Cleared", "- Record: 1 (the key of Edit Tools (1-7))",
              "- Toggle Loop: Ctrl+E (the key of Quick Export)", "(none)" },
            { true, "ショートカットを解除しました", "・「録音」の 1（このキーは「編集ツール（1〜7）」に使われています）",
              "・「ループ切替」の Ctrl+E（このキーは「クイック書き出し」に使われています）", "(なし)" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.japanese ? "Japanese" : "English");
            const ScopedLanguage language (c.japanese);
            const auto title = juce::String::fromUTF8 (c.title);
            auto setup = HeadlessMain::inWindow();
            setup.settings.set ("shortcut.record.keyCode", juce::String ((int) '1'));
            setup.settings.set ("shortcut.record.modifiers", "0");
            setup.settings.set ("shortcut.loopToggle.keyCode", juce::String ((int) 'E'));
            setup.settings.set ("shortcut.loopToggle.modifiers", "8");
            juce::File root;
            {
                HeadlessMain hub (setup);
                root = hub.root;
                auto* box = UiInput::waitForAlert (title, 30000);
                ASSERT_NE (box, nullptr) << "nothing said the shortcuts were cleared";
                const auto message = UiInput::messageOf (*box);
                EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.record))) << message;
                EXPECT_TRUE (message.contains (juce::String::fromUTF8 (c.loop))) << message;
                EXPECT_FALSE (message.contains (KeyBindingText::actionName (&KeyBindings::save))) << "only the cleared ones";

                // Answered with the keyboard, as a user does.
                ASSERT_TRUE (UiInput::pressOnKeyboard (*box, juce::KeyPress (juce::KeyPress::returnKey)));
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::alertClosed (title); }, 10000));
                SettingsFile stored (0);
                EXPECT_EQ (stored.getIntValue ("shortcut.record.keyCode", -1), 0);
                EXPECT_EQ (stored.getIntValue ("shortcut.loopToggle.keyCode", -1), 0);
                EXPECT_EQ (stored.getIntValue ("shortcut.save.keyCode", -1), 'S') << "the others are stored as they were";
            }

            // The next start, on the settings the first one left, with the welcome card that
            // comes as late as the box would: no box.
            AlertWatch watch (title);
            auto next = HeadlessMain::inWindow();
            next.root = root;
            next.settings.set ("welcomeCardShown", "0");
            HeadlessMain hub (next);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getWelcomeCard() != nullptr && hub->getWelcomeCard()->isVisible(); }, 30000));
            EXPECT_EQ (watch.opened, 0) << "said again at the next start";
            auto* settings = openSettings (hub.main(), 3);
            auto* page = settings != nullptr ? settings->getPage<ShortcutsSettingsPage> (3) : nullptr;
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), juce::String::fromUTF8 (c.none));
            EXPECT_EQ (page->getRowButton (kLoopToggleRow).getButtonText(), juce::String::fromUTF8 (c.none));
            SettingsDialogTestSupport::closeSettings();
        }
    }
}
