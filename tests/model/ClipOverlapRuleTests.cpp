#include "model/ClipOverlapRule.h"
#include "model/ProjectUndoManager.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    MusicTrack ruleTrack (std::vector<MusicClip> clips)
    {
        MusicTrack track;
        track.id = "t";
        track.name = "Drums";
        track.clips = std::move (clips);
        return track;
    }
}

// Two clips of a track never run into each other through an edit, their notes included; clips that
// touch are apart, and clips that overlapped before the edit (notes played past a clip's end) may
// go on doing so, while a clip the edit moves, grows or adds may not come to overlap another.
TEST (ClipOverlapRule, AnEditMayNotRunTwoClipsOfATrackTogether)
{
    const auto beat = [] { return SongBuilders::clipWithOneNote ("beat", 0, 1920, 1680, 240); };
    const auto fill = [] { return SongBuilders::clipWithOneNote ("fill", 1920, 960); };
    struct Case
    {
        const char* name;
        std::vector<MusicClip> before, after;
        bool refused;
    };
    const auto moved = [] (MusicClip clip, int start) { clip.startTick = start; return clip; };
    const auto noteEnding = [] (MusicClip clip, int end) { clip.notes[0].durationTick = end - clip.notes[0].startTick; return clip; };
    const auto longer = [] (MusicClip clip, int length) { clip.lengthTick = length; return clip; };
    const Case cases[] = {
        { "touching clips, nothing changed", { beat(), fill() }, { beat(), fill() }, false },
        { "a note of the first clip grows up to the next clip", { beat(), fill() }, { noteEnding (beat(), 1920), fill() }, false },
        { "a note of the first clip grows one tick into the next", { beat(), fill() }, { noteEnding (beat(), 1921), fill() }, true },
        { "the first clip grows into the next", { beat(), fill() }, { longer (beat(), 2000), fill() }, true },
        { "the next clip moves onto the first", { beat(), fill() }, { beat(), moved (fill(), 1900) }, true },
        { "the next clip moves away", { beat(), fill() }, { beat(), moved (fill(), 4000) }, false },
        { "a clip in the list's other order grows into its neighbour", { fill(), beat() }, { fill(), longer (beat(), 1921) }, true },
        { "a new clip on the first", { beat(), fill() }, { beat(), fill(), SongBuilders::clipWithOneNote ("new", 960, 480) }, true },
        { "a new clip in a gap", { beat(), fill() }, { beat(), fill(), SongBuilders::clipWithOneNote ("new", 2880, 480) }, false },
        { "a note that rang into the next clip before rings on, the note moved within its clip",
          { noteEnding (beat(), 2100), fill() }, { [&] { auto c = noteEnding (beat(), 2100); c.notes[0].pitch = 62; return c; }(), fill() }, false },
        { "a note that rang into the next clip now rings into the one after it",
          { noteEnding (beat(), 2100), fill(), SongBuilders::clipWithOneNote ("third", 2880, 960) },
          { noteEnding (beat(), 3000), fill(), SongBuilders::clipWithOneNote ("third", 2880, 960) }, true },
        { "the clip deleted that the note rang into", { noteEnding (beat(), 2100), fill() }, { noteEnding (beat(), 2100) }, false },
        { "two clips moved together keep their distance", { beat(), fill() }, { moved (beat(), 960), moved (fill(), 2880) }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ClipOverlapRule::runsClipsTogether (ruleTrack (c.before), ruleTrack (c.after)), c.refused);
    }
}

// The undo step of an edit names the tracks the edit changed, and taking it back gives back the
// song as it was, keeps the steps to redo and leaves no step of its own.
TEST (ClipOverlapRule, TheUndoStepNamesTheChangedTracksAndTakesTheEditBack)
{
    MusicProject song;
    song.tracks.clear();
    for (const auto* id : { "a", "b", "c" })
    {
        auto track = ruleTrack ({ SongBuilders::clipWithOneNote (juce::String (id) + "1", 0, 1920), SongBuilders::clipWithOneNote (juce::String (id) + "2", 1920, 1920) });
        track.id = id;
        song.tracks.push_back (track);
    }
    song.ensureTabsExist();
    auto& history = *song.getUndoManager();
    EXPECT_FALSE (history.tracksChangedByCurrentStep().has_value()) << "no step of an edit is open";

    song.pushUndoSnapshot ("tempo");
    song.tempoBpm = 99.0f;
    ASSERT_TRUE (song.undo());
    const auto before = song.toJson();

    song.pushUndoSnapshot ("edit");
    ASSERT_TRUE (history.tracksChangedByCurrentStep().has_value());
    EXPECT_TRUE (history.tracksChangedByCurrentStep()->empty());
    song.tracks[1].clips[0].lengthTick = 2400;
    MusicTrack added = song.tracks[0];
    added.id = "d";
    song.tracks.push_back (added);
    const auto changed = *history.tracksChangedByCurrentStep();
    ASSERT_EQ (changed.size(), 2u);
    EXPECT_EQ (changed[0].index, 1u);
    ASSERT_NE (changed[0].before, nullptr);
    EXPECT_EQ (changed[0].before->clips[0].lengthTick, 1920);
    EXPECT_EQ (changed[1].index, 3u);
    EXPECT_EQ (changed[1].before, nullptr) << "a track the edit added";
    EXPECT_TRUE (ClipOverlapRule::runsClipsTogether (song, changed));

    EXPECT_TRUE (history.takeBackCurrentStep());
    EXPECT_EQ (song.toJson(), before);
    EXPECT_FALSE (song.canUndo());
    EXPECT_TRUE (song.canRedo()) << "the step to redo stays";
    EXPECT_FALSE (history.takeBackCurrentStep()) << "only the step of the edit now ending is taken back";
    EXPECT_TRUE (song.redo());
    EXPECT_EQ (song.tempoBpm, 99.0f);
}
