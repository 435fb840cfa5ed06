/*
 * Drives the backup panel of the real main component through simulated input and checks its list,
 * preview, restore and wording. writeBackups fills the project's backup folder; the panel picks
 * the files up when showBackupHistory opens it or on a refresh, so a test has to write its backups
 * before that. Row n of the list is entry n, newest first: the tempi 100, 110, 120 come out as row
 * 0 = 120, row 1 = 110 and row 2 = 100. Backups are told apart by their tempo, which also shows in
 * the song whether a restore took place.
 */
#include "main/DialogTestSupport.h"
#include "settings/BackupBrowserComponent.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>


namespace
{
    /** The real main component in a window, with backups of its song written at the given tempi,
        the last one newest, and no unsaved changes. */
    class BackupBrowser : public DialogTestSupport::DialogTest
    {
    protected:
        // Takes one snapshot of the live song per tempo and then sets the file times by hand,
        // because snapshots made in quick succession could share a time and leave their order
        // open. The times start ten hours back and rise by five minutes: three tempi end up 9:55,
        // 9:50 and 9:45 hours old. All lie in the past, so a backup the program writes during the
        // test is newer than these.
        void writeBackups (std::initializer_list<float> tempi)
        {
            auto& song = (*hub)->getProject();
            auto& backups = (*hub)->getBackupManager();
            const auto original = song.tempoBpm;
            auto time = juce::Time::getCurrentTime() - juce::RelativeTime::hours (10);
            int index = 0;
            for (auto tempo : tempi)
            {
                song.tempoBpm = tempo;
                // The files listed before the snapshot; the entry missing from this list
                // afterwards is the new one, and only that one gets the new time.
                juce::Array<juce::File> before;
                for (const auto& entry : backups.listBackupsForCurrentProject())
                    before.add (entry.file);
                // A failed ASSERT returns from this helper only, so the calling test still runs
                // on.
                ASSERT_TRUE (backups.writeManualSnapshot (song, "take " + juce::String (++index)));
                time = time + juce::RelativeTime::minutes (5);
                for (const auto& entry : backups.listBackupsForCurrentProject())
                    if (! before.contains (entry.file))
                        entry.file.setLastModificationTime (time);
            }
            // The loop edited the song itself. Its tempo goes back first, and the baseline is
            // taken from that state; in the other order the song would differ from its baseline.
            song.tempoBpm = original;
            backups.resetBaseline (song);
        }

        BackupBrowserComponent& browser() { return *(*hub)->getBackupBrowser(); }

    };

    TEST_F (BackupBrowser, OpensWithTheNewestBackupSelectedAndPreviewed)
    {
        writeBackups ({ 100.0f, 110.0f, 120.0f });
        (*hub)->showBackupHistory();
        auto& panel = browser();
        ASSERT_TRUE (panel.isVisible());
        ASSERT_EQ (panel.getEntries().size(), 3);
        EXPECT_EQ (panel.getBackupList().getSelectedRow(), 0);
        // The last tempo written, 120, has to be on top.
        const auto& newest = panel.getEntries().getReference (0);
        EXPECT_EQ ((*hub)->getBackupManager().inspectBackup (newest.file).tempoBpm, 120.0f);
        EXPECT_EQ (panel.getStatusLabel().getText(), "Previewing: " + BackupManager::formatEntryLabel (newest));
        EXPECT_EQ (panel.getPreviewEditor().getText(), (*hub)->getBackupManager().inspectBackup (newest.file).detailsText);
        EXPECT_TRUE (panel.getPreviewEditor().getText().isNotEmpty());
        EXPECT_TRUE (panel.getRestoreButton().isEnabled());
        EXPECT_EQ (panel.getFolderLabel().getText(),
                   "Folder: " + (*hub)->getBackupManager().getCurrentBackupDirectory().getFullPathName());
    }

    TEST_F (BackupBrowser, WithoutBackupsItShowsTheHintAndCannotRestore)
    {
        (*hub)->showBackupHistory();
        // An empty list leaves nothing selected, so the preview area carries the hint instead of a
        // backup's details.
        auto& panel = browser();
        EXPECT_TRUE (panel.getEntries().isEmpty());
        EXPECT_EQ (panel.getBackupList().getNumSelectedRows(), 0);
        EXPECT_EQ (panel.getStatusLabel().getText(), "No backups found for the current project.");
        EXPECT_EQ (panel.getPreviewEditor().getText(), "Create edits (or apply AI) and wait for auto-backup (10min), then refresh.");
        EXPECT_FALSE (panel.getRestoreButton().isEnabled());
    }

    TEST_F (BackupBrowser, ADeletedBackupFailsItsPreviewAndRefreshDropsIt)
    {
        writeBackups ({ 100.0f, 110.0f, 120.0f });
        (*hub)->showBackupHistory();
        auto& panel = browser();
        // Entry 1 is the 110 backup. Its file goes away after the panel has listed it, so the row
        // is still there to select but has nothing behind it. The File is copied because the
        // refresh below changes the entries.
        const auto gone = panel.getEntries().getReference (1).file;
        ASSERT_TRUE (gone.deleteFile());

        panel.getBackupList().selectRow (1);
        EXPECT_TRUE (panel.getPreviewEditor().getText().startsWith ("Failed to preview backup.\n\n"));
        // Longer than the heading alone: a reason has to follow it.
        EXPECT_GT (panel.getPreviewEditor().getText().length(), juce::String ("Failed to preview backup.\n\n").length());
        EXPECT_EQ (panel.getStatusLabel().getText(), "Preview failed for selected backup.");
        EXPECT_FALSE (panel.getRestoreButton().isEnabled());

        UiInput::click (panel.getRefreshButton(), panel.getRefreshButton().getLocalBounds().getCentre());
        ASSERT_EQ (panel.getEntries().size(), 2);
        for (const auto& entry : panel.getEntries())
            EXPECT_NE (entry.file, gone);
        // Restore was off for the missing file; that it is on again means the refresh left a
        // readable backup selected.
        EXPECT_TRUE (panel.getRestoreButton().isEnabled());
    }

