/*
 * Tracks whether the open song has changed and keeps a pruned folder of its copies. Each change
 * arrives as a hash of the song's text: one member holds the last hash seen, another the saved
 * one, and comparing them tells whether there is unsaved work. A separate dirty flag with a start
 * time drives the automatic copies, so saving and copying stay independent. Automatic copies go
 * through claim, write, then prune, or through claim and autoBackupFailed when the write fails.
 * The AI and manual copies share writeCopy. Listing and previewing rely on the file names that
 * copyFile builds.
 */
#include "model/BackupManager.h"

#include <utility>

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"
#include "model/SongTextParts.h"


namespace
{
    constexpr const char* kLabelTimeFormat = "%Y-%m-%d %H:%M:%S";

    // Hashes the same text that notifyProjectChanged hashes, so a baseline taken from a project
    // and a later notification of the unchanged song give equal values.
    juce::int64 hashText (const MusicProject& project)
    {
        return BackupManager::hashOfSongText (project.toJson());
    }

    int countClips (const MusicTrack& track) { return (int) track.clips.size(); }

    int countNotes (const MusicTrack& track)
    {
        int notes = 0;
        for (const auto& clip : track.clips)
            notes += (int) clip.notes.size();
        return notes;
    }
}

BackupManager::BackupManager (Clock clockToUse)
    : clock (std::move (clockToUse))
{
}

// The name picks the backup folder, so after this call both new copies and listings refer to the
// folder of the new name. A file not yet on disk lends no name: the result is then "Untitled".
void BackupManager::setProjectContext (const juce::File& file, const juce::String& name)
{
    projectFile = file;
    projectName = name.trim();
    if (projectName.isEmpty())
        projectName = file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String ("Untitled");
}

void BackupManager::setAutoBackupIntervalMs (juce::int64 ms)
{
    // Short values are raised, not refused: 1000 becomes 5000.
    autoBackupIntervalMs = std::max (ms, kMinAutoBackupIntervalMs);
}

void BackupManager::setMaxBackupsPerProject (int count)
{
    // Out-of-range counts are clamped: 0 becomes 5 and 1000 becomes 500. Nothing is deleted here;
    // a lower limit takes effect at the next prune.
    maxBackupsPerProject = juce::jlimit (5, 500, count);
}

//==============================================================================
void BackupManager::resetBaseline (const MusicProject& project)
{
    resetBaseline (hashText (project));
}

void BackupManager::resetBaseline (juce::int64 textHash)
{
    // Equal hashes make hasUnsavedChanges false. Clearing the dirty state as well drops an
    // automatic copy that was still pending for the earlier song.
    currentHash = baselineHash = textHash;
    dirty = false;
    dirtySinceMs = 0;
    pendingReason = "edit";
}

void BackupManager::awaitBaseline()
{
    // With no current hash, the next notification is taken as the starting point instead of as a
    // change.
    currentHash = baselineHash = std::nullopt;
    dirty = false;
    dirtySinceMs = 0;
    pendingReason = "edit";
}

void BackupManager::resetBaselineToHash (juce::int64 savedHash)
{
    baselineHash = savedHash;
    // The pending copy is dropped only when the saved text is also the last one seen. If the song
    // went from A to B while A was being saved, B stays unsaved and its automatic copy stays due.
    if (currentHash == savedHash)
    {
        dirty = false;
        dirtySinceMs = 0;
        pendingReason = "edit";
    }
}

void BackupManager::restoreChangeState (const ChangeState& state)
{
    // All five values go back together, since the hashes and the pending copy describe one song.
    // The reason of a copy already claimed is not part of the state.
    currentHash = state.currentHash;
    baselineHash = state.baselineHash;
    dirty = state.dirty;
    dirtySinceMs = state.dirtySinceMs;
    pendingReason = state.pendingReason;
}

void BackupManager::notifyProjectChanged (const MusicProject& project, const juce::String& reason)
{
    notifyProjectTextChanged (project.toJson(), reason);
}

void BackupManager::notifyProjectTextChanged (const juce::String& projectJson, const juce::String& reason)
{
    notifyProjectHashChanged (hashOfSongText (projectJson), reason);
}

juce::int64 BackupManager::hashOfSongText (const juce::String& projectJson)
{
    // The view borrows the bytes of projectJson, which must outlive the call. Here hashes are only
    // tested for equality, so a negative result is as good as any other.
    return (juce::int64) SongTextParts::hashOf ({ projectJson.toRawUTF8(), projectJson.getNumBytesAsUTF8() }, true).hash;
}

