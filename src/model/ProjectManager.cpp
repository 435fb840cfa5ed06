/*
 * Links the open song to its file on disk and words the refusals the user sees. A save sanitizes
 * the song in place, then passes it to writeProject, which turns down a text over the size limit
 * before touching the disk. A load reads into a separate song and replaces the open one only after
 * a full read. Both rest on currentFile, which decides between writing in place and asking for a
 * place. Saves, opens and reads clear lastError first; writeProject leaves it empty on a failed
 * write, which lets its callers tell that from a song that is too large.
 */
#include "model/ProjectManager.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/BoundedText.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/TemporarySiblings.h"
#include "model/LibraryFile.h"
#include "model/MusicProject.h"
#include "model/SongLimits.h"

namespace
{
    constexpr const char* kExtension = ".tesk";
    constexpr const char* kPrepareFailed = "Project data could not be prepared for saving.";

    juce::File recentFilesFile()
    {
        return AppBrand::appDataRoot().getChildFile ("recent-files.json");
    }

    // The text ends in a line break because the caller appends the path of the file.
    juce::String tooLargeToOpen (juce::int64 bytes, juce::int64 limit)
    {
        const auto size = juce::File::descriptionOfSizeInBytes (bytes), most = juce::File::descriptionOfSizeInBytes (limit);
        return L10n::isJapanese()
                   ? juce::String::fromUTF8 ("プロジェクトファイルが大きすぎて開けません（") + size
                         + juce::String::fromUTF8 ("。開けるのは") + most + juce::String::fromUTF8 ("までです）:\n")
                   : "Project file is too large to open (" + size + "; songs of at most " + most + " open):\n";
    }

    juce::String tooLargeToSave (juce::int64 bytes, juce::int64 limit)
    {
        const auto size = juce::File::descriptionOfSizeInBytes (bytes), most = juce::File::descriptionOfSizeInBytes (limit);
        return L10n::isJapanese()
                   ? juce::String::fromUTF8 ("この曲は大きすぎるため保存しませんでした。ファイルが") + size
                         + juce::String::fromUTF8 ("になり、開けるファイルの上限（") + most
                         + juce::String::fromUTF8 ("）を超えてしまいます。保存済みのファイルはそのままです。"
                                                   "トラックやノートを減らしてから保存してください。")
                   : "This song was not saved: its file would be " + size + ", more than the " + most
                         + " a song file may have to be opened again. Any file saved before is unchanged. "
                           "Remove tracks or notes, then save again.";
    }

    // Kinds other than the two counted ones fall through to the last text, which names no number.
    // Each text ends in a line break for the path the caller appends.
    juce::String refusalText (const MusicProject::LoadRefusal& refusal)
    {
        using Kind = MusicProject::LoadRefusal::Kind;
        const auto count = juce::String (refusal.count);
        if (refusal.kind == Kind::tooManyTracks)
            return L10n::isJapanese()
                       ? juce::String::fromUTF8 ("この曲には") + count + juce::String::fromUTF8 ("個のトラックがあります。開ける曲のトラックは")
                             + juce::String (MusicProject::kMaxTracks) + juce::String::fromUTF8 ("個までです:\n")
                       : "This song has " + count + " tracks; a song opens with at most "
                             + juce::String (MusicProject::kMaxTracks) + " tracks:\n";
        if (refusal.kind == Kind::tooManyDrumRows)
            return L10n::isJapanese()
                       ? juce::String::fromUTF8 ("この曲のドラムパターンには") + count + juce::String::fromUTF8 ("行あります。開けるのは1トラックあたり")
                             + juce::String (MusicProject::kMaxDrumRows) + juce::String::fromUTF8 ("行までです:\n")
                       : "A drum pattern of this song has " + count + " rows; a song opens with at most "
                             + juce::String (MusicProject::kMaxDrumRows) + " rows per track:\n";
        return L10n::text ("Project file format is invalid or unsupported:\n",
                           "プロジェクトファイルの形式が正しくないか、対応していません:\n");
    }

    juce::String datedSongName()
    {
        // Gives for example "Song 2031-04-09 18.05". The time has a dot because a colon is not
        // allowed in Windows file names. Two songs of the same minute get the same name here;
        // unusedProjectFile tells them apart.
        return "Song " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M");
    }

