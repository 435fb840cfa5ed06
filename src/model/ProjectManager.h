#pragma once

#include "app/foundation/AtomicFile.h"
#include "app/foundation/LatestJobWorker.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MusicProject;
namespace juce { class Component; }

/** The song's link to disk: which ".tesk" file the open song belongs to, new, save, save as and
    open, the file an autosave writes, the recent-files list, and the one atomic text writer that
    every file of the data folder goes through. Message thread, except atomicWriteTextFile.

    After a false result, lastError is empty when the user cancelled a chooser and otherwise holds
    the message to show. */
class ProjectManager
{
public:
    /** What a file chooser is asked for; it returns the chosen file, or none when cancelled. */
    struct ChooserRequest
    {
        bool saving = false;      // a save chooser asks before overwriting
        juce::String title;       // "Save Project" or "Open Project"
        juce::File initialFile;   // proposed file (saving) or start folder (opening)
    };
    using FileChooserFunction = std::function<juce::File (const ChooserRequest&)>;

    static constexpr int kMaxRecentFiles = 10;
    /** Larger files are refused as not a song: no song comes near it. */
    static constexpr juce::int64 kMaxProjectFileBytes = (juce::int64) 512 * 1024 * 1024;

    ProjectManager();

    /** The default song, no file, an empty undo history. */
    void newProject (MusicProject& project);
    /** Writes to the current file, or asks for one when there is none (or it cannot be written). */
    bool saveProject (MusicProject& project, juce::Component* parent);
    bool saveProjectAs (MusicProject& project, juce::Component* parent);
    /** Asks for a song file to open; none when cancelled (lastError then stays empty). */
    juce::File chooseProjectToOpen();
    /** Replaces the song only when the file loads completely; otherwise it stays as it was. The
        file becomes current but joins the recent files only through addRecentFile, once the
        caller has it open. */
    bool loadProjectFromFile (MusicProject& project, const juce::File& file);
    /** Reads a song file as a load does (runSongRead, lastError) into `loaded`, changing nothing else;
        `prepare`, when given, runs on the thread that read the song, after a read that succeeded. */
    bool readProjectFile (const juce::File& file, MusicProject& loaded, const std::function<void (MusicProject&)>& prepare = {});
    /** The song read from `file` is now the open one: the file becomes current and names the
        song's undo copies. */
    void takeOpenedFile (MusicProject& project, const juce::File& file);

    /** Reads and checks a song file into `song` without touching anything else, on any thread;
        `onProgress` (when set) hears now and then how far it is, from 0 to 1. False with `error`
        set when the file is missing, no regular file, too large, unreadable or no song. */
    static bool readSongFile (const juce::File& file, MusicProject& song, juce::String& error,
                              const std::function<void (double)>& onProgress = {});

    /** Runs a load's reading of `file` (the function given, which takes a progress callback) and
        returns once it is done. None runs it in place; the main window runs a large file's on a
        worker behind a progress window. */
    using ReadWithProgress = std::function<void (const std::function<void (double)>& onProgress)>;
    std::function<void (const juce::File& file, const ReadWithProgress& read)> runSongRead;
    /** Runs a save's writing of `bytes` bytes to `file` (the function given) the same way. */
    using WriteWithProgress = ReadWithProgress;
    std::function<void (const juce::File& file, juce::int64 bytes, const WriteWithProgress& write)> runSongWrite;
    /** The file text of the song given, in parts made elsewhere (the song-text worker's copy of
        the open song as it stands): a save writes it rather than serialising the song here. None,
        or no parts, and the song is serialised here. */
    using SongTextParts = std::vector<std::shared_ptr<const std::string>>;
    std::function<SongTextParts (const MusicProject& song)> madeSongText;
    /** The file an autosave should write: the current file, or a new dated file in the projects
        folder that becomes current (nothing is written here). None when the song cannot be prepared. */
    juce::File prepareAutosaveTarget (MusicProject& project);

    /** The recent files as they stand, at once after addRecentFile (the disk may lag behind). */
    juce::StringArray getRecentFiles() const { return recentFiles; }
    void addRecentFile (const juce::File& file);
    void loadRecentFiles();
    /** Hands the list to a worker that writes it: the window never waits for the disk. A list
        still waiting is dropped for a newer one, an older one never replaces a newer one on disk,
        and the list handed over last is on disk before the manager goes. */
    void saveRecentFiles();
    /** Blocks until the list handed over last is on disk. */
    void waitForRecentFiles() { recentFilesWriter.waitUntilIdle(); }

    /** Documents/Brindlestave/Projects, created when missing. */
    static juce::File getDefaultProjectsDirectory();

    /** The song file's atomic writers (see AtomicFile): every file of the song and of the data
        folder is written through them. */
    using WriteTicket = AtomicFile::WriteTicket;
    static WriteTicket reserveWriteTicket() { return AtomicFile::reserveWriteTicket(); }
    static bool atomicWriteTextFile (const juce::File& file, const juce::String& text)  { return AtomicFile::writeText (file, text); }
    static bool atomicWriteTextFile (const juce::File& file, const juce::String& text, WriteTicket ticket)
    {
        return AtomicFile::writeText (file, text, ticket);
    }

    juce::File currentFile;             // the open song's file; none for a song never saved
    juce::String lastError;             // message of the last failed operation
    FileChooserFunction chooseFile;     // asks the user for a file; none set counts as cancelled

private:
    bool writeProject (MusicProject& project, const juce::File& file);
    void rememberFile (MusicProject& project, const juce::File& file);

    juce::StringArray recentFiles;      // full paths, newest first
    LatestJobWorker recentFilesWriter { LatestJobWorker::AtEnd::runWaitingJob };
};
