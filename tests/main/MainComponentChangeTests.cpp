/*
 * Edits a song behind a headless main component and checks how each change reaches the audio
 * strips, the selection, the track colours and the status text. The tests write straight into the
 * project that the hub holds, so the engine learns of a song edit when projectChanged() is called.
 * That call either updates the running strips at once or starts a rebuild, which is still under
 * way when it returns. Tests that read the engine after a rebuild therefore run settle() first.
 * Strips and plug-in instances may be replaced by a rebuild, so they are fetched again afterwards.
 */
#include "app/foundation/Theme.h"
#include "audio/PluginTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;
using UiTestSupport::openSong;
using UiTestSupport::settle;

namespace
{
    // Gives tracks 0, 1 and 2 one, two and no clips. The selection test counts on exactly these
    // numbers, so a change here shifts its expected indexes.
    MusicProject threeTracks()
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Keys", "chords", 0, 1920, 4));
        song.tracks.push_back (SongBuilders::trackWithClip ("Bass", "bass", 0, 1920, 2));
        song.tracks.push_back (SongBuilders::trackWithClip ("Pad", "pad", 1920, 1920, 0));
        // The copy takes over everything from the first clip; only its start, set next, tells the
        // two apart.
        song.tracks[1].clips.push_back (song.tracks[1].clips[0]);
        song.tracks[1].clips[1].startTick = 1920;
        song.tracks[2].clips.clear();
        return song;
    }
}

TEST (MainComponentChanges, EachEditEitherSyncsTheStripsOrRebuildsThemOnce)
{
    // A row fills either change or command. The loop looks at command first, because calling an
    // empty std::function throws and the command rows leave change empty.
    struct Edit
    {
        const char* what;
        std::function<void (MusicProject&)> change;
        bool rebuilds;
        std::function<bool (TrackProcessor&)> synced;   // for a sync: the strip of track 0 shows it
        std::function<void (MainComponent&)> command {};   // a hub command in place of a song edit
    };

    // The rows run in order on one hub and build on each other. "add" takes the song from three
    // tracks to four, which is why "remove" can name index 3, and hosting is switched on again
    // only after the row that switched it off. Moving a row can change what the later ones do.
    const Edit edits[] = {
        { "volume", [] (MusicProject& p) { p.tracks[0].volume = 0.5f; }, false,
          [] (TrackProcessor& s) { return std::abs (s.getEffects().getVolume() - 0.5f) < 1.0e-6f; } },
        { "mute", [] (MusicProject& p) { p.tracks[0].muted = true; }, false, [] (TrackProcessor& s) { return s.isMuted(); } },
        { "notes", [] (MusicProject& p) { p.tracks[0].clips[0].notes.push_back ({ "extra", 72, 960, 240, 100 }); }, false, {} },
        { "effect settings", [] (MusicProject& p) { p.tracks[0].eq.eqEnabled = true; p.tracks[0].eq.lowGainDb = 6.0f; }, false, {} },
        { "preset", [] (MusicProject& p) { p.tracks[0].instrument.preset = "Strings"; }, true, {} },
        { "plug-in id", [] (MusicProject& p) { p.tracks[1].instrument.pluginId = "Another"; }, true, {} },
        { "kind", [] (MusicProject& p) { p.tracks[2].instrument.kind = "vst3"; }, true, {} },
        { "add", [] (MusicProject& p) { p.tracks.push_back (SongBuilders::trackWithClip ("New", "melody", 0, 960, 1)); }, true, {} },
        { "remove", [] (MusicProject& p) { p.removeTrackAt (3); }, true, {} },
        { "reorder", [] (MusicProject& p) { std::swap (p.tracks[1], p.tracks[2]); }, true, {} },
        { "plug-in hosting off", {}, true, {}, [] (MainComponent& m) { m.setPluginHostingEnabled (false); } },
        { "plug-in hosting on", {}, true, {}, [] (MainComponent& m) { m.setPluginHostingEnabled (true); } },
    };

    HeadlessMain hub;
    openSong (hub.main(), threeTracks());

    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        // Fetched anew for each row, since a rebuild in the round before may have replaced the
        // strip.
        auto* stripBefore = hub->getAudioEngine().getTrackProcessor (0);
        ASSERT_NE (stripBefore, nullptr);

        // Capturing starts before the edit so that messages from both the change and the settling
        // are seen.
        TestSupport::ScopedLogCapture log;
        if (edit.command)
        {
            edit.command (hub.main());
        }
        else
        {
            hub->getProject().pushUndoSnapshot (edit.what);
            edit.change (hub->getProject());
            hub->projectChanged();
        }
        // These two checks must come before settle(): a rebuild runs later, and only until then do
        // the flag and the overlay on the main component show that one was started.
        EXPECT_EQ (hub->isRebuildInProgress(), edit.rebuilds);
        EXPECT_EQ (hub->getLoadingOverlay().getParentComponent() == &hub.main(), edit.rebuilds);
        if (! edit.rebuilds)
        {
            EXPECT_EQ (hub->getAudioEngine().getTrackProcessor (0), stripBefore) << "the same strip plays on";
            if (edit.synced)
            {
                EXPECT_TRUE (edit.synced (*stripBefore));
            }
        }

        settle (hub.main());
        // The engine must follow the song's track count, for example four strips after "add" and
        // three again after "remove".
        EXPECT_EQ (hub->getAudioEngine().getTrackProcessorCount(), (int) hub->getProject().tracks.size());
        EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), nullptr);

        EXPECT_FALSE (log.contains ("already in progress")) << "one rebuild, never a second one queued behind it";

        hub->projectChanged();
        EXPECT_FALSE (hub->isRebuildInProgress()) << "the rebuilt routing is remembered: once is enough";
    }
}