    // The legal file name for `name` in the projects folder, numbered " 2", " 3", ... past taken names.
    juce::File unusedProjectFile (const juce::String& name)
    {
        const auto folder = ProjectManager::getDefaultProjectsDirectory();
        const auto legal = juce::File::createLegalFileName (name);
        auto file = folder.getChildFile (legal + kExtension);
        // With "Waltz.tesk" and "Waltz 2.tesk" taken, this stops at "Waltz 3.tesk". The name is
        // only found free, not reserved: no file is created here.
        for (int n = 2; file.exists(); ++n)
            file = folder.getChildFile (legal + " " + juce::String (n) + kExtension);
        return file;
    }
}

ProjectManager::ProjectManager()
{
    loadRecentFiles();
}

void ProjectManager::newProject (MusicProject& project)
{
    project.createDefaultProject();
    // Cleared after the default song is built, so that no undo step leads back into the song that
    // was open before.
    project.clearUndoHistory();
    currentFile = juce::File();
    project.setUndoBackupProjectFile ({});
    project.setUndoBackupProjectName ("Untitled");
}

bool ProjectManager::saveProject (MusicProject& project, juce::Component* parent)
{
    lastError.clear();
    // Also true when the current file was deleted or moved since the last save; the user is then
    // asked for a place.
    if (! currentFile.existsAsFile())
        return saveProjectAs (project, parent);

    // This changes the open song itself, so what is written and what stays open are the same song.
    if (! project.sanitizeInPlace())
    {
        lastError = kPrepareFailed;
        return false;
    }
    // A message in lastError means the song is over the size limit, which another folder would not
    // help, so the save ends here.
    if (! writeProject (project, currentFile))
        return lastError.isEmpty() ? saveProjectAs (project, parent) : false;   // a failed write: offer another place

    rememberFile (project, currentFile);
    return true;
}

bool ProjectManager::saveProjectAs (MusicProject& project, juce::Component*)
{
    lastError.clear();

    // The name starts from the current file's, but unusedProjectFile numbers it: for a
    // "Waltz.tesk" in the projects folder the chooser proposes "Waltz 2.tesk", not the file
    // itself.
    auto name = currentFile.existsAsFile() ? currentFile.getFileNameWithoutExtension().trim() : juce::String();
    if (name.isEmpty() || name == "Untitled")
        name = datedSongName();

    auto chosen = chooseFile ? chooseFile ({ true, "Save Project", unusedProjectFile (name) }) : juce::File();
    if (chosen == juce::File())
        return false;
    // A different ending is replaced rather than extended: "Waltz.txt" becomes "Waltz.tesk".
    if (! chosen.hasFileExtension (kExtension))
        chosen = chosen.withFileExtension (kExtension);

    // Done after the chooser, so cancelling leaves the song untouched.
    if (! project.sanitizeInPlace())
    {
        lastError = kPrepareFailed;
        return false;
    }
    if (! writeProject (project, chosen))
    {
        // Only a failed write still needs a message; the one about size must not be overwritten.
        if (lastError.isEmpty())
            lastError = L10n::text ("Could not write project file:\n", "プロジェクトファイルを書き込めませんでした:\n") + chosen.getFullPathName();
        return false;
    }

    // Set only once the write has succeeded: after a failure the song still belongs to its earlier
    // file.
    currentFile = chosen;
    rememberFile (project, chosen);
    return true;
}

juce::File ProjectManager::chooseProjectToOpen()
{
    lastError.clear();

    // The chooser starts beside the current file, else beside the newest recent file if that
    // folder still exists, else in the projects folder.
    auto folder = getDefaultProjectsDirectory();
    if (currentFile.existsAsFile())
        folder = currentFile.getParentDirectory();
    else if (! recentFiles.isEmpty() && juce::File (recentFiles[0]).getParentDirectory().isDirectory())
        folder = juce::File (recentFiles[0]).getParentDirectory();

    return chooseFile ? chooseFile ({ false, "Open Project", folder }) : juce::File();
}

