/*
 * Pins down the layout rules of a song: the exact default song, the repair and remapping of tabs,
 * the placing of clips, and the end ticks and audio lengths. The tests build a project or a bare
 * track, call one model method at a time and compare the resulting fields. Several go on from the
 * state the previous call left, so the order of the steps within a test matters.
 */
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "model/MusicProject.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
    using NoteValues = std::tuple<int, int, int, int>;   // pitch, start, duration, velocity

    // Leaves out the id, so that notes compare by their musical values alone.
    NoteValues valuesOf (const MusicNote& note)
    {
        return { note.pitch, note.startTick, note.durationTick, note.velocity };
    }

    MusicClip clipAt (int start, int length)
    {
        MusicClip clip;
        clip.startTick = start;
        clip.lengthTick = length;
        return clip;
    }

    // A new project already holds the default song, so its tracks go, and with them the tabs that
    // list them by index.
    MusicProject withoutTracks()
    {
        MusicProject project;
        project.tracks.clear();
        project.tabs.clear();
        return project;
    }
}

TEST (DefaultSong, HasThreeTracksWithTheExactNotes)
{
    const MusicProject project;
    ASSERT_EQ (project.tracks.size(), 3u);

    int clips = 0, notes = 0;
    for (const auto& track : project.tracks)
        for (const auto& clip : track.clips)
        {
            ++clips;
            notes += (int) clip.notes.size();
        }
    // The last clip of the third track starts at 15360, and 3840 ticks more give the song end of
    // 19200.
    EXPECT_EQ (clips, 15);
    EXPECT_EQ (notes, 480);
    EXPECT_EQ (project.getSongEndTick(), 19200);
    ASSERT_EQ (project.tabs.size(), 1u);
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ (project.tabs[0].name, L10n::tabName (1));

    const auto& first = project.tracks[0].clips[0].notes;
    EXPECT_EQ (valuesOf (first[0]), NoteValues (63, 0, 160, 76));
    EXPECT_EQ (valuesOf (first[1]), NoteValues (68, 140, 80, 83));
    EXPECT_EQ (valuesOf (first[2]), NoteValues (73, 280, 80, 90));
    EXPECT_EQ (valuesOf (first[3]), NoteValues (64, 360, 80, 97));
    EXPECT_EQ (valuesOf (first.back()), NoteValues (64, 3740, 80, 77));
    EXPECT_EQ (valuesOf (project.tracks[2].clips[4].notes[0]), NoteValues (46, 20, 160, 78));
    EXPECT_EQ (project.tracks[2].clips[4].startTick, 15360);
    EXPECT_EQ (valuesOf (project.tracks[1].clips[0].notes[0]), NoteValues (59, 20, 160, 87));

    struct Expected { const char* name; const char* role; const char* preset; int channel; juce::uint32 colour; float volume; };
    const Expected expected[] = {
        { "Track 1", "melody", "BBC Symphony Orchestra", 1, 0xffd88a62, 0.74f },
        { "Melody", "chords", "Electric Piano", 1, 0xff9b6ac9, 0.58f },
        { "Drums", "drums", "GM Drums", 10, 0xff6d98c8, 0.82f },
    };
    juce::StringArray ids;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& track = project.tracks[i];
        EXPECT_EQ (track.name, expected[i].name);
        EXPECT_EQ (track.role, expected[i].role);
        EXPECT_EQ (track.instrument.preset, expected[i].preset);
        EXPECT_EQ (track.instrument.midiChannel, expected[i].channel);
        EXPECT_EQ (track.colour, expected[i].colour);
        EXPECT_EQ (track.volume, expected[i].volume);
        ids.add (track.id);
        for (const auto& clip : track.clips)
        {
            ids.add (clip.id);
            for (const auto& note : clip.notes)
                ids.add (note.id);
        }
    }
    // Track, clip and note ids share one list, so the count of 498 holds only if no id is used
    // twice anywhere in the song.
    ids.removeDuplicates (false);
    EXPECT_EQ (ids.size(), 3 + 15 + 480);
    for (const auto& id : ids)
        EXPECT_TRUE (id.length() == 32 && id.containsOnly ("0123456789abcdef")) << id;
}

