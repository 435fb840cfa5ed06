#pragma once

#include "model/BackupNaming.h"

#include <functional>
#include <optional>

class MusicProject;

/** Time-stamped copies of the open song in a folder per project under the data folder: automatic
    copies a while after the song changed, copies before an AI result is applied and manual copies
    before a restore. Also tracks whether the song differs from its last saved or loaded state.
    Message thread only (except pruneAfter); every copy is written atomically, synchronously
    except an automatic copy claimed for a writer of its own (claimDueAutoBackup). */
class BackupManager
{
public:
    struct BackupEntry
    {
        juce::File file;
        juce::Time time;        // the file's modification time
        juce::String kind;      // lower case
        juce::String summary;
    };

    struct BackupDetails
    {
        bool ok = false;
        juce::String error;
        juce::String timestamp;
        juce::String kind;
        juce::String summary;
        float tempoBpm = 0.0f;
        int ppq = 480;
        int trackCount = 0;
        int clipCount = 0;
        int noteCount = 0;
        int songEndTick = 0;
        juce::String detailsText;
    };

    static constexpr juce::int64 kMinAutoBackupIntervalMs = 5000;

    using Clock = std::function<juce::int64()>;

    /** `clock` gives wall-clock milliseconds (tests pass their own). */
    explicit BackupManager (Clock clock = [] { return juce::Time::currentTimeMillis(); });

    /** The open song's file and name; the name (trimmed), else the file's name, else "Untitled"
        chooses the backup folder. */
    void setProjectContext (const juce::File& file, const juce::String& name);

    void setAutoBackupIntervalMs (juce::int64 ms);        // at least 5000
    juce::int64 getAutoBackupIntervalMs() const { return autoBackupIntervalMs; }
    void setMaxBackupsPerProject (int count);             // 5..500
    int getMaxBackupsPerProject() const { return maxBackupsPerProject; }

    /** The song as it is now counts as saved. */
    void resetBaseline (const MusicProject& project);
    /** The same for the song as it is now, whose text hashes to `textHash` (hashOfSongText). */
    void resetBaseline (juce::int64 textHash);
    /** The song as it is now counts as saved once its hash comes (resetBaseline): until then no
        song is known, and none counts as changed. */
    void awaitBaseline();
    /** The song whose text hashes to `savedHash` (hashOfSongText) counts as saved; the last song
        seen stays what it is (it may have changed since). */
    void resetBaselineToHash (juce::int64 savedHash);
    /** Whether the last song seen differs from the baseline; false before any baseline. */
    bool hasUnsavedChanges() const { return baselineHash.has_value() && currentHash != baselineHash; }
    /** Marks the song changed when it differs from the last song seen; reason names the next
        automatic copy (an earlier reason is kept when empty). */
    void notifyProjectChanged (const MusicProject& project, const juce::String& reason);
    /** The same for the song's file text (MusicProject::toJson), when the caller has it already. */
    void notifyProjectTextChanged (const juce::String& projectJson, const juce::String& reason);
    /** The same for the hash of that text (hashOfSongText), when it was made elsewhere. */
    void notifyProjectHashChanged (juce::int64 textHash, const juce::String& reason);
    /** What the change tracking knows (baseline, last song seen, the pending automatic copy), to
        be put back when a song that was to replace the open one could not. */
    struct ChangeState
    {
        std::optional<juce::int64> currentHash, baselineHash;
        bool dirty = false;
        juce::int64 dirtySinceMs = 0;
        juce::String pendingReason;
    };
    ChangeState getChangeState() const { return { currentHash, baselineHash, dirty, dirtySinceMs, pendingReason }; }
    void restoreChangeState (const ChangeState& state);