// The notifications that take a project or its text end here. Changes are measured against the
// last song seen, not the baseline: going from A to B and back to A leaves no unsaved changes, yet
// an automatic copy remains pending.
void BackupManager::notifyProjectHashChanged (juce::int64 hash, const juce::String& reason)
{
    if (! currentHash.has_value())
    {
        currentHash = hash;
        // A baseline already set by resetBaselineToHash is kept, so the first song seen can count
        // as unsaved at once.
        if (! baselineHash.has_value())
            baselineHash = hash;
        dirty = false;
        return;
    }
    if (hash == currentHash)
        return;

    currentHash = hash;
    // Only the first change starts the wait. Restarting it on each edit would put off the copy for
    // as long as the user keeps working.
    if (! dirty)
        dirtySinceMs = clock();
    dirty = true;
    if (reason.isNotEmpty())
        pendingReason = reason;
    else if (pendingReason.isEmpty())
        pendingReason = "edit";
}

bool BackupManager::maybeWriteAutoBackup (const MusicProject& project)
{
    const auto file = claimDueAutoBackup();
    if (file == juce::File())
        return false;
    if (! ProjectManager::atomicWriteTextFile (file, project.toJson()))
    {
        // The claim has already counted the copy as made, so a failed write must be reported back
        // or the change would wait for another edit before being copied.
        autoBackupFailed();
        return false;
    }
    pruneAfter (file);
    return true;
}

juce::File BackupManager::claimDueAutoBackup()
{
    if (! dirty)
        return {};
    const auto now = clock();
    // With an interval of 600000, a change at 1000000 becomes due at 1600000. A start time below 1
    // counts as due immediately, which is why the retry paths store at least 1.
    if (dirtySinceMs >= 1 && now - dirtySinceMs < autoBackupIntervalMs)
        return {};

    const auto file = copyFile ("autosave", pendingReason.isNotEmpty() ? pendingReason : juce::String ("edit"));
    if (file == juce::File())
    {
        // The song stays dirty and keeps its reason; only the wait starts again, so an unusable
        // folder is not tried on every call.
        dirtySinceMs = std::max<juce::int64> (now, 1);
        return {};
    }
    // Cleared before the write happens, so an edit made while another thread is writing marks the
    // song dirty again and gets a copy of its own.
    dirty = false;
    dirtySinceMs = 0;
    claimedReason = std::exchange (pendingReason, "edit");
    return file;
}

// If nothing changed since the claim, the claimed reason is put back for the retry. If an edit
// came in between, its newer reason stays, because the retry will store the newer song.
void BackupManager::autoBackupFailed()
{
    // A folder that cannot be written now is tried again at the next interval, not every tick.
    if (! dirty)
        pendingReason = claimedReason;
    dirty = true;
    dirtySinceMs = std::max<juce::int64> (clock(), 1);
}

juce::File BackupManager::writeAIPreApplySnapshot (const MusicProject& project, const juce::String& label)
{
    return writeCopy (project, "ai", label.isNotEmpty() ? label : juce::String ("ai-apply"));
}

bool BackupManager::writeManualSnapshot (const MusicProject& project, const juce::String& label, const juce::File& keep)
{
    return writeCopy (project, "manual", label.isNotEmpty() ? label : juce::String ("manual-snapshot"), keep).existsAsFile();
}

juce::File BackupManager::manualCopyFile (const juce::String& label) const
{
    return copyFile ("manual", label.isNotEmpty() ? label : juce::String ("manual-snapshot"));
}

// Builds date-time-042-ai-verse-2.tesk from kind "ai" and summary "Verse 2".
// parseBackupEntryFromFile reads the pieces by position, so their order and the hyphens must match
// there.
juce::File BackupManager::copyFile (const juce::String& kind, const juce::String& summary) const
{
    const auto folder = getCurrentBackupDirectory();
    if (! folder.createDirectory())
        return {};

    auto summaryPart = sanitizeSummary (summary);
    if (summaryPart.isEmpty())
        summaryPart = "snapshot";
    // Two copies within one millisecond must not replace each other.
    return folder.getChildFile (BackupNaming::timestampPrefix() + "-" + sanitizeKind (kind) + "-" + summaryPart + ".tesk")
               .getNonexistentSibling (false);
}