// Three snapshots pile up: no slot, an active slot, a bypassed slot. The first undo therefore
// brings back the bypassed slot and the second the active one, and the chain has to match after
// each step.
TEST (MainComponentChanges, AnEffectSlotAddedBypassedRemovedAndUndoneIsPlayedAsTheSongSays)
{
    HeadlessMain hub;
    openSong (hub.main(), threeTracks());
    const auto gain = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
    auto& song = hub->getProject();
    // Looks the chain up on each call instead of keeping a reference, which a rebuild of the strip
    // could leave dangling.
    const auto chain = [&hub]() -> PluginChain& { return hub->getAudioEngine().getTrackProcessor (0)->getPluginChain(); };

    // The snapshot has to be taken before the change, or undo would return to the edited song.
    // Settling at the end lets the checks read a finished chain.
    const auto edit = [&] (const char* what, const std::function<void()>& change)
    {
        song.pushUndoSnapshot (what);
        change();
        hub->projectChanged();
        settle (hub.main());
    };

    edit ("add effect", [&]
    {
        TrackFxSlot slot;
        slot.pluginId = gain.createIdentifierString();
        slot.pluginName = gain.name;
        song.tracks[0].fxChain.push_back (slot);
    });
    ASSERT_EQ (chain().getNumSlots(), 1);
    ASSERT_NE (chain().getSlot (0), nullptr) << "Fixture Gain loaded";
    const auto instance = chain().getSlot (0);

    edit ("bypass effect", [&] { song.tracks[0].fxChain[0].bypass = true; });
    EXPECT_TRUE (chain().isBypassed (0));
    EXPECT_EQ (chain().getSlot (0), instance) << "bypass is synced, not rebuilt";

    edit ("remove effect", [&] { song.tracks[0].fxChain.clear(); });
    EXPECT_EQ (chain().getNumSlots(), 0);

    ASSERT_TRUE (song.undo());   // the bypassed slot comes back
    // Undo changes only the song, so the engine has to be told just as after an edit.
    hub->projectChanged();
    settle (hub.main());
    ASSERT_EQ (chain().getNumSlots(), 1);
    EXPECT_NE (chain().getSlot (0), nullptr);
    EXPECT_TRUE (chain().isBypassed (0));

    ASSERT_TRUE (song.undo());   // before the bypass
    hub->projectChanged();
    settle (hub.main());
    EXPECT_FALSE (chain().isBypassed (0));
}

