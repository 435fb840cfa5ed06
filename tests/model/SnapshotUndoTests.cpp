#include "app/foundation/AppBrand.h"
#include "app/foundation/Reaper.h"
#include "model/MusicProject.h"
#include "model/ProjectUndoManager.h"
#include "model/SharedSongState.h"
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>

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

namespace
{
    /** `tracks` tracks of `clips` clips of `notes` notes, with ids and names as real songs have. */
    MusicProject songOfTracks (int tracks, int clips, int notes)
    {
        auto song = undoEmptySong();
        juce::Random random (3);
        for (int t = 0; t < tracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.name = "Track " + juce::String (t + 1);
            for (int c = 0; c < clips; ++c)
            {
                MusicClip clip;
                clip.id = juce::Uuid().toString();
                clip.startTick = c * 1920;
                for (int n = 0; n < notes; ++n)
                    clip.notes.push_back ({ juce::Uuid().toString(), 36 + random.nextInt (60), n * 15, 100, 90 });
                track.clips.push_back (std::move (clip));
            }
            song.tracks.push_back (std::move (track));
        }
        song.tabs.clear();
        song.ensureTabsExist();
        return song;
    }

    /** The memory an undo step keeps once it is taken. */
    long long bytesOfStep (MusicProject& song, const juce::String& name)
    {
        const auto before = AllocationGuard::bytesHeldByThisThread();
        song.pushUndoSnapshot (name);
        return AllocationGuard::bytesHeldByThisThread() - before;
    }
}

// A step holds the tracks its edit changed; the others it shares with the steps around it. Fifty
// edits of one note each in a song of fifty tracks cost about what one copy of the song costs.
TEST (SnapshotUndo, AStepCostsTheMemoryOfTheTracksItsEditChanged)
{
    if (! AllocationGuard::isCounting())
        GTEST_SKIP() << "the sanitizer's allocator is not counted";

    auto song = songOfTracks (50, 4, 100);
    auto& history = song.getUndoManager()->getHistory();
    const auto firstStep = bytesOfStep (song, "first");
    const auto firstUnits = history.getNumberOfUnitsTakenUpByStoredCommands();

    long long laterSteps = 0;
    for (int i = 0; i < 50; ++i)
    {
        song.tracks[(size_t) i].clips[1].notes[7].pitch = 40 + i % 40;
        laterSteps += bytesOfStep (song, "move note " + juce::String (i));
    }
    EXPECT_LT (laterSteps / 50, firstStep / 10) << "a step of one track of fifty keeps about a fiftieth of the song";
    EXPECT_LT ((history.getNumberOfUnitsTakenUpByStoredCommands() - firstUnits) / 50, firstUnits / 10)
        << "and the history counts what its steps keep";

    // An edit of the song's own fields keeps no track at all.
    song.tempoBpm = 99.0f;
    EXPECT_LT (bytesOfStep (song, "tempo"), firstStep / 50);
}

// The audio engine offers its copies of the song to the history, so the first step after a song
// opens copies no track either. The history still counts what it keeps: the whole song for the
// first step, the edited track for each later one (a history that counted only its own copies
// would never let go of a step). Undo gives every state back exactly.
TEST (SnapshotUndo, StepsShareTheCopiesAnotherHolderMadeAndStillCountWhatTheyKeep)
{
    auto song = songOfTracks (50, 4, 100);
    auto& history = *song.getUndoManager();
    auto engineCopies = SharedSongState::of (song, {}, true).tracks;
    history.offerRecordsOfCurrentSong (engineCopies);
    const auto original = song.toJson();

    if (AllocationGuard::isCounting())
    {
        auto alone = songOfTracks (50, 4, 100);
        EXPECT_LT (bytesOfStep (song, "first"), bytesOfStep (alone, "first") / 10) << "the first step shares the engine's copies";
    }
    else
    {
        song.pushUndoSnapshot ("first");
    }
    const auto firstUnits = history.getHistory().getNumberOfUnitsTakenUpByStoredCommands();
    EXPECT_GT (firstUnits, (int) (SharedSongState::approximateFileBytes (song.tracks[0]) * 40 / 1024)) << "it counts the whole song";

    for (int i = 0; i < 50; ++i)
    {
        song.tracks[(size_t) i].clips[1].notes[7].pitch = 40 + i % 40;
        engineCopies = SharedSongState::of (song, engineCopies, true).tracks;
        history.offerRecordsOfCurrentSong (engineCopies);
        song.pushUndoSnapshot ("move note " + juce::String (i));
    }
    const auto perStep = (history.getHistory().getNumberOfUnitsTakenUpByStoredCommands() - firstUnits) / 50;
    EXPECT_GT (perStep, firstUnits / 100) << "a later step counts the track its edit changed";
    EXPECT_LT (perStep, firstUnits / 10);

    while (song.canUndo())
        song.undo();
    EXPECT_EQ (song.toJson(), original);
}