// A reset puts the loop range and the tempo back to their defaults but leaves the loop switch and
// the snap grid as the user had them.
TEST (DefaultSong, ResetKeepsTheLoopSwitchAndSnapGrid)
{
    MusicProject project;
    project.snapGridTicks = 120;
    project.loopEnabled = true;
    project.loopStartTick = 100;
    project.loopEndTick = 900;
    project.tempoBpm = 90.0f;
    project.createDefaultProject();
    EXPECT_EQ (project.snapGridTicks, 120);
    EXPECT_TRUE (project.loopEnabled);
    EXPECT_EQ (project.loopStartTick, 0);
    EXPECT_EQ (project.loopEndTick, 0);
    EXPECT_EQ (project.tempoBpm, 120.0f);
}

TEST (ProjectTabs, EnsureTabsExistRepairsNamesIndicesAndTheActiveTab)
{
    {
        // The default tab names expected below are the English ones, so the language is set and
        // its cache refreshed before any tab is named.
        SettingsFile settings (0);
        settings.setValue ("ui.language", "English");
    }
    L10n::refreshLanguageCache();

    MusicProject project;
    project.tabs = { { "", "Tracks", { 2, 2, 7, -1, 0 } }, { "b", "Song 3", {} }, { "c", "Song 3", {} },
                     { "d", juce::String::fromUTF8 ("タブ 4"), {} } };
    project.activeTabIndex = 5;
    project.ensureTabsExist();

    // Of { 2, 2, 7, -1, 0 } the repeated 2 and the indices outside the three tracks go, leaving 2,
    // 0. Track 1, which no tab lists, is then added to the first tab.
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 2, 0, 1 }));
    EXPECT_EQ (project.tabs[0].name, "Tab 1");
    EXPECT_EQ (project.tabs[0].id.length(), 32);
    EXPECT_EQ (project.tabs[1].name, "Song 3");   // only the name of its own position is a default
    EXPECT_EQ (project.tabs[2].name, "Tab 3");
    EXPECT_EQ (project.tabs[3].name, juce::String::fromUTF8 ("タブ 4"));
    // An active index past the end becomes the last of the four tabs, and a negative one the
    // first.
    EXPECT_EQ (project.activeTabIndex, 3);

    project.activeTabIndex = -3;
    project.ensureTabsExist();
    EXPECT_EQ (project.activeTabIndex, 0);

    auto empty = withoutTracks();
    empty.ensureTabsExist();
    ASSERT_EQ (empty.tabs.size(), 1u);
    EXPECT_TRUE (empty.tabs[0].trackIndices.empty());
}

TEST (ProjectTabs, ActiveIndicesAndRemovingATrackRemapTheTabs)
{
    MusicProject project;
    project.tabs = { { "a", "A", { 0, 1, 2 } }, { "b", "B", { 1 } }, { "c", "C", { 2, 9, 2, 0 } } };

    project.activeTabIndex = 2;
    // Reading skips repeated and missing tracks, so { 2, 9, 2, 0 } gives 2, 0. An active index of
    // 40 is read as the last tab.
    EXPECT_EQ (project.getActiveTabTrackIndices(), (std::vector<int> { 2, 0 }));
    project.activeTabIndex = 40;
    EXPECT_EQ (project.getActiveTabTrackIndices(), (std::vector<int> { 2, 0 }));

    EXPECT_FALSE (project.removeTrackAt (3));
    EXPECT_FALSE (project.removeTrackAt (-1));
    EXPECT_EQ (project.tracks.size(), 3u);

    const auto drumsId = project.tracks[2].id;
    EXPECT_TRUE (project.removeTrackAt (1));
    EXPECT_EQ (project.tracks[1].id, drumsId);
    // Removing track 1 drops its index from each tab and moves the higher ones down, so 2 becomes
    // 1. The tab that held only that track stays, empty, and the active index of 40 is brought
    // back to 2.
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 0, 1 }));
    EXPECT_TRUE (project.tabs[1].trackIndices.empty());
    EXPECT_EQ (project.tabs[2].trackIndices, (std::vector<int> { 1, 0 }));
    EXPECT_EQ (project.activeTabIndex, 2);

    project.activeTabIndex = 1;
    EXPECT_TRUE (project.getActiveTabTrackIndices().empty());

    // With no tabs at all, the tracks of the whole song count as active.
    project.tabs.clear();
    EXPECT_EQ (project.getActiveTabTrackIndices(), (std::vector<int> { 0, 1 }));
}