bool ProjectManager::loadProjectFromFile (MusicProject& project, const juce::File& file)
{
    // Reading into a song of its own is what keeps the open one intact when the read fails.
    MusicProject loaded;
    if (! readProjectFile (file, loaded))
        return false;

    project = std::move (loaded);   // the song takes the loaded song's empty history
    takeOpenedFile (project, file);
    return true;
}

bool ProjectManager::readProjectFile (const juce::File& file, MusicProject& loaded, const std::function<void (MusicProject&)>& prepare)
{
    lastError.clear();
    bool read = false;
    // The function captures locals by reference, so runSongRead must not return before it has
    // finished. If it is never run, read stays false and the load counts as failed.
    const ReadWithProgress readFile = [&] (const std::function<void (double)>& onProgress)
    {
        read = readSongFile (file, loaded, lastError, onProgress);
        if (read && prepare)
            prepare (loaded);
    };
    if (runSongRead)
        runSongRead (file, readFile);
    else
        readFile ({});
    return read;
}

void ProjectManager::takeOpenedFile (MusicProject& project, const juce::File& file)
{
    currentFile = file;
    project.setUndoBackupProjectFile (file);
    project.setUndoBackupProjectName (file.getFileNameWithoutExtension());
    // What saves of this song killed before they finished left beside it.
    TemporarySiblings::removeAbandoned (file);
}

bool ProjectManager::readSongFile (const juce::File& file, MusicProject& song, juce::String& error,
                                   const std::function<void (double)>& onProgress)
{
    // Calling an empty std::function throws, so progress goes through this check.
    const auto report = [&onProgress] (double progress)
    {
        if (onProgress)
            onProgress (progress);
    };
    const auto path = file.getFullPathName();
    if (! file.exists())
    {
        error = L10n::text ("Project file does not exist:\n", "プロジェクトファイルがありません:\n") + path;
        return false;
    }
    // A pipe or device named like a song would block the read for ever.
    if (! RegularFile::isRegular (file))
    {
        error = L10n::text ("This is not a song file but a folder, pipe or device:\n",
                            "これは曲のファイルではなく、フォルダ、パイプまたはデバイスです:\n") + path;
        return false;
    }

    const auto maxBytes = SongLimits::maxFileBytes();
    juce::MemoryBlock bytes;
    // One byte past the limit is allowed in, so a file that grows after its size was checked shows
    // up as too large instead of being taken as a cut-off song.
    const auto read = file.getSize() <= maxBytes && RegularFile::readBounded (file, maxBytes + 1, bytes);
    // Tested before the read result, because a file over the limit is not read at all and would
    // otherwise be reported as unreadable. The larger of the two sizes is the one shown.
    if (const auto size = std::max (file.getSize(), (juce::int64) bytes.getSize()); size > maxBytes)
    {
        error = tooLargeToOpen (size, maxBytes) + path;
        return false;
    }
    if (! read)
    {
        error = L10n::text ("Project file could not be read:\n", "プロジェクトファイルを読み込めませんでした:\n") + path;
        return false;
    }

    // This accepts UTF-8 as well as UTF-16 text that starts with a byte order mark.
    const auto text = juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
    // Frees the raw bytes before parsing, so a large song is not held in memory as both bytes and
    // text.
    bytes.reset();
    if (text.trim().isEmpty())
    {
        error = L10n::text ("Project file is empty:\n", "プロジェクトファイルが空です:\n") + path;
        return false;
    }

    // Reading the text is most of the work; building the song from it the rest.
    constexpr double kParsedShare = 0.7;
    report (0.0);
    MusicProject::LoadRefusal refusal;
    // A share of 0.5 is reported as 0.35. The remaining 0.3 arrives in one step, with the final
    // report after the song is built.
    if (! song.fromJson (text, [&report] (double share) { report (kParsedShare * share); }, &refusal))
    {
        error = refusalText (refusal) + path;
        return false;
    }
    report (1.0);
    return true;
}

juce::File ProjectManager::prepareAutosaveTarget (MusicProject& project)
{
    lastError.clear();
    if (! project.sanitizeInPlace())
        return {};
    if (currentFile.existsAsFile())
        return currentFile;

    // The file does not exist until the caller writes it. Until then existsAsFile stays false, so
    // another call picks a name afresh and a manual save asks for a place.
    currentFile = unusedProjectFile (datedSongName());
    project.setUndoBackupProjectFile (currentFile);
    project.setUndoBackupProjectName (currentFile.getFileNameWithoutExtension());
    return currentFile;
}

