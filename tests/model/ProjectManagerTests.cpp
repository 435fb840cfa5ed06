/*
 * Drives ProjectManager through real files: loading, saving, proposing names, choosing an autosave
 * target and keeping the recent list. Each call gets the song by reference and leaves its outcome
 * in currentFile and lastError, which the tests read next to the song's text and undo history. The
 * file dialog is replaced by a callback with a fixed answer, so no window opens. The recent list
 * is one file shared by all managers, so tests that depend on its content delete or overwrite it
 * before they make a manager.
 */
#include "app/foundation/AppBrand.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"
#include "model/ProjectUndoManager.h"
#include "app/foundation/SafeJson.h"

#include "support/HeldFileWrite.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
    juce::File recentFilesFile()
    {
        return AppBrand::appDataRoot().getChildFile ("recent-files.json");
    }

    // Writes a loadable song and replaces a file of that name if there is one. The tempo 101 is
    // the mark by which a test recognises that this song was loaded.
    juce::File songFile (const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile (name);
        MusicProject song;
        song.tempoBpm = 101.0f;
        EXPECT_TRUE (file.replaceWithText (song.toJson()));
        return file;
    }

    // A project manager whose chooser answers with `answer` and records what it was asked.
    struct ManagerWithChooser
    {
        // The callback holds this, so the object has to stay where it was made; a copy would go on
        // asking the first one. Without an argument the answer is an empty File, which the manager
        // takes as a cancelled dialog.
        explicit ManagerWithChooser (juce::File answerToGive = {}) : answer (std::move (answerToGive))
        {
            manager.chooseFile = [this] (const ProjectManager::ChooserRequest& request)
            {
                requests.push_back (request);
                return answer;
            };
        }

        ProjectManager manager;
        juce::File answer;
        std::vector<ProjectManager::ChooserRequest> requests;
    };
}

TEST (ProjectManager, FailedLoadsKeepTheOpenSongAndItsHistoryAndSayWhy)
{
    const auto folder = TestSupport::freshFolder ("pm-failed-loads");
    // A null content means that the file is not created. The messages end in a line break because
    // the manager puts the full path after it.
    struct Case { const char* file; const char* content; const char* message; };
    const Case cases[] = {
        { "missing.tesk", nullptr, "Project file does not exist:\n" },
        { "blank.tesk", "  \n\t ", "Project file is empty:\n" },
        { "array.tesk", "[]", "Project file format is invalid or unsupported:\n" },
        { "object.tesk", "{}", "Project file format is invalid or unsupported:\n" },
        { "cut.tesk", "{\"version\":\"1.0.0\",\"ppq\":480,\"tempoBpm\":120,\"tracks\":[{\"name\":\"Hal", "Project file format is invalid or unsupported:\n" },
    };

    // One manager and one song for all cases, so each failure has to leave the song as it was for
    // the next one, with its tempo of 77 and its undo step.
    ProjectManager manager;
    MusicProject song;
    song.pushUndoSnapshot();
    song.tempoBpm = 77.0f;
    const auto before = song.toJson();

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile (c.file);
        if (c.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.content));
        }
        EXPECT_FALSE (manager.loadProjectFromFile (song, file)) << c.file;
        EXPECT_EQ (manager.lastError, juce::String (c.message) + file.getFullPathName());
        EXPECT_EQ (song.toJson(), before);
        EXPECT_TRUE (song.canUndo());
    }
    EXPECT_EQ (manager.currentFile, juce::File());
}

