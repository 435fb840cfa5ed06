/*
 * Exercises the backup manager from noticing a change to a song, through writing and pruning
 * copies, to listing, describing and loading them. Most tests follow one path: a baseline is set,
 * the song is edited, the manager is notified, and its answers or the files in its backup folder
 * are checked. Notification matters because the tests hand the song over again after an edit or
 * undo before asking about changes. Tests that depend on elapsed time move a clock by hand, while
 * those on pruning and listing set file modification times. Copies are real files in folders
 * derived from the song's name, so tests that count them empty the folder first.
 */
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "model/BackupManager.h"
#include "model/MusicProject.h"
#include "model/ProjectUndoManager.h"

#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // A backup manager on a clock the test moves by hand.
    struct ManualClock
    {
        // Milliseconds, like the backup intervals added to it. The manager's callback reads this
        // member through the captured this, so the struct has to stay where it was built: a copy's
        // manager would go on reading the first object's clock.
        juce::int64 now = 1700000000000;
        BackupManager manager { [this] { return now; } };
    };

    // Looks only at the folder itself, not below it, and yields an empty array while the folder
    // does not exist. The order of the files is unspecified, so callers count them or search by
    // name ending.
    juce::Array<juce::File> copiesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*.tesk");
    }

    // The segment is used as given, with no cleaning, so it has to be a name that the manager's
    // own folder rule leaves unchanged, such as "Legacy Song".
    juce::File legacyFolder (const juce::String& segment)
    {
        return AppBrand::xdgDataHome().getChildFile ("Kestrelmoor/backups").getChildFile (segment);
    }
}

// Whether there is something to save depends on the song's content compared with the baseline, not
// on a flag that an edit sets, so undoing the only edit makes the song count as saved again.
TEST (BackupManager, UnsavedChangesFollowTheSongBackToItsSavedState)
{
    BackupManager manager;
    MusicProject song;
    EXPECT_FALSE (manager.hasUnsavedChanges());

    manager.resetBaseline (song);
    // The snapshot has to come before the edit, since it is the state that undo() brings back
    // below.
    song.pushUndoSnapshot();
    song.tracks[0].name = "Edited";
    manager.notifyProjectChanged (song, {});
    EXPECT_TRUE (manager.hasUnsavedChanges());

    ASSERT_TRUE (song.undo());
    manager.notifyProjectChanged (song, {});
    EXPECT_FALSE (manager.hasUnsavedChanges());

    // The first notification without a baseline makes the song as it is the baseline.
    BackupManager unbased;
    unbased.notifyProjectChanged (song, {});
    EXPECT_FALSE (unbased.hasUnsavedChanges());
    // The first notification above fixed the baseline, so this edit is measured against it and
    // counts as a change.
    song.tempoBpm = 99.0f;
    unbased.notifyProjectChanged (song, {});
    EXPECT_TRUE (unbased.hasUnsavedChanges());
}

// A song taken as saved before its hash is known: until the hash comes nothing counts as changed
// and no automatic copy is due, and then the song of that hash is the saved one.
TEST (BackupManager, ABaselineAwaitedComesWithTheHashOfTheSongTakenAsSaved)
{
    ManualClock clock;
    auto& manager = clock.manager;
    manager.setAutoBackupIntervalMs (BackupManager::kMinAutoBackupIntervalMs);
    MusicProject song;
    manager.resetBaseline (song);
    // Leaves a change pending before the wait begins, so the checks below can show that
    // awaitBaseline() drops it.
    song.tempoBpm = 99.0f;
    manager.notifyProjectChanged (song, {});
    ASSERT_TRUE (manager.hasUnsavedChanges());

    manager.awaitBaseline();
    // Twice the interval, so the pending change would be due for a copy by now if it had survived.
    clock.now += BackupManager::kMinAutoBackupIntervalMs * 2;
    EXPECT_FALSE (manager.hasUnsavedChanges());
    EXPECT_EQ (manager.claimDueAutoBackup(), juce::File()) << "the changes made before belong to the song replaced";
    EXPECT_FALSE (manager.getChangeState().currentHash.has_value());

    // The hash is taken with the tempo at 99, so the state that counted as changed against the
    // first baseline is now the saved one, and only the later step to 98 is a change.
    const auto savedHash = BackupManager::hashOfSongText (song.toJson());
    manager.resetBaseline (savedHash);
    EXPECT_EQ (manager.getChangeState().baselineHash, savedHash);
    EXPECT_FALSE (manager.hasUnsavedChanges());
    song.tempoBpm = 98.0f;
    manager.notifyProjectChanged (song, {});
    EXPECT_TRUE (manager.hasUnsavedChanges());
}

