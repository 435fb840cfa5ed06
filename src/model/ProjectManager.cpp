#include "model/ProjectManager.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/TemporarySiblings.h"
#include "model/LibraryFile.h"
#include "model/MusicProject.h"

namespace
{
    constexpr const char* kExtension = ".tesk";
    constexpr const char* kPrepareFailed = "Project data could not be prepared for saving.";

    juce::File recentFilesFile()
    {
        return AppBrand::appDataRoot().getChildFile ("recent-files.json");
    }

    juce::String datedSongName()
    {
        return "Song " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H.%M");
    }

    // The legal file name for `name` in the projects folder, numbered " 2", " 3", ... past taken names.
    juce::File unusedProjectFile (const juce::String& name)
    {
        const auto folder = ProjectManager::getDefaultProjectsDirectory();
        const auto legal = juce::File::createLegalFileName (name);
        auto file = folder.getChildFile (legal + kExtension);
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
    project.clearUndoHistory();
    currentFile = juce::File();
    project.setUndoBackupProjectFile ({});
    project.setUndoBackupProjectName ("Untitled");
}

bool ProjectManager::saveProject (MusicProject& project, juce::Component* parent)
{
    lastError.clear();
    if (! currentFile.existsAsFile())
        return saveProjectAs (project, parent);

    if (! project.sanitizeInPlace())
    {
        lastError = kPrepareFailed;
        return false;
    }
    if (! writeProject (project, currentFile))
        return saveProjectAs (project, parent);   // offer another place

    rememberFile (project, currentFile);
    return true;
}

bool ProjectManager::saveProjectAs (MusicProject& project, juce::Component*)
{
    lastError.clear();

    auto name = currentFile.existsAsFile() ? currentFile.getFileNameWithoutExtension().trim() : juce::String();
    if (name.isEmpty() || name == "Untitled")
        name = datedSongName();

    auto chosen = chooseFile ? chooseFile ({ true, "Save Project", unusedProjectFile (name) }) : juce::File();
    if (chosen == juce::File())
        return false;
    if (! chosen.hasFileExtension (kExtension))
        chosen = chosen.withFileExtension (kExtension);

    if (! project.sanitizeInPlace())
    {
        lastError = kPrepareFailed;
        return false;
    }
    if (! writeProject (project, chosen))
    {
        lastError = "Could not write project file:\n" + chosen.getFullPathName();
        return false;
    }

    currentFile = chosen;
    rememberFile (project, chosen);
    return true;
}

bool ProjectManager::loadProject (MusicProject& project, juce::Component*)
{
    lastError.clear();

    auto folder = getDefaultProjectsDirectory();
    if (currentFile.existsAsFile())
        folder = currentFile.getParentDirectory();
    else if (! recentFiles.isEmpty() && juce::File (recentFiles[0]).getParentDirectory().isDirectory())
        folder = juce::File (recentFiles[0]).getParentDirectory();

    const auto chosen = chooseFile ? chooseFile ({ false, "Open Project", folder }) : juce::File();
    if (chosen == juce::File())
        return false;
    return loadProjectFromFile (project, chosen);
}

bool ProjectManager::loadProjectFromFile (MusicProject& project, const juce::File& file)
{
    lastError.clear();
    const auto path = file.getFullPathName();
    if (! file.existsAsFile())
    {
        lastError = "Project file does not exist:\n" + path;
        return false;
    }

    MusicProject loaded;
    if (file.getSize() <= kMaxProjectFileBytes)
    {
        const auto text = file.loadFileAsString();
        if (text.trim().isEmpty())
        {
            lastError = "Project file is empty:\n" + path;
            return false;
        }
        if (loaded.fromJson (text))
        {
            project = std::move (loaded);   // the song takes the loaded song's empty history
            currentFile = file;
            rememberFile (project, file);
            // What saves of this song killed before they finished left beside it.
            TemporarySiblings::removeAbandoned (file);
            return true;
        }
    }

    lastError = "Project file format is invalid or unsupported:\n" + path;
    return false;
}

juce::File ProjectManager::prepareAutosaveTarget (MusicProject& project)
{
    lastError.clear();
    if (! project.sanitizeInPlace())
        return {};
    if (currentFile.existsAsFile())
        return currentFile;

    currentFile = unusedProjectFile (datedSongName());
    project.setUndoBackupProjectFile (currentFile);
    project.setUndoBackupProjectName (currentFile.getFileNameWithoutExtension());
    return currentFile;
}

void ProjectManager::addRecentFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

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
    const auto list = LibraryFile::read (recentFilesFile(), [] (const juce::var& v) { return v.isArray(); });
    if (auto* entries = list.getArray())
        for (const auto& entry : *entries)
            if (const auto path = entry.toString(); path.isNotEmpty())
                recentFiles.add (path);
}

void ProjectManager::saveRecentFiles() const
{
    juce::Array<juce::var> list;
    for (const auto& path : recentFiles)
        list.add (path);
    LibraryFile::write (recentFilesFile(), list);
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
    return atomicWriteTextFile (file, project.toJson());
}

void ProjectManager::rememberFile (MusicProject& project, const juce::File& file)
{
    addRecentFile (file);
    project.setUndoBackupProjectFile (file);
    project.setUndoBackupProjectName (file.getFileNameWithoutExtension());
}