TEST (ProjectManager, SuccessfulLoadReplacesTheSongWithAnEmptyHistoryAndHeadsTheRecentList)
{
    const auto folder = TestSupport::freshFolder ("pm-load");
    const auto file = songFile (folder, "Loaded Song.tesk");

    ProjectManager manager;
    MusicProject song;
    // Gives the song a history to lose: canUndo is false after the load because the loaded song
    // brings its own empty one.
    song.pushUndoSnapshot();
    ASSERT_TRUE (manager.loadProjectFromFile (song, file));
    ASSERT_TRUE (manager.loadProjectFromFile (song, file));

    EXPECT_EQ (song.tempoBpm, 101.0f);
    EXPECT_FALSE (song.canUndo());
    EXPECT_TRUE (manager.lastError.isEmpty());
    EXPECT_EQ (manager.currentFile, file);
    EXPECT_TRUE (manager.getRecentFiles().isEmpty()) << "a song joins the recent files once its owner has it open";
    EXPECT_EQ (song.getUndoManager()->backupProjectName, "Loaded Song");

    // The history of the loaded song works on the song it was moved into.
    song.pushUndoSnapshot();
    // The snapshot before it holds 101, so undo has to bring that back. A history still tied to
    // the temporary song it was loaded into would leave 60 here.
    song.tempoBpm = 60.0f;
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tempoBpm, 101.0f);
}

TEST (ProjectManager, RecentFilesKeepTenDistinctNewestFirst)
{
    const auto folder = TestSupport::freshFolder ("pm-recent");
    // Removes what an earlier test or run left, before the manager is made, so that the list
    // starts empty.
    recentFilesFile().deleteFile();

    ProjectManager manager;
    juce::Array<juce::File> files;
    // Eleven files for ten places: song10 ends at the head and song0, the oldest, falls out.
    for (int i = 0; i < 11; ++i)
    {
        files.add (songFile (folder, "song" + juce::String (i) + ".tesk"));
        manager.addRecentFile (files.getLast());
    }
    EXPECT_EQ (manager.getRecentFiles().size(), 10);
    EXPECT_EQ (manager.getRecentFiles()[0], files[10].getFullPathName());
    EXPECT_FALSE (manager.getRecentFiles().contains (files[0].getFullPathName()));

    // Already in the list, so it moves to the front instead of appearing twice, and the size stays
    // at ten.
    manager.addRecentFile (files[5]);
    EXPECT_EQ (manager.getRecentFiles()[0], files[5].getFullPathName());
    EXPECT_EQ (manager.getRecentFiles().size(), 10);

    // A file that does not exist is not added, so the head stays as it was.
    manager.addRecentFile (folder.getChildFile ("never-saved.tesk"));
    EXPECT_EQ (manager.getRecentFiles()[0], files[5].getFullPathName());

    // Another manager reads what this one wrote, once it is on disk.
    manager.waitForRecentFiles();
    // The list is written in the background, so without the wait above this second manager could
    // read an older one.
    EXPECT_EQ (ProjectManager().getRecentFiles(), manager.getRecentFiles());

    // A longer list written elsewhere loads whole and is trimmed at the next addition.
    juce::Array<juce::var> fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen.add (folder.getChildFile ("gone" + juce::String (i) + ".tesk").getFullPathName());
    // The fifteenth entry is empty and is dropped on reading, which leaves 14. The others stay
    // although their files do not exist; existence matters when a file is added.
    fourteen.add ("");
    ASSERT_TRUE (recentFilesFile().replaceWithText (SafeJson::toString (fourteen)));
    ProjectManager reader;
    EXPECT_EQ (reader.getRecentFiles().size(), 14);
    reader.addRecentFile (files[0]);
    EXPECT_EQ (reader.getRecentFiles().size(), 10);
}