// Which tab is shown is kept with the song but is no change to save; every other text of the song
// is, however much it looks like the shown tab's member.
TEST (BackupManager, TheTabShownIsNoChangeToSaveAndEverythingElseIs)
{
    MusicProject song;
    song.tabs.push_back ({ "second-tab", "Second", { 1 } });
    BackupManager manager;
    manager.resetBaseline (song);

    // The second tab added above makes index 1 a real tab, so this is an ordinary switch of tabs.
    song.activeTabIndex = 1;
    manager.notifyProjectChanged (song, {});
    EXPECT_FALSE (manager.hasUnsavedChanges());

    // One edit that must count as a change. The last two put text resembling the member into a
    // track name and a prompt, where it is content of the song.
    struct Case
    {
        const char* name;
        std::function<void (MusicProject&)> change;
    };
    const Case cases[] = {
        { "a tab's name", [] (MusicProject& s) { s.tabs[1].name = "Chorus"; } },
        { "a tab's tracks", [] (MusicProject& s) { s.tabs[1].trackIndices = { 2 }; } },
        { "a track named like the member", [] (MusicProject& s) { s.tracks[0].name = ", \"activeTabIndex\": 7"; } },
        { "a prompt ending like the member", [] (MusicProject& s) { s.agentMetadata.prompt = "x\", \"activeTabIndex\": 3"; } },
    };
    for (const auto& c : cases)
    {
        auto changed = song;
        c.change (changed);
        EXPECT_NE (BackupManager::hashOfSongText (changed.toJson()), BackupManager::hashOfSongText (song.toJson())) << c.name;
        manager.notifyProjectChanged (changed, {});
        EXPECT_TRUE (manager.hasUnsavedChanges()) << c.name;
        // Hands the unchanged song back, so that each case starts from the saved state and cannot
        // pass on the strength of the case before it.
        manager.notifyProjectChanged (song, {});
    }

    // Two texts of the song that differ only where they look like the member differ in their hash.
    auto one = song, other = song;
    // Quotes inside a JSON string are escaped, so this text differs from the real member only by
    // its backslashes and its place. A hash that skipped the number after any such name would make
    // the two songs equal.
    one.agentMetadata.prompt = ", \"activeTabIndex\": 1";
    other.agentMetadata.prompt = ", \"activeTabIndex\": 2";
    EXPECT_NE (BackupManager::hashOfSongText (one.toJson()), BackupManager::hashOfSongText (other.toJson()));
}

TEST (BackupManager, AutomaticCopyComesOneIntervalAfterTheFirstChangeAndOnlyForChanges)
{
    ManualClock clock;
    auto& manager = clock.manager;
    manager.setProjectContext ({}, "Auto Copy Song");
    const auto folder = manager.getCurrentBackupDirectory();
    // Removes copies left by an earlier run, which would upset the counts below.
    folder.deleteRecursively();

    MusicProject song;
    manager.resetBaseline (song);
    EXPECT_FALSE (manager.maybeWriteAutoBackup (song));

    song.tempoBpm = 100.0f;
    manager.notifyProjectChanged (song, "chat-set-tempo");
    clock.now += 300000;
    song.tempoBpm = 101.0f;
    manager.notifyProjectChanged (song, {});
    // The clock now stands 599999 ms after the first change and 299999 ms after the second. One
    // more millisecond makes 600000 from the first, and the copy is due. Had the second change
    // restarted the wait, the copy would not come at that point.
    clock.now += 299999;
    EXPECT_FALSE (manager.maybeWriteAutoBackup (song));
    EXPECT_TRUE (copiesIn (folder).isEmpty());

    clock.now += 1;
    ASSERT_TRUE (manager.maybeWriteAutoBackup (song));
    const auto copies = copiesIn (folder);
    ASSERT_EQ (copies.size(), 1);
    // The reason given with the first change names the copy, although the later notification came
    // with an empty reason.
    EXPECT_TRUE (copies[0].getFileName().endsWith ("-autosave-chat-set-tempo.tesk"));

    // Writing the copy settled the pending change. Neither an hour's wait nor a notification with
    // the same content makes another one due.
    clock.now += 3600000;
    EXPECT_FALSE (manager.maybeWriteAutoBackup (song));   // nothing changed since
    manager.notifyProjectChanged (song, {});
    EXPECT_FALSE (manager.maybeWriteAutoBackup (song));
    EXPECT_EQ (copiesIn (folder).size(), 1);
}

