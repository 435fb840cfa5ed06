/*
 * Drives the General tab of the settings dialog through its own editors, selectors and Apply
 * steps, with a headless program behind it. A test puts stored settings or the running program's
 * values in place, opens the tab, and compares what the page shows with what the backup manager,
 * the program and the settings file then hold. The order matters, because the page takes its
 * values as it opens: whatever it is to meet must be there first. A test that opens the dialog
 * more than once closes it in between and fetches the page again.
 */
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    // Used both to open the dialog and to fetch the page; the two must name the same tab.
    constexpr int kGeneralTab = 2;

    // Hands a missing dialog on as a null page, so a single ASSERT_NE on the page also covers the
    // dialog pointer that a test dereferences later.
    GeneralSettingsPage* generalPage (SettingsComponent* settings)
    {
        return settings != nullptr ? settings->getPage<GeneralSettingsPage> (kGeneralTab) : nullptr;
    }

    using GeneralPage = SettingsDialogTest;

    // The three rounds share one open page. An empty interval and a 4 both end at the lower limit
    // 5, 9999 comes down to 500, and 3600 with 120 lies within the limits and passes unchanged.
    TEST_F (GeneralPage, BackupApplyClampsTheNumbersShowsThemAndStoresThem)
    {
        HeadlessMain hub;
        auto* settings = openSettings (hub.main(), kGeneralTab);
        auto* page = generalPage (settings);
        ASSERT_NE (page, nullptr);

        const struct { const char* interval; const char* maximum; int expectedInterval, expectedMaximum; } cases[] = {
            { "", "9999", 5, 500 },
            { "4", "4", 5, 5 },
            { "3600", "120", 3600, 120 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.interval) + " / " + c.maximum);
            // The false keeps the editor from sending a text-change message, so the test relies on
            // the Apply click to carry the numbers on.
            page->getIntervalEditor().setText (c.interval, false);
            page->getMaxSavesEditor().setText (c.maximum, false);
            clickOnPage (*settings, page->getApplyBackupButton());

            EXPECT_EQ (page->getIntervalEditor().getText(), juce::String (c.expectedInterval));
            EXPECT_EQ (page->getMaxSavesEditor().getText(), juce::String (c.expectedMaximum));
            EXPECT_EQ (page->getStatusLabel().getText(), "Backup settings applied: " + juce::String (c.expectedInterval) + "s / "
                                                             + juce::String (c.expectedMaximum) + " items");
            // The page counts in seconds and the manager in milliseconds: 3600 typed must arrive
            // as 3600000.
            EXPECT_EQ (hub->getBackupManager().getAutoBackupIntervalMs(), (juce::int64) c.expectedInterval * 1000);
            EXPECT_EQ (hub->getBackupManager().getMaxBackupsPerProject(), c.expectedMaximum);
            // Made after the click and anew in each round, so it reads what this Apply stored.
            // That is the clamped number, 500 for a typed 9999, and not the text as typed.
            SettingsFile stored (0);
            EXPECT_EQ (stored.getIntValue ("backup.autoIntervalSec"), c.expectedInterval);
            EXPECT_EQ (stored.getIntValue ("backup.maxPerProject"), c.expectedMaximum);
        }
    }

    // Opening is enough here; Apply is never pressed. The file's 3 and 900 win over the manager's
    // values and are clamped on the way, so the manager ends at 5000 ms and 500 backups.
    TEST_F (GeneralPage, OpeningThePagePushesTheStoredBackupValuesIntoTheManager)
    {
        HeadlessMain hub;
        auto& backups = hub->getBackupManager();
        {
            // The inner block ends this object before the dialog opens, so the page does not read
            // while a writer is still alive.
            SettingsFile stored (0);
            stored.setValue ("backup.autoIntervalSec", 3);
            stored.setValue ("backup.maxPerProject", 900);
        }
        // Both differ from the stored and from the clamped numbers; 5000 and 500 further down can
        // therefore only come from opening the page.
        backups.setAutoBackupIntervalMs (120000);
        backups.setMaxBackupsPerProject (20);

        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getIntervalEditor().getText(), "5");
        EXPECT_EQ (page->getMaxSavesEditor().getText(), "500");
        EXPECT_EQ (backups.getAutoBackupIntervalMs(), 5000);
        EXPECT_EQ (backups.getMaxBackupsPerProject(), 500);
        EXPECT_EQ (page->getBackupPathLabel().getText(), "Backup path: " + backups.getCurrentBackupDirectory().getFullPathName());
        EXPECT_EQ (page->getStatusLabel().getText(), "Current settings loaded.");
    }

    // With nothing stored the values flow the other way, from the manager to the page: 600000 ms
    // shows as 600. The font sizes fall back to 15 and 16.
    TEST_F (GeneralPage, WithoutASettingsFileThePageShowsTheManagersValuesAndDefaults)
    {
        HeadlessMain hub;
        // Deleted once the program is up and before the page opens. JUCE's deleteFile also returns
        // true when there was no file.
        ASSERT_TRUE (AppBrand::settingsFile().deleteFile());
        auto& backups = hub->getBackupManager();
        backups.setAutoBackupIntervalMs (600000);
        backups.setMaxBackupsPerProject (50);

        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getIntervalEditor().getText(), "600");
        EXPECT_EQ (page->getMaxSavesEditor().getText(), "50");
        EXPECT_EQ (backups.getAutoBackupIntervalMs(), 600000);
        EXPECT_EQ (backups.getMaxBackupsPerProject(), 50);
        EXPECT_EQ (page->getChatFontSizeEditor().getText(), "15");
        EXPECT_EQ (page->getPromptFontSizeEditor().getText(), "16");
        EXPECT_FALSE (AppBrand::settingsFile().existsAsFile());   // opening writes nothing
    }

    TEST_F (GeneralPage, AutosaveSelectorShowsTheNearestItemAndSendsOnlyWhatIsPicked)
    {
        HeadlessMain hub;
        // 20 minutes is shown by the 30 item, although 15 can be chosen too. An item's id is its
        // number of minutes, except for Off.
        hub->setAutosaveIntervalMinutes (20);
        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        auto& combo = page->getAutosaveCombo();
        EXPECT_EQ (combo.getSelectedId(), 30);
        EXPECT_EQ (combo.getText(), "30 min");
        // Showing 30 must not write 30 back; the program keeps its 20 until the user picks
        // something.
        EXPECT_EQ (hub->getAutosaveIntervalMinutes(), 20);

        // The synchronous notification runs the listeners before the call returns, so the result
        // can be checked at once. ComboBox reads id 0 as no selection, hence a separate id for
        // Off, which reaches the program as 0 minutes.
        combo.setSelectedId (GeneralSettingsPage::autosaveOffId, juce::sendNotificationSync);
        EXPECT_EQ (hub->getAutosaveIntervalMinutes(), 0);
        combo.setSelectedId (15, juce::sendNotificationSync);
        EXPECT_EQ (hub->getAutosaveIntervalMinutes(), 15);

        // The selector opened with autosave off shows "Off".
        SettingsDialogTestSupport::closeSettings();
        hub->setAutosaveIntervalMinutes (0);
        // The earlier page and the combo reference belong to the closed dialog, so the check goes
        // through the page fetched here.
        page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getAutosaveCombo().getText(), "Off");
    }

    // The range is 10 to 28 and fractions are dropped, not rounded: 12.9 gives 12. Text that is no
    // number gives 10, unlike an absent key, which gives the defaults 15 and 16.
    TEST_F (GeneralPage, StoredFontSizesAreHeldToTheirRangeAndCutToWholeNumbers)
    {
        const struct { const char* stored; const char* shown; } cases[] = {
            { "9.5", "10" }, { "40", "28" }, { "12.9", "12" }, { "x", "10" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.stored);
            HeadlessMain::Setup setup;
            // The setup is filled before the program is built from it, so each round starts a new
            // program with the case's text already stored.
            setup.settings.set ("ui.chatFontSize", c.stored);
            setup.settings.set ("ui.promptFontSize", c.stored);
            HeadlessMain hub (setup);
            auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getChatFontSizeEditor().getText(), c.shown);
            EXPECT_EQ (page->getPromptFontSizeEditor().getText(), c.shown);
            SettingsDialogTestSupport::closeSettings();
        }
    }

    TEST_F (GeneralPage, DisplayApplyStoresClampedSizesAndTheLanguageForTheNextStart)
    {
        // Declared before the program, so it is destroyed after it; the English texts compared
        // below depend on it.
        ScopedLanguage english (false);
        HeadlessMain hub;
        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        page->getChatFontSizeEditor().setText ("3", false);
        page->getPromptFontSizeEditor().setText ("99", false);
        // Id 1 is English and id 2 Japanese.
        page->getLanguageCombo().setSelectedId (2, juce::sendNotificationSync);
        page->applyDisplaySettings();

        EXPECT_EQ (page->getChatFontSizeEditor().getText(), "10");
        EXPECT_EQ (page->getPromptFontSizeEditor().getText(), "28");
        SettingsFile stored (0);
        EXPECT_EQ (stored.getValue ("ui.language"), "Japanese");
        EXPECT_EQ (stored.getIntValue ("ui.chatFontSize"), 10);
        EXPECT_EQ (stored.getIntValue ("ui.promptFontSize"), 28);
        EXPECT_FALSE (L10n::isJapanese()) << "the whole window changes at the restart, not a part of it now";
        EXPECT_EQ (page->getStatusLabel().getText(), "Display settings saved. The new language takes effect when Brindlestave restarts.");
        // The button still reads English, so the page has not been relabelled by the Apply.
        EXPECT_EQ (page->getApplyDisplayButton().getButtonText(), "Apply Display Settings");
    }

    // A stored language wins over the one in use, whatever its case or surrounding spaces: "
    // english " selects id 1 while Japanese is running. A null entry stands for an absent key.
    TEST_F (GeneralPage, WithoutAStoredLanguageTheSelectorShowsTheLanguageInUse)
    {
        const struct { bool japaneseInUse; const char* stored; int shownId; } cases[] = {
            { true, nullptr, 2 },
            { false, nullptr, 1 },
            { true, " english ", 1 },
            { false, "JAPANESE", 2 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.stored != nullptr ? c.stored : "(absent)") + (c.japaneseInUse ? " ja" : " en"));
            HeadlessMain::Setup setup;
            if (c.stored != nullptr)
                setup.settings.set ("ui.language", c.stored);
            HeadlessMain hub (setup);
            // Set after the program has started and before the page opens, so the page meets the
            // language of the case whatever the start did with the stored one.
            ScopedLanguage inUse (c.japaneseInUse);
            auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getLanguageCombo().getSelectedId(), c.shownId);

            // An Apply made for a font size keeps the language.
            page->getChatFontSizeEditor().setText ("18", false);
            page->applyDisplaySettings();
            // The name is written in its standard spelling, "JAPANESE" becoming "Japanese", and an
            // absent key is filled with the language in use.
            EXPECT_EQ (SettingsFile (0).getValue ("ui.language"), c.shownId == 2 ? "Japanese" : "English");
            SettingsDialogTestSupport::closeSettings();
        }
    }

    TEST_F (GeneralPage, ASettingsFileThatCannotBeWrittenIsReportedByEveryApply)
    {
        ScopedLanguage english (false);
        HeadlessMain hub;
        const auto settingsFile = AppBrand::settingsFile();
        ASSERT_TRUE (settingsFile.deleteFile());
        // A directory now occupies the file's path, so a save there cannot succeed.
        ASSERT_TRUE (settingsFile.createDirectory());

        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);
        page->getIntervalEditor().setText ("90", false);
        page->applyBackupSettings();
        EXPECT_EQ (page->getStatusLabel().getText(),
                   "The settings file could not be written; the backup settings last until Brindlestave quits.");
        EXPECT_EQ (hub->getBackupManager().getAutoBackupIntervalMs(), 90000);   // still in force for this run

        page->getLanguageCombo().setSelectedId (2, juce::sendNotificationSync);
        // Unlike the backup Apply, which takes effect in the manager even when saving fails, this
        // one leaves nothing in force.
        page->applyDisplaySettings();
        EXPECT_EQ (page->getStatusLabel().getText(), "The settings file could not be written; the display settings were not saved.");
        EXPECT_FALSE (L10n::isJapanese());   // the language stays as it runs
        // The failed saves must not have replaced the directory with a file.
        EXPECT_TRUE (settingsFile.isDirectory());
    }
}