    /** What songs are compared by: a hash of the song's file text that leaves out which tab is
        shown, since showing another tab is no change to save. */
    static juce::int64 hashOfSongText (const juce::String& projectJson);
    /** Writes an "autosave" copy once the interval has passed since the first change after the
        previous copy; a failed write is tried again one interval later. */
    bool maybeWriteAutoBackup (const MusicProject& project);
    /** The same in two halves, for a writer on another thread that has the song's text already:
        when a copy is due, the file it is to be written to (its folder made), and the copy counts
        as made; else no file. */
    juce::File claimDueAutoBackup();
    /** The copy claimed could not be written: it is tried again one interval later. */
    void autoBackupFailed();
    /** After a copy was written to `file` (any thread: touches only the folder's files): the
        oldest copies beyond the maximum go, never `keep`. */
    void pruneAfter (const juce::File& file, const juce::File& keep = {}) const { prune (file.getParentDirectory(), keep); }

    /** A copy of kind "ai" labelled `label` ("ai-apply" when empty); none on failure. */
    juce::File writeAIPreApplySnapshot (const MusicProject& project, const juce::String& label);
    /** A copy of kind "manual" labelled `label` ("manual-snapshot" when empty). The pruning that
        follows never deletes `keep` (the copy a restore is reading from). */
    bool writeManualSnapshot (const MusicProject& project, const juce::String& label, const juce::File& keep = {});
    /** The same in two halves, for a writer that has the song's text elsewhere: the file a manual
        copy labelled `label` is to be written to (its folder made), or none; pruneAfter follows the write. */
    juce::File manualCopyFile (const juce::String& label) const;

    /** data folder/backups/<project segment>; need not exist. */
    juce::File getCurrentBackupDirectory() const;
    /** The copies of this project in the current and the legacy folders, newest first; a name in
        the current folder hides the same name in a legacy one. */
    juce::Array<BackupEntry> listBackupsForCurrentProject() const;
    /** The preview of one copy: counts, tempo and one line per track. */
    BackupDetails inspectBackup (const juce::File& file) const;
    /** Loads a copy into `target`; false with one of three English messages in `error` (when given). */
    bool loadBackupProject (const juce::File& file, MusicProject& target, juce::String* error) const;

    /** "<local time>  [KIND]  summary". */
    static juce::String formatEntryLabel (const BackupEntry& entry);
    /** A kind as the interface shows it ("manual" reads "手動" in Japanese); an unknown kind as written. */
    static juce::String kindText (const juce::String& kind);
    /** Kind and summary read back from a copy's name: date-time-ms-kind-summary pieces. */
    static BackupEntry parseBackupEntryFromFile (const juce::File& file);

    static juce::String sanitizePathSegment (juce::String text) { return BackupNaming::sanitizePathSegment (std::move (text)); }
    static juce::String sanitizeKind (juce::String text)        { return BackupNaming::sanitizeKind (std::move (text)); }
    static juce::String sanitizeSummary (juce::String text)     { return BackupNaming::sanitizeSummary (std::move (text)); }
    static juce::String prettifyToken (juce::String text)       { return BackupNaming::prettifyToken (std::move (text)); }

private:
    /** A new file for a copy of this kind and summary in the current folder (made); none when the
        folder cannot be made. */
    juce::File copyFile (const juce::String& kind, const juce::String& summary) const;
    juce::File writeCopy (const MusicProject& project, const juce::String& kind, const juce::String& summary,
                          const juce::File& keep = {});
    /** Deletes the oldest copies beyond the maximum; `keep` counts towards it but is never deleted. */
    void prune (const juce::File& folder, const juce::File& keep) const;
    juce::String folderSegment() const;

    Clock clock;
    juce::File projectFile;
    juce::String projectName { "Untitled" };
    std::optional<juce::int64> currentHash;     // of the last song seen
    std::optional<juce::int64> baselineHash;    // of the song as last saved or loaded
    bool dirty = false;
    juce::int64 dirtySinceMs = 0;
    juce::String pendingReason { "edit" };
    juce::String claimedReason;                 // the reason of the automatic copy claimed last
    juce::int64 autoBackupIntervalMs = 600000;
    int maxBackupsPerProject = 50;
};