// Values outside the allowed range are pulled to its nearest end instead of being refused: 1000 ms
// becomes 5000, 1000 copies become 500, and 2 become 5. That last limit of 5 stays in force for
// the pruning below.
TEST (BackupManager, SettingsAreClampedAndCopiesArePrunedOldestFirst)
{
    BackupManager manager;
    manager.setAutoBackupIntervalMs (1000);
    EXPECT_EQ (manager.getAutoBackupIntervalMs(), 5000);
    manager.setMaxBackupsPerProject (1000);
    EXPECT_EQ (manager.getMaxBackupsPerProject(), 500);
    manager.setMaxBackupsPerProject (2);
    EXPECT_EQ (manager.getMaxBackupsPerProject(), 5);

    manager.setProjectContext ({}, "Pruned Song");
    const auto folder = manager.getCurrentBackupDirectory();
    folder.deleteRecursively();
    MusicProject song;
    // The copies are written within moments of each other, so their times are spread by hand: copy
    // 0 gets an hour ago and copy 4 gets 56 minutes ago. This makes copy 0 clearly the oldest, and
    // the sixth copy, written now, the newest.
    const auto start = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE (manager.writeManualSnapshot (song, "copy " + juce::String (i)));
        for (const auto& file : copiesIn (folder))
            if (file.getFileName().endsWith ("copy-" + juce::String (i) + ".tesk"))
                file.setLastModificationTime (start + juce::RelativeTime::minutes (i));
    }
    ASSERT_EQ (copiesIn (folder).size(), 5);

    // The sixth copy exceeds the limit of 5, so writing it also deletes copy 0. In the file name
    // the label is lower-cased, its blanks become hyphens and its colon an underscore.
    const auto sixth = manager.writeAIPreApplySnapshot (song, "Apply 3: Add Track");
    ASSERT_TRUE (sixth.existsAsFile());
    EXPECT_TRUE (sixth.getFileName().endsWith ("-ai-apply-3_-add-track.tesk"));
    const auto left = copiesIn (folder);
    EXPECT_EQ (left.size(), 5);
    for (const auto& file : left)
        EXPECT_FALSE (file.getFileName().endsWith ("copy-0.tesk"));

    const auto entries = manager.listBackupsForCurrentProject();
    ASSERT_EQ (entries.size(), 5);
    EXPECT_EQ (entries[0].file, sixth);
    EXPECT_EQ (entries[0].kind, "ai");
    // Reading the name back is lossy: the "_-" left by the colon and the blank comes out as a
    // single blank, and the capitals are gone.
    EXPECT_EQ (entries[0].summary, "apply 3 add track");
    EXPECT_EQ (entries[1].summary, "copy 4");
}

TEST (BackupManager, NamesAreReadBackIntoKindAndSummary)
{
    struct Case { const char* name; const char* kind; const char* summary; };
    // A known word after the time stamp gives the kind in lower case, and the rest becomes the
    // summary with its capitals kept. Only the first such word is taken, so "ai-ai-tool" leaves
    // "ai tool". Names without a known kind count as "snapshot", and an empty summary also reads
    // "snapshot".
    const Case cases[] = {
        { "20250101-120000-123-manual-before-restore.tesk", "manual", "before restore" },
        { "20250101-120000-123-ai-ai-tool-set-volume.tesk", "ai", "ai tool set volume" },
        { "20250101-120000-123-AI-APPLY.tesk", "ai", "APPLY" },
        { "20250101-120000-123-autosave.tesk", "autosave", "snapshot" },
        { "20250101-120000-my_song.tesk", "snapshot", "my song" },
        { "first-second.tesk", "snapshot", "first second" },
        { "--.tesk", "snapshot", "snapshot" },
    };
    for (const auto& c : cases)
    {
        const auto entry = BackupManager::parseBackupEntryFromFile (juce::File ("/backups/x").getChildFile (c.name));
        EXPECT_EQ (entry.kind, c.kind) << c.name;
        EXPECT_EQ (entry.summary, c.summary) << c.name;
    }

    // Months in juce::Time count from 0, so month 2 is March and the label shows 03. The empty
    // kind and summary bring out the label's fallback texts.
    BackupManager::BackupEntry blank { {}, juce::Time (2025, 2, 3, 4, 5, 6), {}, {} };
    EXPECT_EQ (BackupManager::formatEntryLabel (blank), "2025-03-03 04:05:06  [SNAPSHOT]  (no summary)");
    blank.kind = "manual";
    blank.summary = "before restore";
    EXPECT_TRUE (BackupManager::formatEntryLabel (blank).endsWith ("  [MANUAL]  before restore"));

    {
        SettingsFile settings (0);
        settings.setValue ("ui.language", "English");
    }
    // The language setting was changed just above, so the cached language is refreshed before the
    // English prompt is compared.
    L10n::refreshLanguageCache();
    EXPECT_EQ (L10n::backupRestoreConfirmPrompt ("label"), "Restore the selected backup?\n\nlabel\n\nCurrent project state will be replaced.");
}

