#include "app/foundation/AppBrand.h"
#include "model/MusicProject.h"
#include "model/ProjectUndoManager.h"

#include <gtest/gtest.h>

namespace
{
    MusicProject undoEmptySong()
    {
        MusicProject project;
        project.tracks.clear();
        project.tabs.clear();
        project.ensureTabsExist();
        return project;
    }

    juce::File backupsFolder (const juce::String& segment)
    {
        return AppBrand::appDataRoot().getChildFile ("backups").getChildFile (segment);
    }

    int backupCount (const juce::File& folder)
    {
        return folder.getNumberOfChildFiles (juce::File::findFiles, "*.tesk");
    }
}

TEST (SnapshotUndo, UndoRestoresTheExactSongAndRedoReappliesTheEdit)
{
    MusicProject project;
    const auto before = project.toJson();

    project.pushUndoSnapshot ("");
    EXPECT_EQ (project.getUndoManager()->getHistory().getUndoDescription(), "edit");
    project.tempoBpm = 133.0f;
    project.tracks[0].clips[0].notes.clear();
    project.removeTrackAt (2);
    const auto after = project.toJson();

    ASSERT_TRUE (project.undo());
    EXPECT_EQ (project.toJson(), before);
    EXPECT_TRUE (project.canRedo());
    EXPECT_FALSE (project.canUndo());
    EXPECT_FALSE (project.undo());

    ASSERT_TRUE (project.redo());
    EXPECT_EQ (project.toJson(), after);
    EXPECT_FALSE (project.redo());

    ASSERT_TRUE (project.undo());
    project.pushUndoSnapshot ("another edit");
    EXPECT_FALSE (project.canRedo());
    EXPECT_TRUE (project.canUndo());
}

TEST (SnapshotUndo, HistoryKeepsAtLeastFiftyStepsAndEverySmallOne)
{
    auto project = undoEmptySong();
    const auto megabyte = juce::String::repeatedString ("x", 1024 * 1024);
    for (int i = 0; i < 60; ++i)
    {
        project.agentMetadata.prompt = juce::String (i) + megabyte;
        project.pushUndoSnapshot ("big " + juce::String (i));
    }
    const auto kept = project.getUndoManager()->getHistory().getUndoDescriptions();
    ASSERT_EQ (kept.size(), 50);
    EXPECT_EQ (kept[0], "big 59");
    EXPECT_EQ (kept[49], "big 10");

    auto small = undoEmptySong();
    for (int i = 0; i < 200; ++i)
    {
        small.tempoBpm = 60.0f + (float) i * 0.5f;
        small.pushUndoSnapshot ("small " + juce::String (i));
    }
    EXPECT_EQ (small.getUndoManager()->getHistory().getUndoDescriptions().size(), 200);
}

TEST (SnapshotUndo, AStepKeepsTheSongAsItWasWhateverTheEditChangesInPlace)
{
    MusicProject project;
    project.tracks[0].instrument.state.append ("state", 5);
    const auto before = project.toJson();

    project.pushUndoSnapshot ("edit in place");
    project.tracks[0].clips[0].notes[0].pitch = 200;              // out of range until saved
    project.tracks[0].clips[0].notes[1].durationTick = 0;
    project.tracks[0].instrument.state.append ("more", 4);
    project.tracks[1].name += " renamed";
    project.agentMetadata.prompt = "a prompt";
    const auto after = project.sanitizedCopy().toJson();

    ASSERT_TRUE (project.undo());
    EXPECT_EQ (project.toJson(), before);
    ASSERT_TRUE (project.redo());
    EXPECT_EQ (project.toJson(), after);
    EXPECT_EQ (project.tracks[0].clips[0].notes[0].pitch, 127);   // the state undone from was held to its ranges
}

TEST (SnapshotUndo, AiEditsLeaveABackupCopyInTheProjectsSafeFolder)
{
    struct Case { juce::String projectName; juce::String description; juce::String folder; int copies; };
    const Case cases[] = {
        { "Undo Song A", "AI-APPLY", "Undo Song A", 1 },
        { "Undo Song B", "chat-set-volume", "Undo Song B", 0 },
        { "Undo Song C", "move clip", "Undo Song C", 0 },
        { "  Undo:Song D  ", "ai-apply", "Undo_Song D", 1 },
        { "../../Undo E", "ai-apply", "____Undo E", 1 },
        { "My..Song", "ai-apply", "My_Song", 1 },
    };

    for (const auto& c : cases)
    {
        MusicProject project;
        project.setUndoBackupProjectName (c.projectName);
        const auto folder = backupsFolder (c.folder);
        project.pushUndoSnapshot (c.description);
        EXPECT_EQ (backupCount (folder), c.copies) << c.projectName << " " << c.description;
        EXPECT_TRUE (project.canUndo());
    }

    // Nothing escaped the backups folder.
    EXPECT_FALSE (AppBrand::appDataRoot().getChildFile ("Undo E").exists());
    EXPECT_FALSE (AppBrand::appDataRoot().getParentDirectory().getChildFile ("Undo E").exists());

    const auto copies = backupsFolder ("Undo Song A").findChildFiles (juce::File::findFiles, false, "*.tesk");
    ASSERT_EQ (copies.size(), 1);
    EXPECT_TRUE (copies[0].getFileName().endsWith ("-AI-APPLY.tesk"));
    MusicProject restored;
    EXPECT_TRUE (restored.fromJson (copies[0].loadFileAsString()));
}

TEST (SnapshotUndo, BackupFolderFollowsTheProjectFileOrFallsBackToUntitled)
{
    MusicProject project;
    auto* manager = project.getUndoManager();
    manager->backupProjectName = {};
    EXPECT_EQ (manager->getBackupDirectory(), backupsFolder ("Untitled"));

    const auto file = AppBrand::appDataRoot().getChildFile ("Loaded Tune.tesk");
    ASSERT_TRUE (file.replaceWithText ("{}"));
    project.setUndoBackupProjectFile (file);
    EXPECT_EQ (manager->backupProjectName, "Loaded Tune");
    project.setUndoBackupProjectName ({});
    EXPECT_EQ (manager->getBackupDirectory(), backupsFolder ("Loaded Tune"));
}