namespace
{
    // The text of every one-line field sits in the middle of its box; the instructions, which
    // take several lines, start at the top.
    TEST_F (GeneralPage, OneLineFieldsShowTheirTextInTheMiddleOfTheirBoxes)
    {
        HeadlessMain hub;
        auto* page = generalPage (openSettings (hub.main(), kGeneralTab));
        ASSERT_NE (page, nullptr);

        const std::pair<juce::TextEditor*, const char*> oneLine[] = {
            { &page->getIntervalEditor(), "interval" }, { &page->getMaxSavesEditor(), "max saves" },
            { &page->getChatFontSizeEditor(), "chat font" }, { &page->getPromptFontSizeEditor(), "prompt font" },
            { &page->getTokenEditor(), "token" }, { &page->getApiKeyEditor(), "API key" },
            { &page->getMaxTokensEditor(), "max tokens" },
        };
        for (const auto& [editor, name] : oneLine)
        {
            editor->setText ("12", false);
            editor->setCaretPosition (0);
            // In a lower box, text at the top would lie near the middle as well and the next check
            // would prove little. At a height of 30 the caret's centre must fall between 13 and
            // 17.
            ASSERT_GE (editor->getHeight(), 30) << name;
            EXPECT_NEAR (editor->getCaretRectangle().getCentreY(), editor->getHeight() / 2, 2) << name;
        }

        auto& instructions = page->getInstructionsEditor();
        instructions.setText ("one line", false);
        instructions.setCaretPosition (0);
        // In a box 90 high the first line's centre must lie above 30.
        EXPECT_LT (instructions.getCaretRectangle().getCentreY(), instructions.getHeight() / 3);
    }
}