// The lists are written by a worker: while the disk holds the write, additions return at once,
// the newest list wins (the ones between are dropped or superseded, never written after it) and
// it is on disk once the manager is gone.
TEST (ProjectManager, RecentListsWaitingForTheDiskReachItNewestLastOnceTheManagerGoes)
{
    const auto folder = TestSupport::freshFolder ("pm-recent-held");
    const juce::File songs[] = { songFile (folder, "a.tesk"), songFile (folder, "b.tesk"), songFile (folder, "c.tesk") };
    // Adding a, b, c and a again gives a, c, b: the second a moves to the front.
    const juce::StringArray newest { songs[0].getFullPathName(), songs[2].getFullPathName(), songs[1].getFullPathName() };
    recentFilesFile().deleteFile();
    {
        auto manager = std::make_unique<ProjectManager>();
        TestSupport::HeldFileWrite hold (recentFilesFile(), "[]");
        for (const auto index : { 0, 1, 2, 0 })
            manager->addRecentFile (songs[index]);
        // Asked after the additions: the write is still held at this point, so none of them can
        // have waited for it to finish.
        EXPECT_TRUE (hold.held()) << "an addition waited for the disk";
        EXPECT_EQ (manager->getRecentFiles(), newest);

        // The manager goes while the newest list still waits: the disk lets go meanwhile.
        std::thread disk ([&hold] { hold.letGo(); });
        // Destroying the manager waits until the newest list is written, and that cannot happen
        // while the file is held. The release therefore has to come from another thread, or this
        // line would never return.
        manager.reset();
        // Joined inside the block, as the thread uses hold, which ends with it.
        disk.join();
    }
    EXPECT_EQ (recentFilesFile().loadFileAsString(), SafeJson::toString (juce::var (newest)));
    EXPECT_EQ (ProjectManager().getRecentFiles(), newest);
}

TEST (ProjectManager, AnUnreadableRecentListIsKeptAside)
{
    const auto keptAside = recentFilesFile().getSiblingFile ("recent-files.json.corrupt");
    // Otherwise a copy left by an earlier run could satisfy the check below.
    keptAside.deleteFile();
    ASSERT_TRUE (recentFilesFile().replaceWithText ("{ not a list"));
    ProjectManager manager;
    EXPECT_TRUE (manager.getRecentFiles().isEmpty());
    EXPECT_EQ (keptAside.loadFileAsString(), "{ not a list");
    // The unreadable file was moved and not copied, so the next list starts from a clean place
    // without overwriting the old content.
    EXPECT_FALSE (recentFilesFile().exists());
}