void ProjectManager::addRecentFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    // Counts down because removing an entry shifts the later ones. Comparing as files rather than
    // text follows the platform's rules on upper and lower case. Adding B to A, B, C gives B, A,
    // C.
    for (int i = recentFiles.size(); --i >= 0;)
        if (juce::File (recentFiles[i]) == file)
            recentFiles.remove (i);
    recentFiles.insert (0, file.getFullPathName());
    while (recentFiles.size() > kMaxRecentFiles)
        recentFiles.remove (recentFiles.size() - 1);
    saveRecentFiles();
}

void ProjectManager::loadRecentFiles()
{
    recentFiles.clear();
    // A list that is not an array leaves the recent files empty. Entries are not checked for
    // existence, so a file on an absent drive keeps its place.
    const auto list = LibraryFile::read (recentFilesFile(), [] (const juce::var& v) { return v.isArray(); });
    if (auto* entries = list.getArray())
        for (const auto& entry : *entries)
            if (const auto path = entry.toString(); path.isNotEmpty() && path.length() <= BoundedText::kMaxPathLength)
                recentFiles.add (path);
}

void ProjectManager::saveRecentFiles()
{
    // The file and the ticket are taken with the list: the data folder is the one of this moment,
    // and a write of an older list never replaces a newer one.
    recentFilesWriter.post ([paths = recentFiles, file = recentFilesFile(), ticket = reserveWriteTicket()]
    {
        juce::Array<juce::var> list;
        for (const auto& path : paths)
            list.add (path);
        LibraryFile::write (file, list, ticket);
    });
}

juce::File ProjectManager::getDefaultProjectsDirectory()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                      .getChildFile (AppBrand::kAppName)
                      .getChildFile ("Projects");
    folder.createDirectory();
    return folder;
}

bool ProjectManager::writeProject (MusicProject& project, const juce::File& file)
{
    // The text made elsewhere is written as it is; else it is streamed from the song record by
    // record. A file larger than a load takes is never written (lastError says why; it stays empty
    // when the write itself failed).
    if (const auto parts = madeSongText ? madeSongText (project) : SongTextParts(); ! parts.empty())
    {
        // The parts are summed first because the limit must be checked before anything is written.
        size_t size = 0;
        for (const auto& part : parts)
            size += part->size();
        if ((juce::int64) size > SongLimits::maxFileBytes())
        {
            lastError = tooLargeToSave ((juce::int64) size, SongLimits::maxFileBytes());
            return false;
        }
        // Reserved here, before the write may move to another thread, so the order of saves is the
        // order in which they were asked for.
        const auto ticket = reserveWriteTicket();
        // Starts as failed, so a runner that never calls the function cannot pass for a finished
        // save.
        auto outcome = AtomicFile::Outcome::failed;
        const WriteWithProgress writeFile = [&] (const std::function<void (double)>& onProgress)
        {
            outcome = AtomicFile::writePieces (file, parts, ticket, onProgress);
        };
        if (runSongWrite)
            runSongWrite (file, (juce::int64) size, writeFile);
        else
            writeFile ({});
        return outcome != AtomicFile::Outcome::failed;
    }

    const auto text = project.toJson();
    // Measured in UTF-8 bytes, as the file will be: a Japanese character such as "あ" counts as one
    // character but takes three bytes.
    if (const auto bytes = (juce::int64) text.getNumBytesAsUTF8(); bytes > SongLimits::maxFileBytes())
    {
        lastError = tooLargeToSave (bytes, SongLimits::maxFileBytes());
        return false;
    }
    return atomicWriteTextFile (file, text);
}

// Call this after the write: addRecentFile ignores a file that does not exist yet.
void ProjectManager::rememberFile (MusicProject& project, const juce::File& file)
{
    addRecentFile (file);
    project.setUndoBackupProjectFile (file);
    project.setUndoBackupProjectName (file.getFileNameWithoutExtension());
}