// Steps that share tracks still give back each state exactly: undo walks back through every edit
// (tracks changed, renamed, removed, added and moved, the song's fields, a plug-in's state), redo
// walks forward again, and a new edit after an undo drops the redo side.
TEST (SnapshotUndo, StepsThatShareTracksGiveBackEveryStateExactly)
{
    auto song = songOfTracks (6, 2, 5);
    const std::function<void (MusicProject&)> edits[] = {
        [] (MusicProject& s) { s.tracks[1].clips[0].notes[2].startTick += 30; },
        [] (MusicProject& s) { s.tracks[4].name = "Renamed"; },
        [] (MusicProject& s) { s.tempoBpm = 97.0f; s.tracks[0].volume = 0.5f; },
        [] (MusicProject& s) { s.removeTrackAt (2); },
        [] (MusicProject& s)
        {
            auto copy = s.tracks[0];
            copy.id = "copied-track";
            s.tracks.push_back (copy);
            s.ensureTabsExist();
        },
        [] (MusicProject& s) { std::swap (s.tracks[0], s.tracks[3]); },
        [] (MusicProject& s) { s.tracks[3].instrument.state.append ("plug-in state", 13); },
        [] (MusicProject& s) { s.tracks[1].clips[1].notes.clear(); s.tracks[5].clips.clear(); },
        [] (MusicProject& s) { s.tracks[1].clips[0].notes[0].pitch = 300; },   // out of range until saved
    };

    std::vector<juce::String> states { song.toJson() };
    for (const auto& edit : edits)
    {
        song.pushUndoSnapshot ("edit");
        edit (song);
        states.push_back (song.sanitizedCopy().toJson());
    }

    for (auto i = states.size() - 1; i > 0; --i)
    {
        ASSERT_TRUE (song.undo());
        EXPECT_EQ (song.toJson(), states[i - 1]) << "undo to state " << i - 1;
    }
    EXPECT_FALSE (song.canUndo());
    for (size_t i = 1; i < states.size(); ++i)
    {
        ASSERT_TRUE (song.redo());
        EXPECT_EQ (song.toJson(), states[i]) << "redo to state " << i;
    }
    EXPECT_EQ (song.tracks[1].clips[0].notes[0].pitch, 127) << "the state undone from was held to its ranges";

    // Back three, a new edit: the old future goes, and the states before stay exact.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (song.undo());
    song.pushUndoSnapshot ("another edit");
    song.tracks[0].name = "Another";
    EXPECT_FALSE (song.canRedo());
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.toJson(), states[states.size() - 4]);
}

// Each step keeps the selection it was taken with: an undo puts it back, and a redo brings back
// the one the undo left.
TEST (SnapshotUndo, EachStepKeepsTheSelectionItWasTakenWith)
{
    auto song = songOfTracks (3, 2, 1);
    auto* history = song.getUndoManager();
    history->selection = SelectionAnchor::at (song, 1, 1);
    song.pushUndoSnapshot ("delete track");
    song.removeTrackAt (1);
    history->selection = SelectionAnchor::at (song, 1, 0);   // what the program chose after

    ASSERT_TRUE (song.undo());
    EXPECT_EQ (history->selection.trackId, song.tracks[1].id);
    EXPECT_EQ (history->selection.clipId, song.tracks[1].clips[1].id);
    ASSERT_TRUE (song.redo());
    EXPECT_EQ (history->selection.trackId, song.tracks[1].id);
    EXPECT_EQ (history->selection.clipId, song.tracks[1].clips[0].id);
}

// Whatever way a step leaves the history (the history cleared, the oldest step beyond its size, an
// edit that changed nothing, the state an undo leaves behind, the song destroyed with its history),
// the copies of tracks it was the last to hold are freed by the history's reaper, never by the
// thread that dropped it: a step of a large song holds millions of notes.
TEST (SnapshotUndo, TheStepsTheHistoryDropsAreFreedByItsReaper)
{
    struct Case
    {
        const char* name;
        std::function<void (std::optional<MusicProject>& song)> drop;
    };
    const auto megabyte = juce::String::repeatedString ("x", 1024 * 1024);
    const Case cases[] = {
        { "the history cleared", [] (auto& song) { song->clearUndoHistory(); } },
        { "the oldest step beyond the history's size", [&megabyte] (auto& song)
          {
              for (int i = 0; i < 60; ++i)
              {
                  song->agentMetadata.prompt = juce::String (i) + megabyte;
                  song->pushUndoSnapshot ("big " + juce::String (i));
              }
          } },
        { "an edit that changed nothing", [] (auto& song)
          {
              song->tracks[0].name = "Track 1";
              ASSERT_TRUE (song->getUndoManager()->dropStepIfUnchanged());
          } },
        { "an undo", [] (auto& song) { ASSERT_TRUE (song->undo()); } },
        { "the song destroyed", [] (auto& song) { song.reset(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Reaper reaper;
        std::optional<MusicProject> song (songOfTracks (3, 2, 50));
        song->getUndoManager()->setReaper (&reaper);

        // The step is the only holder of the copy of the first track.
        std::weak_ptr<const MusicTrack> stepCopy;
        {
            const auto records = SharedSongState::of (*song, {}, true).tracks;
            stepCopy = records[0];
            song->getUndoManager()->offerRecordsOfCurrentSong (records);
            song->pushUndoSnapshot ("first");
        }
        ASSERT_FALSE (stepCopy.expired());
        if (std::string (c.name) != "an edit that changed nothing")
            song->tracks[0].name = "Renamed";

        // The reaper is held busy: what it was handed stays until it is let go.
        std::promise<void> letGo;
        struct Blocker
        {
            std::shared_future<void> until;
            Blocker (std::shared_future<void> f) : until (std::move (f)) {}
            Blocker (Blocker&&) = default;
            ~Blocker()
            {
                if (until.valid())
                    until.wait();
            }
        };
        reaper.dispose (Blocker (letGo.get_future().share()));

        c.drop (song);
        EXPECT_FALSE (stepCopy.expired()) << "freed by the thread that dropped the step";
        letGo.set_value();
        reaper.waitUntilIdle();
        EXPECT_TRUE (stepCopy.expired()) << "the reaper freed it";
    }
}