    TEST_F (BackupBrowser, InJapaneseItsButtonsAndAFailedPreviewSpeakJapanese)
    {
        // The main component is built again under Japanese, so that button texts set during
        // construction are covered too. The old one goes first, before the language changes.
        hub.reset();
        const ScopedLanguage japanese (true);
        hub = std::make_unique<UiTestSupport::HeadlessMain> (setup());
        writeBackups ({ 100.0f });
        auto& panel = browser();
        const auto backups = (*hub)->getBackupManager().listBackupsForCurrentProject();
        ASSERT_EQ (backups.size(), 1);
        // Spoiled before the panel opens: the only backup is selected on opening, so its preview
        // fails without a click.
        ASSERT_TRUE (backups.getReference (0).file.replaceWithText ("{ not a song"));
        (*hub)->showBackupHistory();

        const auto ja = [] (const char* text) { return juce::String::fromUTF8 (text); };
        EXPECT_EQ (panel.getPreviewEditor().getText(),
                   ja ("バックアップのプレビューに失敗しました。\n\nバックアップファイルの形式が正しくありません。"));
        const std::pair<juce::Button*, const char*> buttons[] = {
            { &panel.getRefreshButton(), "更新" }, { &panel.getOpenFolderButton(), "フォルダーを開く" },
            { &panel.getRestoreButton(), "復元" }, { &panel.getCloseButton(), "閉じる" },
        };
        for (const auto& [button, text] : buttons)
            EXPECT_EQ (button->getButtonText(), ja (text));
    }

    TEST_F (BackupBrowser, ListTakesJustOverHalfTheWidth)
    {
        auto& panel = browser();
        panel.setSize (720, 500);
        // Margins of 16 on both sides and a gap of 16 leave 672 of the 720 pixels; half of that is
        // 336, and the list gets 349.
        EXPECT_EQ (panel.getBackupList().getWidth(), 349);
        EXPECT_EQ (panel.getPreviewEditor().getX(), panel.getBackupList().getRight() + 16);
        EXPECT_EQ (panel.getPreviewEditor().getRight(), 720 - 16);
    }

    TEST_F (BackupBrowser, DoubleClickRestoresThatRowAfterConfirmation)
    {
        writeBackups ({ 100.0f, 110.0f, 120.0f });
        (*hub)->showBackupHistory();
        auto& panel = browser();
        auto& list = panel.getBackupList();
        // Row 2 is the oldest backup, tempo 100, while opening selected row 0; a restore that went
        // by the earlier selection would bring 120. The position is relative to the list, and the
        // check below makes sure the row is in view, as a click outside the list would hit
        // nothing.
        const auto row = list.getRowPosition (2, true).getCentre();
        ASSERT_TRUE (list.getLocalBounds().contains (row));

        // Cancel leaves the song and the panel as they were.
        UiInput::doubleClick (list, row);
        auto* question = UiInput::findAlert ("Restore Backup");
        ASSERT_NE (question, nullptr);
        EXPECT_TRUE (UiInput::messageOf (*question).contains (BackupManager::formatEntryLabel (panel.getEntries().getReference (2))));
        question->exitModalState (0);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the question's answer arrived
        EXPECT_NE ((*hub)->getProject().tempoBpm, 100.0f);
        EXPECT_TRUE (panel.isVisible());

        UiInput::doubleClick (list, row);
        question = UiInput::findAlert ("Restore Backup");
        ASSERT_NE (question, nullptr);
        // 1 is the answer that confirms, 0 above the one that cancels. The restore finishes
        // through the message loop, so the test waits for the panel to close before it reads the
        // tempo.
        question->exitModalState (1);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, 10000));
        EXPECT_EQ ((*hub)->getProject().tempoBpm, 100.0f);
    }

    TEST_F (BackupBrowser, RestoringFromAFullFolderKeepsTheRestoredBackup)
    {
        (*hub)->getBackupManager().setMaxBackupsPerProject (5);
        // Five backups fill the folder to its limit exactly, so none is dropped yet.
        writeBackups ({ 90.0f, 100.0f, 110.0f, 120.0f, 130.0f });
        (*hub)->showBackupHistory();
        auto& panel = browser();
        ASSERT_EQ (panel.getEntries().size(), 5);
        // Entry 4 is the 90 backup, the first that clearing by age would drop.
        const auto oldest = panel.getEntries().getReference (4).file;

        panel.getBackupList().selectRow (4);
        panel.restoreSelectedBackup();
        auto* question = UiInput::findAlert ("Restore Backup");
        ASSERT_NE (question, nullptr);
        question->exitModalState (1);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! browser().isVisible(); }, 10000));

        EXPECT_EQ ((*hub)->getProject().tempoBpm, 90.0f);
        // The restore first saves the current song as a "before-restore" backup, the sixth file
        // for five places. One has to go, but not the file being restored: the count is back at
        // five and the oldest is still there.
        EXPECT_TRUE (oldest.existsAsFile());
        const auto listed = (*hub)->getBackupManager().listBackupsForCurrentProject();
        EXPECT_EQ (listed.size(), 5);
        EXPECT_TRUE (listed.getReference (0).file.getFileName().contains ("before-restore"));
    }
}
