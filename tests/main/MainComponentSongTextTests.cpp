#include "app/foundation/CrashLog.h"
#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <vector>

// What an edit promises besides itself: the unsaved-changes question, the crash copy and the
// backups see it; plug-ins are read when they say they changed, not at every edit.
using UiTestSupport::HeadlessMain;
using UiTestSupport::runningSynth;
using UiTestSupport::synthSong;

namespace
{
    /** The song the crash handler would leave behind now. */
    MusicProject crashCopy (HeadlessMain& hub)
    {
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        // The writer that keeps the copy on disk works on the same file: once it is idle, nothing
        // replaces what the handler writes before it is read.
        hub->waitForCrashCopyOnDisk();
        CrashLog::recoveryFile().deleteFile();
        MainComponent::emergencySaveOnCrash();
        MusicProject saved;
        EXPECT_TRUE (saved.fromJson (CrashLog::recoveryFile().loadFileAsString()));
        return saved;
    }

    /** Opens the song as a load does, as its saved state. */
    void openSaved (HeadlessMain& hub, MusicProject song)
    {
        UiTestSupport::openSong (hub.main(), std::move (song));
        hub->getBackupManager().resetBaseline (hub->getProject());
    }

    bool pressUndo (MainComponent& main)
    {
        return main.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    }
}

TEST (MainComponentSongText, AnEditUndoneBackToTheSavedSongLeavesNothingUnsaved)
{
    HeadlessMain hub;
    openSaved (hub, SongBuilders::songEndingAt (1920));
    ASSERT_FALSE (hub->hasUnsavedChanges());

    hub->getProject().pushUndoSnapshot ("tempo");
    hub->getProject().tempoBpm = 99.0f;
    hub->projectChanged();
    EXPECT_TRUE (hub->hasUnsavedChanges());
    EXPECT_FLOAT_EQ (crashCopy (hub).tempoBpm, 99.0f);

    ASSERT_TRUE (pressUndo (hub.main()));
    EXPECT_FALSE (hub->hasUnsavedChanges()) << "the song is the saved one again";
    EXPECT_FLOAT_EQ (crashCopy (hub).tempoBpm, 120.0f);
}