TEST (BackupManager, FolderNamesStaySafeAndMatchTheUndoHistorysFolder)
{
    struct Case { const char* name; juce::File file; const char* segment; };
    const auto saved = TestSupport::freshFolder ("backup-names").getChildFile ("From File.tesk");
    ASSERT_TRUE (saved.replaceWithText ("{}"));
    // In "../../etc" each ".." and each slash becomes one underscore, giving four before "etc", so
    // a name cannot lead out of the backups folder. Outer blanks are trimmed and inner runs of
    // them shrink to one. An empty name falls back to the file's name without its extension, and
    // then to "Untitled".
    const Case cases[] = {
        { "My..Song", {}, "My_Song" },
        { "  ../../etc  ", {}, "____etc" },
        { "a/b:c*d?e\"f<g>h|i", {}, "a_b_c_d_e_f_g_h_i" },
        { "Two  Blanks\tTab", {}, "Two Blanks_Tab" },
        { ".", {}, "_" },
        { "", saved, "From File" },
        { "   ", {}, "Untitled" },
    };
    for (const auto& c : cases)
    {
        BackupManager manager;
        manager.setProjectContext (c.file, c.name);
        const auto expected = AppBrand::appDataRoot().getChildFile ("backups").getChildFile (c.segment);
        EXPECT_EQ (manager.getCurrentBackupDirectory(), expected) << c.name;

        // The undo manager is given the same file and name and must arrive at the same folder, so
        // a change to the naming rule has to reach both sides.
        MusicProject song;
        song.setUndoBackupProjectFile (c.file);
        song.setUndoBackupProjectName (c.name);
        EXPECT_EQ (song.getUndoManager()->getBackupDirectory(), expected) << c.name;
    }
}

TEST (BackupManager, ListingMergesTheLegacyFoldersWithTheCurrentOneWinning)
{
    BackupManager manager;
    manager.setProjectContext ({}, "Legacy Song");
    const auto current = manager.getCurrentBackupDirectory();
    const auto legacy = legacyFolder ("Legacy Song");
    current.deleteRecursively();
    ASSERT_TRUE (current.createDirectory() && legacy.createDirectory());

    MusicProject song;
    // The same file name in both folders stands for one backup, so three files give two entries,
    // and the shared one points to the current folder.
    const auto shared = "20240101-000000-000-manual-shared.tesk";
    ASSERT_TRUE (current.getChildFile (shared).replaceWithText (song.toJson()));
    ASSERT_TRUE (legacy.getChildFile (shared).replaceWithText (song.toJson()));
    ASSERT_TRUE (legacy.getChildFile ("20230101-000000-000-autosave-old.tesk").replaceWithText (song.toJson()));
    // Dated to 1 January 2023 (month 0), which makes this copy older than the shared one just
    // written, so it comes second in the newest-first list.
    legacy.getChildFile ("20230101-000000-000-autosave-old.tesk").setLastModificationTime (juce::Time (2023, 0, 1, 0, 0));

    const auto entries = manager.listBackupsForCurrentProject();
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0].file, current.getChildFile (shared));
    EXPECT_EQ (entries[1].summary, "old");
}