juce::File BackupManager::writeCopy (const MusicProject& project, const juce::String& kind, const juce::String& summary,
                                     const juce::File& keep)
{
    const auto file = copyFile (kind, summary);
    // Pruning follows only a successful write, so a failed copy does not cost an older one its
    // place.
    if (file == juce::File() || ! ProjectManager::atomicWriteTextFile (file, project.toJson()))
        return {};

    prune (file.getParentDirectory(), keep);
    return file;
}

void BackupManager::prune (const juce::File& folder, const juce::File& keep) const
{
    // Looks at .tesk files directly in the folder, so other files and subfolders are left alone.
    // The copy just written is among them and counts towards the limit.
    auto copies = folder.findChildFiles (juce::File::findFiles, false, "*.tesk");
    auto allowed = maxBackupsPerProject;
    // Taking the kept copy out of the list protects it, and it still uses one place: with a limit
    // of 50, the newest 49 others survive. The default empty file matches nothing here.
    if (copies.removeAllInstancesOf (keep) > 0)
        --allowed;
    std::sort (copies.begin(), copies.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });
    // The list is sorted newest first, so everything from this index on is surplus: with 60 copies
    // and 50 allowed, indexes 50 to 59 go.
    for (int i = juce::jmax (0, allowed); i < copies.size(); ++i)
        copies.getReference (i).deleteFile();
}

//==============================================================================
juce::String BackupManager::folderSegment() const
{
    return BackupNaming::folderSegment (projectName, projectFile);
}

juce::File BackupManager::getCurrentBackupDirectory() const
{
    return BackupNaming::backupsRoot().getChildFile (folderSegment());
}

juce::Array<BackupManager::BackupEntry> BackupManager::listBackupsForCurrentProject() const
{
    const auto segment = folderSegment();
    // Earlier product names kept their backups here; start-up moves them, but a listing still looks.
    const juce::File folders[] = {
        BackupNaming::backupsRoot().getChildFile (segment),
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".kestrelmoor/backups").getChildFile (segment),
        AppBrand::xdgDataHome().getChildFile ("Kestrelmoor/backups").getChildFile (segment),
    };

    juce::Array<BackupEntry> entries;
    juce::StringArray taken;
    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.tesk", juce::File::FollowSymlinks::yes))
        {
            if (taken.contains (file.getFileName()))
                continue;
            taken.add (file.getFileName());
            entries.add (parseBackupEntryFromFile (file));
        }
    }

    // Sorted only after all folders are merged, since each folder contributes its files in its own
    // order.
    std::sort (entries.begin(), entries.end(), [] (const BackupEntry& a, const BackupEntry& b) { return a.time > b.time; });
    return entries;
}

BackupManager::BackupEntry BackupManager::parseBackupEntryFromFile (const juce::File& file)
{
    BackupEntry entry { file, file.getLastModificationTime(), "snapshot", {} };

    const auto name = file.getFileNameWithoutExtension();
    auto pieces = juce::StringArray::fromTokens (name, "-", {});
    pieces.removeEmptyStrings();

    // Four pieces are the least a full name has: date, time, milliseconds and kind. From the fifth
    // on they are joined with blanks, so "verse-2" reads "verse 2" again.
    if (pieces.size() >= 4)
    {
        entry.kind = prettifyToken (pieces[3]).toLowerCase();
        for (int i = 4; i < pieces.size(); ++i)
        {
            if (entry.summary.isNotEmpty())
                entry.summary << " ";
            entry.summary << prettifyToken (pieces[i]);
        }
        entry.summary = entry.summary.trim();
    }
    else
    {
        // A name with too few pieces keeps the kind "snapshot". With exactly three, the last
        // serves as summary; otherwise the whole name does.
        entry.summary = prettifyToken (pieces.size() == 3 ? pieces[2] : name);
    }

    if (entry.summary.isEmpty())
        entry.summary = "snapshot";
    return entry;
}

juce::String BackupManager::kindText (const juce::String& kind)
{
    if (kind.isEmpty() || kind == "snapshot")
        return L10n::text ("snapshot", "スナップショット");
    if (kind == "manual")
        return L10n::text ("manual", "手動");
    if (kind == "autosave")
        return L10n::text ("autosave", "自動保存");
    return kind;
}

juce::String BackupManager::formatEntryLabel (const BackupEntry& entry)
{
    return entry.time.formatted (kLabelTimeFormat)
         + "  [" + kindText (entry.kind).toUpperCase() + "]  "
         + (entry.summary.isNotEmpty() ? entry.summary : L10n::text ("(no summary)", "（内容なし）"));
}