TEST (ClipPlacement, OverlapAndNextFreePositionFollowTheClipExtents)
{
    const MusicProject project;
    const auto& defaultTrack = project.tracks[0];
    // The last argument is the index of a clip to leave out, -1 for none. The second clip fills
    // this range, so it collides with itself unless it is left out, as when a clip is moved.
    EXPECT_TRUE (defaultTrack.wouldClipOverlap (3840, 3840, -1));
    EXPECT_FALSE (defaultTrack.wouldClipOverlap (3840, 3840, 1));
    EXPECT_FALSE (defaultTrack.wouldClipOverlap (19200, 100, -1));
    EXPECT_EQ (defaultTrack.findNextFreePosition (100, 480), 19200);

    MusicTrack track;
    EXPECT_EQ (track.findNextFreePosition (100, 480), 100);
    // A negative start is raised to 0 before the search.
    EXPECT_EQ (track.findNextFreePosition (-50, 480), 0);

    track.clips.push_back (clipAt (0, 1920));
    MusicNote late;
    late.startTick = 2000;
    late.durationTick = 400;
    track.clips[0].notes.push_back (late);
    EXPECT_TRUE (track.wouldClipOverlap (2000, 100, -1));   // the note runs past the nominal end
    EXPECT_FALSE (track.wouldClipOverlap (2400, 100, -1));  // touching is not overlapping

    // A gap too small for the clip is skipped; a big enough one is taken.
    track.clips.push_back (clipAt (2600, 1000));
    track.clips.push_back (clipAt (5000, 1000));
    // The first clip reaches to 2400 through its late note, so the gap before 2600 is 200 ticks
    // wide. A clip of 300 goes on to 3600, where 1400 ticks are free; one of 100 fits at 2400.
    EXPECT_EQ (track.findNextFreePosition (0, 300), 3600);
    EXPECT_EQ (track.findNextFreePosition (0, 100), 2400);

    // Extents near the int limit saturate instead of wrapping into negative ticks.
    MusicTrack far;
    far.clips.push_back (clipAt (536870911, 536870911));
    far.clips[0].notes.push_back ({ {}, 60, 2000000000, 2000000000, 100 });
    EXPECT_EQ (far.clips[0].endTick(), std::numeric_limits<int>::max());
    EXPECT_TRUE (far.wouldClipOverlap (536870911, 1, -1));
    // The position found is held to 536870911 and does not follow the clip's end up to the int
    // maximum.
    EXPECT_EQ (far.findNextFreePosition (536870000, 5000), 536870911);
}

TEST (SongExtent, EndTickAndAudioRetimingFollowTheirRules)
{
    MusicClip clip = clipAt (1000, 0);
    // A length of 0 counts as one tick, for clips and for notes. Note starts are relative to the
    // clip, so the note below ends at 1000 + 2000 + 1 = 3001.
    EXPECT_EQ (clip.endTick(), 1001);
    clip.notes.push_back ({ {}, 60, 2000, 0, 100 });
    EXPECT_EQ (clip.endTick(), 3001);
    EXPECT_EQ (clipAt (2147483000, 5000).endTick(), std::numeric_limits<int>::max());

    auto project = withoutTracks();
    // A song without any clips still has an end, at 1920 ticks.
    EXPECT_EQ (project.getSongEndTick(), 1920);
    project.tracks.emplace_back();
    project.tracks[0].audioClips.push_back ({ "a", "", "", 10000, 0, 44100.0, 1, 441000 });
    EXPECT_EQ (project.getSongEndTick(), 10001);

    struct Case { float tempo; double rate; int samples; int expectedLength; };
    // 441000 samples at 44100 Hz last 10 seconds, which is 20 beats at tempo 120 and, at 480 ticks
    // a beat, 9600 ticks. The last case would come to about 644 million ticks and is held to
    // 536870911.
    const Case cases[] = {
        { 120.0f, 44100.0, 441000, 9600 },
        { 400.0f, 44100.0, 441000, 24000 },   // tempo taken as 300
        { 120.0f, 1000.0, 441000, 77 },       // unknown rate: length kept
        { 120.0f, 44100.0, 0, 77 },           // unknown length: length kept
        { 300.0f, 8000.0, std::numeric_limits<int>::max(), 536870911 },
    };
    for (const auto& c : cases)
    {
        project.tempoBpm = c.tempo;
        auto& audio = project.tracks[0].audioClips[0];
        // Set again for each case, so that a length left alone shows as 77 and not as the result
        // of the case before.
        audio.lengthTick = 77;
        audio.sourceSampleRate = c.rate;
        audio.sourceLengthSamples = c.samples;
        project.syncAudioClipLengthsToTempo();
        EXPECT_EQ (audio.lengthTick, c.expectedLength) << c.tempo << " " << c.rate << " " << c.samples;
        EXPECT_EQ (audio.startTick, 10000);
    }
}