TEST (BackupManager, LoadingAndInspectingReportWhatIsWrong)
{
    const auto folder = TestSupport::freshFolder ("backup-load");
    ASSERT_TRUE (folder.getChildFile ("empty.tesk").replaceWithText (""));
    ASSERT_TRUE (folder.getChildFile ("object.tesk").replaceWithText ("{}"));

    BackupManager manager;
    MusicProject target;
    // A tempo set apart from the default of 120, so the check after each failed load shows that
    // the target was left untouched.
    target.tempoBpm = 88.0f;
    const char* expected[] = { "Backup file does not exist.", "Backup file is empty.", "Backup file format is invalid." };
    const char* names[] = { "missing.tesk", "empty.tesk", "object.tesk" };
    for (int i = 0; i < 3; ++i)
    {
        juce::String error;
        EXPECT_FALSE (manager.loadBackupProject (folder.getChildFile (names[i]), target, &error));
        EXPECT_EQ (error, expected[i]);
        EXPECT_EQ (target.tempoBpm, 88.0f);
    }
    // Inspecting words a missing file differently from loading it, while the message for an
    // invalid format is the same in both.
    EXPECT_EQ (manager.inspectBackup (folder.getChildFile ("missing.tesk")).error, "Backup file not found.");
    EXPECT_EQ (manager.inspectBackup (folder.getChildFile ("object.tesk")).error, "Backup file format is invalid.");

    MusicProject song;
    song.tracks[1].muted = true;
    const auto copy = folder.getChildFile ("20250101-120000-001-manual-before-restore.tesk");
    ASSERT_TRUE (copy.replaceWithText (song.toJson()));
    const auto details = manager.inspectBackup (copy);
    ASSERT_TRUE (details.ok);
    // A newly made song has 3 tracks of 5 clips, hence 15 clips, and 160 notes a track give 480.
    // The end at tick 19200 is 40 quarter notes at 480 ticks each.
    EXPECT_EQ (details.trackCount, 3);
    EXPECT_EQ (details.clipCount, 15);
    EXPECT_EQ (details.noteCount, 480);
    EXPECT_EQ (details.songEndTick, 19200);
    EXPECT_TRUE (details.detailsText.contains ("Type: manual\nSummary: before restore\n\nTempo: 120.0 BPM\nPPQ: 480\n"
                                               "Song End Tick: 19200\nTracks: 3\nClips: 15\nNotes: 480\n\n"
                                               "1. Track 1 [melody] clips=5 notes=160\n2. Melody [chords] clips=5 notes=160 muted\n"));
    EXPECT_TRUE (details.detailsText.startsWith ("Timestamp: " + details.timestamp + "\n"));
}

// A backup's kind reads in the interface's language wherever it is shown: in its list label and
// in its details; a kind the program does not know is shown as it was written.
TEST (BackupManager, ABackupsKindReadsInTheInterfacesLanguage)
{
    struct Case { const char* kind; const char* english; const char* japanese; };
    const Case cases[] = {
        { "manual", "MANUAL", "手動" },
        { "ai", "AI", "AI" },
        { "autosave", "AUTOSAVE", "自動保存" },
        { "", "SNAPSHOT", "スナップショット" },
        { "imported", "IMPORTED", "IMPORTED" },
    };
    for (const bool japanese : { false, true })
    {
        // Lives for one pass of the loop, so all labels of that pass are made in its language.
        const ScopedLanguage language (japanese);
        for (const auto& c : cases)
        {
            BackupManager::BackupEntry entry { {}, juce::Time (2025, 2, 3, 4, 5, 6), c.kind, "before restore" };
            // The Japanese texts are UTF-8 bytes, which juce::String does not decode when built
            // from a plain char pointer, so the conversion is explicit.
            const auto shown = juce::String::fromUTF8 (japanese ? c.japanese : c.english);
            EXPECT_EQ (BackupManager::formatEntryLabel (entry), "2025-03-03 04:05:06  [" + shown + "]  before restore")
                << c.kind << (japanese ? " in Japanese" : "");
        }
        BackupManager::BackupEntry blank { {}, juce::Time (2025, 2, 3, 4, 5, 6), "manual", {} };
        EXPECT_TRUE (BackupManager::formatEntryLabel (blank).endsWith (japanese ? juce::String::fromUTF8 ("（内容なし）") : juce::String ("(no summary)")));
    }
}