bool BackupManager::loadBackupProject (const juce::File& file, MusicProject& target, juce::String* error) const
{
    const auto fail = [error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;
        return false;
    };

    if (! file.existsAsFile())
        return fail (L10n::text ("Backup file does not exist.", "バックアップファイルがありません。"));
    // The size is checked before reading, so an oversized file is turned down without loading it
    // into memory.
    if (file.getSize() > ProjectManager::kMaxProjectFileBytes)
        return fail (L10n::text ("Backup file format is invalid.", "バックアップファイルの形式が正しくありません。"));
    const auto text = RegularFile::readText (file, ProjectManager::kMaxProjectFileBytes);
    // An empty text has two causes, and isRegular decides which message fits: a regular file is
    // reported as empty, anything else as having an invalid format.
    if (text.trim().isEmpty())
        return fail (RegularFile::isRegular (file) ? L10n::text ("Backup file is empty.", "バックアップファイルが空です。")
                                                   : L10n::text ("Backup file format is invalid.", "バックアップファイルの形式が正しくありません。"));
    if (! target.fromJson (text))
        return fail (L10n::text ("Backup file format is invalid.", "バックアップファイルの形式が正しくありません。"));

    if (error != nullptr)
        error->clear();
    return true;
}

BackupManager::BackupDetails BackupManager::inspectBackup (const juce::File& file) const
{
    BackupDetails details;
    // Kind, summary and time come from the file's name and modification time, so they are filled
    // in even when the copy is missing or cannot be loaded.
    const auto entry = parseBackupEntryFromFile (file);
    details.kind = entry.kind;
    details.summary = entry.summary;
    details.timestamp = entry.time.formatted (kLabelTimeFormat);

    if (! file.existsAsFile())
    {
        details.error = L10n::text ("Backup file not found.", "バックアップファイルが見つかりません。");
        return details;
    }

    MusicProject song;
    juce::String error;
    if (! loadBackupProject (file, song, &error))
    {
        details.error = error.isNotEmpty() ? error : L10n::text ("Failed to read backup file.", "バックアップファイルを読み込めませんでした。");
        return details;
    }

    // Set only once the song has loaded. On the earlier returns the counts keep their defaults and
    // detailsText stays empty, so callers should look at ok first.
    details.ok = true;
    details.tempoBpm = song.tempoBpm;
    details.ppq = song.ppq;
    details.trackCount = (int) song.tracks.size();
    for (const auto& track : song.tracks)
    {
        details.clipCount += countClips (track);
        details.noteCount += countNotes (track);
    }
    details.songEndTick = song.getSongEndTick();

    juce::String text;
    text << L10n::text ("Timestamp: ", "日時: ") << details.timestamp << "\n"
         << L10n::text ("Type: ", "種類: ") << kindText (details.kind) << "\n"
         << L10n::text ("Summary: ", "内容: ")
         << (details.summary.isNotEmpty() ? details.summary : L10n::text ("(none)", "（なし）")) << "\n\n"
         << L10n::text ("Tempo: ", "テンポ: ") << juce::String (details.tempoBpm, 1) << " BPM\n"
         << L10n::text ("PPQ: ", "分解能 (PPQ): ") << details.ppq << "\n"
         << L10n::text ("Song End Tick: ", "曲の終わり (tick): ") << details.songEndTick << "\n"
         << L10n::text ("Tracks: ", "トラック: ") << details.trackCount << "\n"
         << L10n::text ("Clips: ", "クリップ: ") << details.clipCount << "\n"
         << L10n::text ("Notes: ", "ノート: ") << details.noteCount << "\n\n";
    for (size_t i = 0; i < song.tracks.size(); ++i)
    {
        const auto& track = song.tracks[i];
        text << juce::String ((int) i + 1) << ". " << (track.name.isNotEmpty() ? track.name : L10n::text ("Track", "トラック"))
             << " [" << (track.role.isNotEmpty() ? track.role : juce::String ("other")) << "]"
             << L10n::text (" clips=", " クリップ=") << countClips (track) << L10n::text (" notes=", " ノート=") << countNotes (track)
             << (track.muted ? L10n::text (" muted", " ミュート") : juce::String())
             << (track.solo ? L10n::text (" solo", " ソロ") : juce::String()) << "\n";
    }
    details.detailsText = text;
    return details;
}