// Asked right after an edit, before the song-text worker's hash of the song has come, the question
// compares the song with the saved one by what it holds: it answers without waiting for the worker,
// and as the hashes answer once they come. An edit undone, or made and made back, is no change.
TEST (MainComponentSongText, TheQuestionRightAfterAnEditAnswersAsTheHashesWillWithoutWaitingForThem)
{
    struct Case
    {
        const char* name;
        std::function<void (MainComponent&)> edit;
        bool unsaved;
    };
    const auto change = [] (MainComponent& main, const juce::String& name, std::function<void (MusicProject&)> how)
    {
        main.getProject().pushUndoSnapshot (name);
        how (main.getProject());
        main.projectChanged();
    };
    const Case cases[] = {
        { "a note moved", [&change] (MainComponent& main)
          { change (main, "move", [] (MusicProject& song) { song.tracks[0].clips[0].notes[0].startTick += 15; }); }, true },
        { "a track renamed", [&change] (MainComponent& main)
          { change (main, "rename", [] (MusicProject& song) { song.tracks[0].name = "Renamed"; }); }, true },
        { "the tempo changed", [&change] (MainComponent& main)
          { change (main, "tempo", [] (MusicProject& song) { song.tempoBpm = 99.0f; }); }, true },
        { "a note moved and undone", [&change] (MainComponent& main)
          {
              change (main, "move", [] (MusicProject& song) { song.tracks[0].clips[0].notes[0].startTick += 15; });
              ASSERT_TRUE (pressUndo (main));
          }, false },
        { "the tempo changed and changed back", [&change] (MainComponent& main)
          {
              change (main, "tempo", [] (MusicProject& song) { song.tempoBpm = 99.0f; });
              change (main, "tempo", [] (MusicProject& song) { song.tempoBpm = 120.0f; });
          }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub;
        const auto file = hub.root.getChildFile ("question.tesk");
        ASSERT_TRUE (file.replaceWithText (SongBuilders::songEndingAt (1920).toJson()));
        ASSERT_TRUE (hub->openProjectFile (file));
        ASSERT_TRUE (hub.settle());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        ASSERT_FALSE (hub->hasUnsavedChanges());

        c.edit (hub.main());
        ASSERT_FALSE (hub->isSongTextPublished());
        EXPECT_EQ (hub->hasUnsavedChanges(), c.unsaved);
        EXPECT_FALSE (hub->isSongTextPublished()) << "the question waited for the song-text worker";

        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        EXPECT_EQ (hub->hasUnsavedChanges(), c.unsaved) << "as the hashes say";
    }
}

TEST (MainComponentSongText, APlugInTweakMadeOnlyInItsOwnWindowReachesTheSongWithoutAnEdit)
{
    HeadlessMain hub;
    openSaved (hub, synthSong (hub->getPluginHost()));
    auto* synth = runningSynth (hub.main());
    ASSERT_NE (synth, nullptr);
    hub->timerCallback();
    ASSERT_FALSE (hub->hasUnsavedChanges()) << "an untouched plug-in changes nothing";

    // Turned in the plug-in's window: no edit of the song follows, only the timer's ticks.
    PluginTestSupport::setParameter (*synth, "Level", 0.25f);
    hub.clockMs += 1000.0;
    hub->timerCallback();
    EXPECT_TRUE (hub->hasUnsavedChanges());

    juce::MemoryBlock live;
    synth->getStateInformation (live);
    EXPECT_EQ (hub->getProject().tracks[0].instrument.state, live);
    EXPECT_EQ (crashCopy (hub).tracks[0].instrument.state, live) << "the crash copy and the backups have it";

    // Saved, it is in the file.
    const auto file = hub.root.getChildFile ("tweak.tesk");
    ASSERT_TRUE (file.replaceWithText ("{}"));   // an existing file: the save asks nothing
    hub->getProjectManager().currentFile = file;
    ASSERT_TRUE (hub->saveProject());
    MusicProject reloaded;
    ASSERT_TRUE (reloaded.fromJson (file.loadFileAsString()));
    EXPECT_EQ (reloaded.tracks[0].instrument.state, live);
    EXPECT_FALSE (hub->hasUnsavedChanges());
}

TEST (MainComponentSongText, AnEditReadsAPlugInOnlyAfterItReportedAChange)
{
    HeadlessMain hub;
    openSaved (hub, synthSong (hub->getPluginHost()));
    auto* synth = runningSynth (hub.main());
    ASSERT_NE (synth, nullptr);
    hub->settleLiveChangesIntoSong();

    // A state the song was given by hand stays until the plug-in itself reports a change.
    hub->getProject().tracks[0].instrument.state = juce::MemoryBlock ("marker", 6);
    hub->getProject().pushUndoSnapshot ("mute");
    hub->getProject().tracks[0].muted = true;
    hub->projectChanged();
    EXPECT_EQ (hub->getProject().tracks[0].instrument.state, juce::MemoryBlock ("marker", 6)) << "not read";

    PluginTestSupport::setParameter (*synth, "Level", 0.4f);
    hub->getProject().pushUndoSnapshot ("unmute");
    hub->getProject().tracks[0].muted = false;
    hub->projectChanged();
    juce::MemoryBlock live;
    synth->getStateInformation (live);
    EXPECT_EQ (hub->getProject().tracks[0].instrument.state, live) << "read after its report";
}

// The song the saved state is compared with can be the last holder of a song that left the window:
// when the next song's hash takes its place, it is freed by the reaper, never by the window's thread
// (millions of notes freed one by one). Open, New and a backup's restore each take a new saved state.
TEST (MainComponentSongText, TheSongBeforeIsFreedByTheReaperWhenTheNextSongBecomesTheSavedOne)
{
    struct Case
    {
        const char* name;
        std::function<bool (MainComponent&, const juce::File& other)> replace;
    };
    const Case cases[] = {
        { "a song opened", [] (MainComponent& main, const juce::File& other) { return main.openProjectFile (other); } },
        { "New", [] (MainComponent& main, const juce::File&) { return main.newProject(); } },
        { "a backup restored", [] (MainComponent& main, const juce::File& other) { return main.restoreFromBackupFile (other); } },
    };

    /** Holds the reaper busy until its future is ready (or its promise is gone). */
    struct Hold
    {
        explicit Hold (std::shared_future<void> f) : until (std::move (f)) {}
        Hold (Hold&&) = default;
        ~Hold()
        {
            if (until.valid())
                until.wait();
        }
        std::shared_future<void> until;
    };
    const auto alive = [] (const std::vector<std::weak_ptr<const MusicTrack>>& records)
    {
        return std::count_if (records.begin(), records.end(), [] (const auto& record) { return ! record.expired(); });
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub;
        const auto first = hub.root.getChildFile ("first.tesk");
        const auto other = hub.root.getChildFile ("other.tesk");
        ASSERT_TRUE (first.replaceWithText (SongBuilders::keysTracks (4).toJson()));
        ASSERT_TRUE (other.replaceWithText (SongBuilders::songEndingAt (3840).toJson()));
        ASSERT_TRUE (hub->openProjectFile (first));
        ASSERT_TRUE (hub.settle());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        ASSERT_FALSE (hub->hasUnsavedChanges());

        std::vector<std::weak_ptr<const MusicTrack>> before;
        for (const auto& record : hub->getAudioEngine().getPublishedTracks())
            before.push_back (record);
        ASSERT_EQ (before.size(), 4u);

        // What the window handed the reaper with the song is gone; the new song's hash has not
        // reached the window, so the song before is still the saved one.
        ASSERT_TRUE (c.replace (hub.main(), other));
        hub->getSongReaper().waitUntilIdle();
        ASSERT_FALSE (hub->isSongTextPublished());
        ASSERT_EQ (alive (before), 4) << "nothing holds the song before but the saved state";

        std::promise<void> letGo;
        hub->getSongReaper().dispose (Hold (letGo.get_future().share()));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        EXPECT_FALSE (hub->hasUnsavedChanges()) << "the new song is the saved one";
        EXPECT_EQ (alive (before), 4) << "the window's thread freed the song before when the new song's hash came";

        // A call the window's thread still holds may hand the last of it to the reaper later.
        letGo.set_value();
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { hub->getSongReaper().waitUntilIdle(); return alive (before) == 0; }, 10000))
            << "the song before is kept after it left";
    }
}