// The old instrument, at 0.9, is still running when the loaded song, whose file says 0.2, gets its
// first edit. If handling that edit captured the state of the running plug-in into the song, the
// rebuild would restore 0.9 and the file's level would be lost.
TEST (MainComponentChanges, ALoadedSongEditedBeforeItsRebuildKeepsThePluginStateOfItsFile)
{
    HeadlessMain hub;
    auto& host = hub->getPluginHost();
    const auto synth = PluginTestSupport::describe (host, PluginTestSupport::synthBundle());

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
    song.tracks[0].instrument.pluginId = synth.createIdentifierString();
    openSong (hub.main(), song);
    auto running = hub->getAudioEngine().getTrackProcessor (0)->getInstrument().getPlugin();
    ASSERT_NE (running, nullptr) << "Fixture Sine Synth plays the track";

    // The file holds the same track with the level at 0.2; the running instrument is at 0.9.
    PluginTestSupport::setParameter (running->getInstance(), "Level", 0.2f);
    // Brings the plug-in's state into the project, so that the JSON written below carries the
    // level 0.2.
    hub->capturePluginProgramStateFromProcessors();
    const auto file = hub.root.getChildFile ("songs/lead.tesk");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, hub->getProject().toJson()));
    PluginTestSupport::setParameter (running->getInstance(), "Level", 0.9f);

    // The running level counts as part of the open song, saved: nothing to ask about.
    hub->capturePluginProgramStateFromProcessors();
    hub->getBackupManager().resetBaseline (hub->getProject());
    ASSERT_TRUE (hub->openProjectFile (file));
    hub->getProject().pushUndoSnapshot ("tempo");   // an edit before the load's rebuild ran
    hub->getProject().tempoBpm = 99.0f;
    hub->projectChanged();
    settle (hub.main());

    auto loaded = hub->getAudioEngine().getTrackProcessor (0)->getInstrument().getPlugin();
    ASSERT_NE (loaded, nullptr);
    EXPECT_NEAR (PluginTestSupport::getParameter (loaded->getInstance(), "Level"), 0.2f, 1.0e-3f);
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 99.0f);
    EXPECT_TRUE (hub->hasUnsavedChanges()) << "the edit made before the rebuild still asks to be saved";
}

// Tracks 0 and 1 take the palette colour of their own index on opening, while 0xff123456 is kept.
// The expected values come from Theme, so the palette can change without touching this test.
TEST (MainComponentChanges, DefaultAndGeneratedColoursTakeThePaletteWhileChosenOnesStay)
{
    HeadlessMain hub;
    auto song = threeTracks();
    song.tracks[0].colour = 0xff4a90d9;   // a new track's
    song.tracks[1].colour = 0xff36a39c;   // an old automatic colouring
    song.tracks[2].colour = 0xff123456;   // the user's
    openSong (hub.main(), song);

    EXPECT_EQ (hub->getProject().tracks[0].colour, Theme::trackColour (0).getARGB());
    EXPECT_EQ (hub->getProject().tracks[1].colour, Theme::trackColour (1).getARGB());
    EXPECT_EQ (hub->getProject().tracks[2].colour, 0xff123456u);
}

TEST (MainComponentChanges, SelectionIsClampedIntoTheSongAndTheActiveTab)
{
    HeadlessMain hub;
    openSong (hub.main(), threeTracks());

    // The marker has to lie outside the clip values under test, as -1 and -3 are themselves
    // meaningful requests.
    constexpr int kKeep = std::numeric_limits<int>::min();   // no clip chosen after the track
    struct Case { int track; int clip; int expectedTrack; int expectedClip; };
    const Case cases[] = {
        { 99, kKeep, 2, -1 },   // the last track, which has no clip
        { -5, kKeep, -1, -1 },
        { 1, kKeep, 1, 0 },     // a track with clips selects its first
        { 1, 7, 1, 1 },         // clip 7 of two
        { 1, -3, 1, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + "/" + juce::String (c.clip));
        hub->setSelectedTrackIndex (c.track);
        if (c.clip != kKeep)
            hub->setSelectedClipIndex (c.clip);
        EXPECT_EQ (hub->getSelectedTrackIndex(), c.expectedTrack);
        EXPECT_EQ (hub->getSelectedClipIndex(), c.expectedClip);
    }

    // A track outside the active tab is replaced by the tab's first track on the next change.
    auto& song = hub->getProject();
    // Tab "a" lists only track index 1, so track 2, selected next, lies outside the active tab.
    song.tabs = { { "a", "A", { 1 } }, { "b", "B", { 0, 2 } } };
    song.activeTabIndex = 0;
    hub->setSelectedTrackIndex (2);
    hub->projectChanged();
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1);
    // Falling back to the tab's track leaves no clip selected, although track 1 has two; choosing
    // that track directly selects clip 0, as the table above shows.
    EXPECT_EQ (hub->getSelectedClipIndex(), -1);
}

