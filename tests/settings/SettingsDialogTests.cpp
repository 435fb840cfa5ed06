/*
 * Exercises the settings dialog's tabs, layout, dragging and closing, and the look that styles it.
 * Tests of layout and tab choice build a SettingsComponent directly on a headless main component,
 * while those of dragging, closing and reopening go through the main component, so that a real
 * dialog window surrounds it. Closing finishes through the message loop, so these tests pump
 * messages until the window has gone and the caller's callback has counted. The fixture skips its
 * tests where there is no display; the look tests at the end use no fixture, main component or
 * window.
 */
#include "settings/AudioMidiSettingsPage.h"
#include "settings/BackupBrowserComponent.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/PluginSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/SettingsUi.h"
#include "settings/ShortcutsSettingsPage.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::findSettingsWindow;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    using SettingsShell = SettingsDialogTest;

    TEST_F (SettingsShell, TheStartTabIsHeldToTheFourPagesInTheirOrder)
    {
        HeadlessMain hub;
        // Starts outside 0 to 3 are clamped to the nearest end: -1 opens page 0, while 4 and 99
        // both open page 3. A start inside the range passes through unchanged.
        const struct { int start, expected; } cases[] = { { -1, 0 }, { 0, 0 }, { 2, 2 }, { 3, 3 }, { 4, 3 }, { 99, 3 } };
        for (const auto& c : cases)
        {
            SettingsComponent settings (hub.main(), c.start);
            EXPECT_EQ (settings.getTabs().getCurrentTabIndex(), c.expected) << "start " << c.start;
        }

        SettingsComponent settings (hub.main(), 0);
        // Callers pick a page by index alone, as the later tests do with 1 for the plug-in folders
        // and 2 for the API key, so the tab names and the page types must keep the same order.
        ASSERT_EQ (settings.getTabs().getNumTabs(), 4);
        EXPECT_EQ (settings.getTabs().getTabNames(), juce::StringArray ({ "Audio / MIDI", "Plugins", "General", "Shortcuts" }));
        EXPECT_NE (settings.getPage<AudioMidiSettingsPage> (0), nullptr);
        EXPECT_NE (settings.getPage<PluginSettingsPage> (1), nullptr);
        EXPECT_NE (settings.getPage<GeneralSettingsPage> (2), nullptr);
        EXPECT_NE (settings.getPage<ShortcutsSettingsPage> (3), nullptr);
        EXPECT_EQ (settings.getWidth(), 1180);
        EXPECT_EQ (settings.getHeight(), 780);
    }

    TEST_F (SettingsShell, TheTabsJapaneseNamesFollowTheLanguage)
    {
        HeadlessMain hub;
        // The language is switched before the component is built, so this covers text picked for a
        // new dialog, not a change of language while one is open.
        ScopedLanguage japanese (true);
        SettingsComponent settings (hub.main(), 0);
        // The literal holds non-ASCII bytes, which juce::String's plain char constructor doesn't
        // take, hence fromUTF8.
        EXPECT_EQ (settings.getTabs().getTabNames()[0], juce::String::fromUTF8 ("オーディオ / MIDI"));
        EXPECT_EQ (settings.getTitleLabel().getText(), juce::String::fromUTF8 ("設定"));
    }

    TEST_F (SettingsShell, TheSmallestFrameLaysOutTabsCloseButtonAndPages)
    {
        HeadlessMain hub;
        SettingsComponent settings (hub.main(), 0);
        settings.setSize (1040, 720);
        // At 1040 px wide the tabs end at 1030, 10 px short of the edge, and at 712 of 720 in
        // height. The close button ends at 1032 and the title at 984, leaving 8 px on either side
        // of the button.
        EXPECT_EQ (settings.getTabs().getBounds(), juce::Rectangle<int> (10, 66, 1020, 646));
        EXPECT_EQ (settings.getCloseButton().getBounds(), juce::Rectangle<int> (992, 8, 40, 40));
        EXPECT_EQ (settings.getTitleLabel().getBounds(), juce::Rectangle<int> (22, 0, 962, 56));

        // Each page is 8 px narrower than its wrapper and at least its content height tall; a
        // taller wrapper stretches it.
        for (const int height : { 720, 1400 })
        {
            settings.setSize (1180, height);
            for (int tab = 0; tab < 4; ++tab)
            {
                settings.getTabs().setCurrentTabIndex (tab, false);
                auto* wrapper = settings.getPageWrapper (tab);
                ASSERT_NE (wrapper, nullptr);
                EXPECT_EQ (wrapper->getPage().getWidth(), wrapper->getWidth() - 8) << "tab " << tab;
                EXPECT_EQ (wrapper->getPage().getHeight(), juce::jmax (wrapper->getHeight(), wrapper->getMinContentHeight()))
                    << "tab " << tab << " height " << height;
            }
        }

        // Far below the usual size the layout must shrink instead of going negative: the button
        // gets 40 - 8 - 8 = 24 px, and the title, for which no room is left, gets a width of 0.
        settings.setSize (40, 720);
        EXPECT_EQ (settings.getCloseButton().getWidth(), 24);
        EXPECT_EQ (settings.getTitleLabel().getWidth(), 0);
    }

    TEST_F (SettingsShell, OnlyAPressInTheHeaderDragsTheWindow)
    {
        HeadlessMain hub;
        auto* settings = openSettings (hub.main(), 0);
        ASSERT_NE (settings, nullptr);
        auto* window = findSettingsWindow();

        // The header is 56 px high, so 55 is its last row and 56 the first row below it; the pair
        // pins the boundary to the pixel.
        const struct { int y; bool moves; } cases[] = { { 56, false }, { 55, true }, { 20, true } };
        for (const auto& c : cases)
        {
            // Taken anew for each case, because a drag that succeeded leaves the window somewhere
            // else.
            const auto before = window->getScreenPosition();
            UiInput::drag (*settings, { 300, c.y }, { 340, c.y + 25 }, 1);
            // The window system reports the new place of a window that moves.
            if (c.moves)
                EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window->getScreenPosition() != before; }, 10000)) << "press at y " << c.y;
            else
                ASSERT_TRUE (TestSupport::deliverPostedCalls());
            // A move can be waited for, but its absence can't, so the still case only delivers the
            // posted calls before this comparison. Just the fact of a move is checked, not its
            // distance of 40 by 25 px.
            EXPECT_EQ (window->getScreenPosition() != before, c.moves) << "press at y " << c.y;
        }

        // A drag that starts below the header never moves the window, even into the header.
        const auto before = window->getScreenPosition();
        UiInput::drag (*settings, { 300, 60 }, { 300, 10 }, 1);
        EXPECT_EQ (window->getScreenPosition(), before);
    }

    TEST_F (SettingsShell, EscapeAndTheCloseButtonEachCloseTheDialogOnce)
    {
        for (const bool useEscape : { true, false })
        {
            HeadlessMain hub;
            int closed = 0;
            // Opening at tab 1 instead of 0 shows that the requested page gets through to the
            // component.
            auto* settings = openSettings (hub.main(), 1, [&closed] { ++closed; });
            ASSERT_NE (settings, nullptr);
            EXPECT_EQ (settings->getTabs().getCurrentTabIndex(), 1);

            if (useEscape)
                UiInput::pressKey (*findSettingsWindow(), juce::KeyPress (juce::KeyPress::escapeKey));
            else
                UiInput::click (settings->getCloseButton(), settings->getCloseButton().getLocalBounds().getCentre());

            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return findSettingsWindow() == nullptr; }, 10000))
                << (useEscape ? "Escape" : "close button");
            // Waiting for more than 0, not for exactly 1, lets a double notice end the wait at
            // once and fail the exact count below. The window's disappearance alone doesn't prove
            // that the callback has run.
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&closed] { return closed > 0; }, 10000)) << (useEscape ? "Escape" : "close button");
            ASSERT_TRUE (TestSupport::deliverPostedCalls());   // a second close notice would have come by now
            EXPECT_EQ (closed, 1) << (useEscape ? "Escape" : "close button");
        }
    }

    // A text field keeps its own keys, but Escape goes on to the dialog, as the close button's
    // tooltip promises; the backup browser closes the same way from its preview.
    TEST_F (SettingsShell, EscapeInATextFieldClosesTheDialogAndTheBackupBrowser)
    {
        const struct { int tab; const char* field; } cases[] = { { 1, "plug-in folders" }, { 2, "backup interval" }, { 2, "API key" } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.field);
            HeadlessMain hub;
            int closed = 0;
            auto* settings = openSettings (hub.main(), c.tab, [&closed] { ++closed; });
            ASSERT_NE (settings, nullptr);
            // Tab 2 has two fields under test, so the label also selects the editor. It is wrapped
            // in a juce::String because == on two char pointers would compare addresses, not text.
            auto& field = c.tab == 1 ? settings->getPage<PluginSettingsPage> (1)->getFolderEditor()
                        : juce::String (c.field) == "API key" ? settings->getPage<GeneralSettingsPage> (2)->getApiKeyEditor()
                                                              : settings->getPage<GeneralSettingsPage> (2)->getIntervalEditor();
            UiInput::pressKey (field, juce::KeyPress (juce::KeyPress::escapeKey));
            // Both conditions sit in one wait, so the window must be gone and the callback counted
            // once at the same moment.
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&closed] { return findSettingsWindow() == nullptr && closed == 1; }, 10000));
        }

        HeadlessMain hub;
        hub->showBackupHistory();
        auto* browser = hub->getBackupBrowser();
        // The null check comes first and short-circuits, so isVisible is never called on a missing
        // browser.
        ASSERT_TRUE (browser != nullptr && browser->isVisible());
        UiInput::pressKey (browser->getPreviewEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
        // No messages are pumped by the test here, unlike for the dialog, and the browser is read
        // through the same pointer: Escape must hide it, not delete it.
        EXPECT_FALSE (browser->isVisible());
    }

    // A second launch with --settings asks the running program for the dialog again: the open
    // one comes forward at the page asked for, and both callers hear when it closes.
    TEST_F (SettingsShell, ASecondRequestBringsTheOpenDialogForward)
    {
        HeadlessMain hub;
        int closedFirst = 0, closedSecond = 0;
        auto* settings = openSettings (hub.main(), 0, [&closedFirst] { ++closedFirst; });
        ASSERT_NE (settings, nullptr);
        hub->showSettingsDialog (2, [&closedSecond] { ++closedSecond; });

        // findSettingsWindow stops at its first match and couldn't tell one dialog from two, so
        // the windows are counted here. Other top-level windows are left out by the type of their
        // content.
        int dialogs = 0;
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                dialogs += dynamic_cast<SettingsComponent*> (window->getContentComponent()) != nullptr ? 1 : 0;
        EXPECT_EQ (dialogs, 1);
        // Read through the pointer from the first opening: the existing component itself must have
        // switched from page 0 to page 2.
        EXPECT_EQ (settings->getTabs().getCurrentTabIndex(), 2);

        // closeSettings waits for the window only, so the two callbacks need a wait of their own.
        SettingsDialogTestSupport::closeSettings();
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return closedFirst == 1 && closedSecond == 1; }, 10000));
    }

    TEST_F (SettingsShell, RequestCloseOutsideADialogDoesNothing)
    {
        HeadlessMain hub;
        // Built without a surrounding dialog window, so requestClose has nothing to close and must
        // cope with that.
        SettingsComponent settings (hub.main(), 0);
        settings.requestClose();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }

    //==============================================================================
    TEST (SettingsLook, ButtonFontsFollowTheButtonHeightWithinLimits)
    {
        SettingsUi::SettingsLookAndFeel look;
        juce::TextButton button;
        // The font grows with the button between a floor of 16 and a ceiling of 18. The middle
        // case gives 16.8, which is 0.42 of 40; at that ratio 20 would give 8.4 and 50 would give
        // 21, so the outer cases land on the limits.
        const struct { int height; float font; } cases[] = { { 20, 16.0f }, { 40, 16.8f }, { 50, 18.0f } };
        for (const auto& c : cases)
        {
            const auto font = look.getTextButtonFont (button, c.height);
            EXPECT_NEAR (font.getHeight(), c.font, 0.01f) << "height " << c.height;
            EXPECT_EQ (font.getTypefaceStyle(), "W6");
        }
    }

    TEST (SettingsLook, PopupItemsAreTallerAndWiderThanTheStandardOnes)
    {
        SettingsUi::SettingsLookAndFeel look;
        juce::LookAndFeel_V4 standard;
        int standardWidth = 0, standardHeight = 0, width = 0, height = 0;
        // The standard look is measured with the same text as a baseline, since text width depends
        // on the fonts of the machine; only the extra 18 px is fixed.
        standard.getIdealPopupMenuItemSize ("Audio / MIDI", false, 20, standardWidth, standardHeight);
        look.getIdealPopupMenuItemSize ("Audio / MIDI", false, 20, width, height);
        EXPECT_EQ (height, 36);
        EXPECT_EQ (width, standardWidth + 18);

        // The true marks a separator, which has no text to set its size and must still be at least
        // 10 px high.
        look.getIdealPopupMenuItemSize ({}, true, 20, width, height);
        EXPECT_GE (height, 10);
    }

    TEST (SettingsLook, LabelsKeepTheirStyledFontButAreDrawnInTheDialogFont)
    {
        SettingsUi::SettingsLookAndFeel look;
        juce::Label title;
        SettingsUi::stylePageTitle (title);
        EXPECT_NEAR (title.getFont().getHeight(), 26.0f, 0.01f);
        EXPECT_EQ (title.getFont().getTypefaceStyle(), "W6");
        // Asked through the look, the font is 18 px W3 although the label itself holds 26 px W6.
        // Changing a label's own font therefore doesn't change what this look returns for it.
        EXPECT_NEAR (look.getLabelFont (title).getHeight(), 18.0f, 0.01f);
        EXPECT_EQ (look.getLabelFont (title).getTypefaceStyle(), "W3");
        EXPECT_EQ (look.getLabelFont (title).getTypefaceName(), juce::String ("Hiragino Sans"));
    }

    TEST (SettingsLook, AnEmptyPlaceholderKeepsTheEditorsHint)
    {
        juce::TextEditor editor;
        editor.setTextToShowWhenEmpty ("Search...", juce::Colours::grey);
        SettingsUi::styleTextEditor (editor, {});
        EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Search...");
        // The same editor is styled again, which shows that a hint already present gives way to a
        // placeholder with text.
        SettingsUi::styleTextEditor (editor, "Folders");
        EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Folders");
    }
}