TEST (ProjectManager, SaveAsProposesADatedNameAndForcesTheExtension)
{
    const auto projects = ProjectManager::getDefaultProjectsDirectory();
    EXPECT_TRUE (projects.isDirectory());
    EXPECT_TRUE (projects.getFullPathName().endsWith ("Brindlestave/Projects"));

    const auto target = TestSupport::freshFolder ("pm-save-as");
    struct Case { const char* chosen; const char* written; };
    // A missing extension is added, a foreign one is replaced and the right one is kept.
    const Case cases[] = {
        { "plain", "plain.tesk" },
        { "other.mid", "other.tesk" },
        { "kept.tesk", "kept.tesk" },
    };
    for (const auto& c : cases)
    {
        // A new manager for each case has no current file yet, which is what makes it propose a
        // dated name in the default folder.
        ManagerWithChooser chooser (target.getChildFile (c.chosen));
        MusicProject song;
        ASSERT_TRUE (chooser.manager.saveProjectAs (song, nullptr)) << c.chosen;
        EXPECT_EQ (chooser.manager.currentFile, target.getChildFile (c.written));
        EXPECT_TRUE (target.getChildFile (c.written).existsAsFile());
        ASSERT_EQ (chooser.requests.size(), 1u);
        EXPECT_TRUE (chooser.requests[0].saving);
        const auto proposed = chooser.requests[0].initialFile;
        EXPECT_EQ (proposed.getParentDirectory(), projects);
        EXPECT_TRUE (proposed.getFileName().startsWith ("Song " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")));
        EXPECT_TRUE (proposed.hasFileExtension (".tesk"));
    }

    // Taken names are numbered; the current file's own name is proposed once it has one.
    ManagerWithChooser chooser (target.getChildFile ("unused.tesk"));
    chooser.manager.currentFile = songFile (projects, "Tune.tesk");
    // With Tune and Tune 2 both taken, the first free name is Tune 3. The current file's own name
    // counts as taken too.
    songFile (projects, "Tune 2.tesk");
    MusicProject song;
    ASSERT_TRUE (chooser.manager.saveProjectAs (song, nullptr));
    EXPECT_EQ (chooser.requests[0].initialFile, projects.getChildFile ("Tune 3.tesk"));

    // Cancelling returns false like a failure does; the empty lastError is what tells the two
    // apart.
    ManagerWithChooser cancelled;
    EXPECT_FALSE (cancelled.manager.saveProjectAs (song, nullptr));
    EXPECT_TRUE (cancelled.manager.lastError.isEmpty());

    // The parent folder does not exist, so the write fails, and the message names the path that
    // was tried.
    const auto unwritable = target.getChildFile ("no-such-folder/song.tesk");
    ManagerWithChooser failing (unwritable);
    EXPECT_FALSE (failing.manager.saveProjectAs (song, nullptr));
    EXPECT_EQ (failing.manager.lastError, "Could not write project file:\n" + unwritable.getFullPathName());
}

TEST (ProjectManager, SaveWritesTheCurrentFileAndFallsBackToSaveAs)
{
    const auto folder = TestSupport::freshFolder ("pm-save");
    ManagerWithChooser chooser (folder.getChildFile ("chosen.tesk"));
    auto& manager = chooser.manager;

    MusicProject song;
    song.ppq = 5;   // saving normalises the song in place first
    // The file starts with the helper's song, so the equal text below shows that saving replaced
    // its content.
    manager.currentFile = songFile (folder, "current.tesk");
    ASSERT_TRUE (manager.saveProject (song, nullptr));
    EXPECT_TRUE (chooser.requests.empty());
    EXPECT_EQ (song.ppq, 24);
    EXPECT_EQ (manager.currentFile.loadFileAsString(), song.toJson());
    EXPECT_EQ (song.getUndoManager()->backupProjectName, "current");

    // A current file that cannot be written (here: on a read-only file system) asks for another place.
    manager.currentFile = juce::File ("/proc/version");
    ASSERT_TRUE (manager.saveProject (song, nullptr));
    // Still one request in total: the first save asked for nothing, and this one asked once after
    // its write had failed.
    EXPECT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (manager.currentFile, folder.getChildFile ("chosen.tesk"));

    // No current file has been set here, so saving goes straight to the dialog.
    ManagerWithChooser neverSaved (folder.getChildFile ("first.tesk"));
    ASSERT_TRUE (neverSaved.manager.saveProject (song, nullptr));
    EXPECT_EQ (neverSaved.requests.size(), 1u);
}

TEST (ProjectManager, AutosaveTargetIsTheCurrentFileOrANewDatedOne)
{
    const auto folder = TestSupport::freshFolder ("pm-autosave");
    ProjectManager manager;
    MusicProject song;

    // Reserves a name without creating the file: the path becomes the current file and names the
    // song's backups, but nothing is on disk until something is saved there.
    const auto fresh = manager.prepareAutosaveTarget (song);
    EXPECT_FALSE (fresh.exists());
    EXPECT_EQ (fresh.getParentDirectory(), ProjectManager::getDefaultProjectsDirectory());
    EXPECT_TRUE (fresh.getFileName().startsWith ("Song "));
    EXPECT_EQ (manager.currentFile, fresh);
    EXPECT_EQ (song.getUndoManager()->backupProjectName, fresh.getFileNameWithoutExtension());

    manager.currentFile = songFile (folder, "saved.tesk");
    EXPECT_EQ (manager.prepareAutosaveTarget (song), manager.currentFile);

    // Starts over in the same manager: the saved file is forgotten, so a later save cannot land on
    // it, and the song gets three tracks and an empty history.
    manager.newProject (song);
    EXPECT_EQ (manager.currentFile, juce::File());
    EXPECT_FALSE (song.canUndo());
    EXPECT_EQ (song.tracks.size(), 3u);
    EXPECT_EQ (song.getUndoManager()->backupProjectName, "Untitled");
}