// A live change goes to the song and the strip within the one call, so neither projectChanged()
// nor settle() is needed before reading. The request of 3.5 is held to 2.0 in both places, and
// canUndo() answers as it did before.
TEST (MainComponentChanges, LiveVolumeReachesSongAndStripWithoutUndoOrFanOut)
{
    HeadlessMain hub;
    openSong (hub.main(), threeTracks());
    const auto undoable = hub->getProject().canUndo();

    hub->applyLiveTrackVolume (1, 3.5f);
    EXPECT_FLOAT_EQ (hub->getProject().tracks[1].volume, 2.0f);
    EXPECT_FLOAT_EQ (hub->getAudioEngine().getTrackProcessor (1)->getEffects().getVolume(), 2.0f);
    EXPECT_EQ (hub->getProject().canUndo(), undoable);

    hub->applyLiveTrackVolume (7, 0.1f);   // no such track: nothing happens
    hub->applyLiveTrackVolume (-1, 0.1f);
    EXPECT_FLOAT_EQ (hub->getProject().tracks[1].volume, 2.0f);
}

TEST (MainComponentChanges, StatusTextsOfTheMidiMonitorAndOfComposedSongs)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    openSong (hub.main(), threeTracks());
    auto& song = hub->getProject();

    hub->setSelectedTrackIndex (-1);
    EXPECT_EQ (hub->getMidiMonitorStatusText(), "MIDI: Select track");
    hub->setSelectedTrackIndex (0);
    EXPECT_EQ (hub->getMidiMonitorStatusText(), "MIDI: Ready");
    EXPECT_EQ (hub->getMidiMonitorStatusColour(), Theme::textDim);
    // Written without projectChanged(), since the status text is worked out from the song when
    // asked for. The solo stays set while track 0 is muted below, which shows that the mute
    // message wins over the solo one.
    song.tracks[1].solo = true;
    EXPECT_EQ (hub->getMidiMonitorStatusText(), "MIDI: Solo other track");
    song.tracks[0].muted = true;
    EXPECT_EQ (hub->getMidiMonitorStatusText(), "MIDI: Track muted");
    EXPECT_EQ (hub->getMidiMonitorStatusColour(), Theme::amber500);

    // The status names the model, or the engine where the model's name is not usable, as in the
    // second row with its bytes beyond ASCII.
    struct Case { const char* model; const char* engine; const char* expected; };
    const Case cases[] = {
        { "gpt-5", "codex", "Composed with gpt-5" },
        { "bad \xe9\x9a\xb4 name", "codex", "Composed with codex" },
        { "", "", "Composed with AI agent" },
    };
    for (const auto& c : cases)
    {
        // The metadata takes the engine first, the reverse of the order in Case.
        song.agentMetadata = { c.engine, juce::String::fromUTF8 (c.model), "a prompt", "" };
        hub->refreshAgentComposeStatus();
        EXPECT_EQ (hub->getStatusMessage(), c.expected);
    }

    song.agentMetadata = {};
    // Without metadata the refresh takes back the message it wrote itself, but it must not wipe
    // one set by somebody else, as the next step shows.
    hub->refreshAgentComposeStatus();
    EXPECT_EQ (hub->getStatusMessage(), "");
    hub->setStatusMessage ("Autosaved: song.tesk");
    hub->refreshAgentComposeStatus();
    EXPECT_EQ (hub->getStatusMessage(), "Autosaved: song.tesk") << "other messages stay";
}
