#include "app/foundation/SettingsFile.h"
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
    constexpr int kNewProjectRow = 1, kLoopToggleRow = 7, kRecordRow = 10;

    /** The open "Enter Shortcut" dialog's content, or null. */
    KeyCaptureComponent* findCapture()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* capture = dynamic_cast<KeyCaptureComponent*> (window->getContentComponent()))
                    return capture;
        return nullptr;
    }

    /** The key as the system delivers it to the capture dialog once open: its window is activated
        (it takes the focus as the system gives it), then the key reaches the window's peer, which
        hands it to whatever holds the focus. False when the window has no peer. */
    bool pressInCaptureWindow (KeyCaptureComponent& capture, const juce::KeyPress& key)
    {
        auto* window = capture.findParentComponentOfClass<juce::DialogWindow>();
        auto* peer = window != nullptr ? window->getPeer() : nullptr;
        if (peer == nullptr)
            return false;
        peer->handleFocusGain();
        peer->handleKeyPress (key);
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
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, juce::KeyPress ('A', juce::ModifierKeys (ctrl), 0)));
        EXPECT_EQ (page->getRowButton (kRecordRow).getButtonText(), "Ctrl+A");
        EXPECT_EQ (SettingsFile (0).getIntValue ("shortcut.record.modifiers"), 8);
        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, juce::KeyPress ('A')));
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

        ASSERT_TRUE (captureKey (*settings, *page, kRecordRow, juce::KeyPress ('L')));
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
        ASSERT_TRUE (pressInCaptureWindow (*safeCapture, juce::KeyPress ('Q')));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return findCapture() == nullptr; }, 10000));
        EXPECT_EQ (hub->getKeyBindings().record.keyCode, 'R');
        EXPECT_FALSE (SettingsFile (0).containsKey ("shortcut.record.keyCode"));
    }
}
