/*
 * Checks how the main component quantises and shifts clip notes, both by direct calls and through
 * the quantise dialog. The helpers build a song, hand it to a headless hub, and turn the resulting
 * notes into text, so that a mismatch prints readable tuples. Direct edits are also checked for
 * their undo entry, the clip's bounds and a JSON round trip. The dialog test plants its answers on
 * a timer before it makes the blocking call. The last test looks at which tracks still count as
 * possibly written once an edit has settled and the window has been painted.
 */
#include "app/WindowTestSupport.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TickMath.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <utility>

using UiTestSupport::HeadlessMain;

namespace
{
    constexpr int kTop = TickMath::kMaxTick;

    // Starts count from the clip's own start, not the song's: a note at 25 in a clip at 1000
    // sounds at song tick 1025.
    struct PlacedNote
    {
        int start;
        int duration;
        int pitch = 60;
        const char* id = "";
    };

    /** One track in one tab, holding one clip at `clipStart` of `clipLength` with the notes. */
    MusicProject songWithClip (int clipStart, int clipLength, std::vector<PlacedNote> notes)
    {
        auto song = SongBuilders::emptySong();
        MusicTrack track;
        track.id = "track";
        track.name = "Keys";
        MusicClip clip;
        clip.id = "clip";
        clip.startTick = clipStart;
        clip.lengthTick = clipLength;
        // A note without an id gets a fresh Uuid, so only cases that give ids can check the order
        // of notes with equal start and pitch.
        for (const auto& n : notes)
            clip.notes.push_back ({ juce::String (n.id).isEmpty() ? juce::Uuid().toString() : juce::String (n.id),
                                    n.pitch, n.start, n.duration, 100 });
        track.clips.push_back (clip);
        song.tracks.push_back (track);
        return song;
    }

    // The id is left blank because generated ids differ from run to run; what remains can be
    // compared with a literal list.
    std::vector<PlacedNote> placedNotes (const MusicClip& clip)
    {
        std::vector<PlacedNote> placed;
        for (const auto& note : clip.notes)
            placed.push_back ({ note.startTick, note.durationTick, note.pitch, "" });
        return placed;
    }

    // One note at 59 for 30 ticks at pitch 60 becomes "(59,30,p60) ". Comparing these strings
    // checks the order as well as the values.
    std::string describe (const std::vector<PlacedNote>& notes)
    {
        std::string text;
        for (const auto& n : notes)
            text += "(" + std::to_string (n.start) + "," + std::to_string (n.duration) + ",p" + std::to_string (n.pitch) + ") ";
        return text;
    }

    // The song is replaced directly, so projectChanged() has to follow before settle() can bring
    // the hub up to date. A failed ASSERT here ends only this helper, not the test that called it.
    void openNoteEditSong (HeadlessMain& hub, MusicProject song)
    {
        hub->getProject() = std::move (song);
        hub->projectChanged();
        ASSERT_TRUE (hub.settle());
    }
}

TEST (MainComponentNoteEdits, QuantiseAndShiftFollowTheGridStrengthRangeAndTheSongsLimits)
{
    using Edit = std::function<bool (MainComponent&)>;
    // The arguments are captured by value because the edit runs much later, from the case table.
    // The defaults 0/0 leave the meter alone and -1/-1 set no range. A `from` of 480 with a `to`
    // of 0 means from 480 onwards: the note at 470 stays and the one at 530 goes to 480.
    const auto quantize = [] (int grid, int amount, bool lengths, int num = 0, int den = 0, int from = -1, int to = -1) -> Edit
    {
        return [=] (MainComponent& m) { return m.quantizeClipNotes (0, 0, grid, amount, lengths, num, den, from, to); };
    };
    // With both ends at -1 the clip itself moves and its notes keep their offsets: shift (-50)
    // takes a clip from 50 to 0. With a range the clip's start stays and the notes inside the
    // range move, so 0, 0 reaches all notes from tick 0 on.
    const auto shift = [] (int delta, int from = -1, int to = -1) -> Edit
    {
        return [=] (MainComponent& m) { return m.shiftClipNotes (0, 0, delta, from, to); };
    };

    struct Case
    {
        const char* name;
        int clipStart, clipLength;
        std::vector<PlacedNote> notes;
        Edit edit;
        bool changed;
        // The order matters, since notes are sorted again after an edit. At half strength, 100 is
        // pulled 10 of the 20 ticks towards 120 and 10 is pulled 5 of the 10 towards 0, so the
        // second note given comes first, as 5 then 110.
        std::vector<PlacedNote> expected;   // in clip order; empty when `changed` is false
        // The length differs from the input where a note outgrows the clip: quantising 450 ticks
        // to a grid of 960 gives 960, and the clip of 480 grows to 960 with it. Moving notes to
        // the left does not shrink the clip.
        int expectedClipStart, expectedClipLength;
        int expectedNumerator = 4;
        const char* undoName = "";
        const char* expectedIds = "";   // the notes' ids in order, where the case gives them
    };

    // Lines are counted in song ticks: with the clip at 1000, a note at 25 is at 1025, its nearest
    // line is 1080, and it is stored as 80. Near the top, the note at 950 is at kTop - 50 and goes
    // up 19 to the line at kTop - 31. The following line would lie past kTop, so its length is cut
    // to 31. A clip move that would leave the song is refused whole, whereas single notes are
    // stopped at the limit.
    const Case cases[] = {
        { "nearest line, a tie going up", 0, 1920, { { 59, 30 }, { 60, 30 } }, quantize (120, 100, false), true,
          { { 0, 30 }, { 120, 30 } }, 0, 1920, 4, "Quantize Clip" },
        { "half strength", 0, 1920, { { 100, 30 }, { 10, 30, 61 } }, quantize (120, 50, false), true,
          { { 5, 30, 61 }, { 110, 30 } }, 0, 1920, 4, "Quantize Clip" },
        { "a short note on a line gets one grid step", 0, 1920, { { 240, 10 } }, quantize (120, 100, true), true,
          { { 240, 120 } }, 0, 1920, 4, "Quantize Clip" },
        { "positions are the song's, not the clip's", 1000, 1920, { { 25, 30 } }, quantize (120, 100, false), true,
          { { 80, 30 } }, 1000, 1920, 4, "Quantize Clip" },
        { "a meter alone is a change", 0, 1920, { { 120, 30 } }, quantize (120, 100, false, 3, 4), true,
          { { 120, 30 } }, 0, 1920, 3, "Quantize Clip" },
        { "on the grid already: nothing", 0, 1920, { { 120, 30 } }, quantize (120, 100, false, 4, 4), false, {}, 0, 1920 },
        { "a range without an end", 0, 1920, { { 470, 30 }, { 530, 30 } }, quantize (120, 100, false, 0, 0, 480, 0), true,
          { { 470, 30 }, { 480, 30 } }, 0, 1920, 4, "Quantize Clip" },
        { "equal starts sort by pitch then id", 0, 1920, { { 10, 30, 64, "b" }, { 0, 30, 60, "c" }, { 5, 30, 64, "a" } },
          quantize (120, 100, false), true, { { 0, 30, 60 }, { 0, 30, 64 }, { 0, 30, 64 } }, 0, 1920, 4, "Quantize Clip", "c a b" },
        { "the clip grows to hold a lengthened note", 0, 480, { { 0, 450 } }, quantize (960, 100, true), true,
          { { 0, 960 } }, 0, 960, 4, "Quantize Clip" },
        { "near the top the nearest line lies past the song: it stays", kTop - 911, 911, { { 911, 1 } },
          quantize (1000, 100, false), false, {}, kTop - 911, 911 },
        { "near the top lengths end within the song", kTop - 1000, 1000, { { 950, 50 } }, quantize (120, 100, true), true,
          { { 969, 31 } }, kTop - 1000, 1000, 4, "Quantize Clip" },

        { "a clip move below zero is refused", 50, 1920, { { 0, 30 } }, shift (-100), false, {}, 50, 1920 },
        { "a clip moves to zero", 50, 1920, { { 0, 30 } }, shift (-50), true, { { 0, 30 } }, 0, 1920, 4, "Move Notes" },
        { "a clip move past the song's end is refused", kTop - 100, 480, { { 0, 30 } }, shift (200), false, {}, kTop - 100, 480 },
        { "a clip moves to the song's last tick", kTop - 100, 480, { { 0, 30 } }, shift (100), true, { { 0, 30 } }, kTop, 480, 4, "Move Notes" },
        { "the largest move does not wrap", 1000, 480, { { 0, 30 } }, shift (TickMath::kIntMax), false, {}, 1000, 480 },
        { "a zero move is nothing", 0, 480, { { 0, 30 } }, shift (0), false, {}, 0, 480 },
        { "notes stop at the clip's start; the clip keeps its length", 0, 1920, { { 300, 30 }, { 1500, 30 } },
          shift (-1000, 0, 0), true, { { 0, 30 }, { 500, 30 } }, 0, 1920, 4, "Move Notes" },
        { "notes outside the range stay", 0, 1920, { { 100, 30 }, { 1000, 30 } }, shift (240, 500, 1200), true,
          { { 100, 30 }, { 1240, 30 } }, 0, 1920, 4, "Move Notes" },
        { "notes moved past the song's end stop at its last tick", 0, 480, { { 100, 30 } }, shift (TickMath::kIntMax, 0, 0), true,
          { { kTop, 30 } }, 0, kTop, 4, "Move Notes" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case gets its own hub, so canUndo() below can only come from this case's edit.
        HeadlessMain hub;
        openNoteEditSong (hub, songWithClip (c.clipStart, c.clipLength, c.notes));
        // This is a copy taken before the edit; a refused edit must leave exactly these notes.
        const auto before = placedNotes (hub->getProject().tracks[0].clips[0]);

        EXPECT_EQ (c.edit (hub.main()), c.changed);
        const auto& song = hub->getProject();
        const auto& clip = song.tracks[0].clips[0];
        EXPECT_EQ (describe (placedNotes (clip)), describe (c.changed ? c.expected : before));
        EXPECT_EQ (clip.startTick, c.expectedClipStart);
        EXPECT_EQ (clip.lengthTick, c.expectedClipLength);
        EXPECT_EQ (song.timeSigNumerator, c.expectedNumerator);
        // An edit that reports no change must leave no undo step behind either.
        EXPECT_EQ (song.canUndo(), c.changed);
        if (juce::String (c.expectedIds).isNotEmpty())
        {
            juce::StringArray ids;
            for (const auto& note : clip.notes)
                ids.add (note.id);
            EXPECT_EQ (ids.joinIntoString (" "), juce::String (c.expectedIds));
        }
        if (c.changed)
        {
            EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescription(), juce::String (c.undoName));
        }

        // What was written is what a save and a load give back.
        MusicProject reloaded;
        ASSERT_TRUE (reloaded.fromJson (song.toJson()));
        EXPECT_EQ (describe (placedNotes (reloaded.tracks[0].clips[0])), describe (placedNotes (clip)));
        EXPECT_EQ (reloaded.tracks[0].clips[0].startTick, clip.startTick);
        EXPECT_EQ (reloaded.tracks[0].clips[0].lengthTick, clip.lengthTick);
    }
}

TEST (MainComponentNoteEdits, TheTabDecidesWhichClipsChangeAndAClipWithoutNotesNeverMoves)
{
    HeadlessMain hub;
    auto song = songWithClip (0, 1920, { { 59, 30 } });
    // The copy is taken before the empty clip is added, so track 1 has a single clip while track 0
    // ends up with two.
    song.tracks.push_back (song.tracks[0]);
    song.tracks[1].id = "other";
    song.tracks[0].clips.push_back (song.tracks[0].clips[0]);
    song.tracks[0].clips[1].startTick = 1920;
    song.tracks[0].clips[1].notes.clear();
    song.tabs = { { "a", "A", { 0 } }, { "b", "B", { 1 } } };
    openNoteEditSong (hub, song);

    EXPECT_FALSE (hub->quantizeClipNotes (1, 0, 120, 100, false, 0, 0, -1, -1)) << "track 1 is not in the active tab";
    EXPECT_FALSE (hub->shiftClipNotes (0, 1, 480, -1, -1)) << "an empty clip is never moved";
    // Clip index 5 is past the two clips of track 0 and must give false rather than be read.
    EXPECT_FALSE (hub->shiftClipNotes (0, 5, 480, -1, -1));

    // Only track 0 is in the active tab: its note goes from 59 to 0, since 59 is less than half of
    // 120, and the same note on track 1 stays at 59.
    EXPECT_TRUE (hub->quantizeActiveTabNotes (120, 100, false, 0, 0, -1, -1));
    EXPECT_EQ (hub->getProject().tracks[0].clips[0].notes[0].startTick, 0);
    EXPECT_EQ (hub->getProject().tracks[1].clips[0].notes[0].startTick, 59) << "the other tab's clip stays";

    // The range 0, 0 moves the notes instead of the clips, so the note goes from 0 to 100 inside
    // its clip.
    EXPECT_TRUE (hub->shiftActiveTabNotes (100, 0, 0));
    EXPECT_EQ (hub->getProject().tracks[0].clips[0].notes[0].startTick, 100);
    EXPECT_EQ (hub->getProject().tracks[1].clips[0].notes[0].startTick, 59);
}

TEST (MainComponentNoteEdits, TheQuantiseDialogReadsMeterGridAmountAndTarget)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // The dialog is looked up by its English title, so the language has to be fixed before it
    // opens.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    openNoteEditSong (hub, songWithClip (0, 1920, { { 100, 10 }, { 250, 10 } }));
    hub->setSelectedTrackIndex (0);
    hub->getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
    hub->getMidiRecorder().quantizeTicks = 60;

    struct Answer
    {
        const char* name;
        int meterId, gridId;
        const char* amount;
        // Target 2 sets lengths as well as starts, as the 240-tick notes of the last answer show.
        // Button 0 cancels and 1 accepts.
        int targetId, button;
        bool changed;
        std::vector<PlacedNote> expected;
        int numerator, rememberedGrid;
    };
    // The answers build on one another, as the song is not reset between them. The second moves no
    // note but still counts as a change, because the meter becomes 3/4. The third keeps that meter
    // and takes an empty amount as full strength: 100 goes to 0, 250 goes to 240, and both lengths
    // rise from 10 to 240.
    const Answer answers[] = {
        { "cancelled", 1, 2, "100", 1, 0, false, { { 100, 10 }, { 250, 10 } }, 4, 60 },
        { "3/4, eighths, amount abc is nothing moved", 3, 2, "abc", 1, 1, true, { { 100, 10 }, { 250, 10 } }, 3, 240 },
        { "the project's meter, an empty amount is all", 1, 2, "", 2, 1, true, { { 0, 240 }, { 240, 240 } }, 3, 240 },
    };

    int initialGridId = 0;
    for (const auto& answer : answers)
    {
        SCOPED_TRACE (answer.name);
        // This must be queued before the call below, which returns only once the dialog has been
        // answered. The references stay valid because that call is made within the same pass of
        // the loop.
        juce::Timer::callAfterDelay (150, [&answer, &initialGridId]
        {
            auto* box = WindowTestSupport::findAlert ("Quantize");
            if (box == nullptr)
                return;
            // Only the first dialog shows the grid of 60 set above; a later one would show what an
            // earlier answer stored. Zero marks the value as not read yet.
            if (initialGridId == 0)
                initialGridId = box->getComboBoxComponent ("grid")->getSelectedId();
            box->getComboBoxComponent ("meter")->setSelectedId (answer.meterId);
            box->getComboBoxComponent ("grid")->setSelectedId (answer.gridId);
            box->getTextEditor ("amount")->setText (answer.amount);
            box->getComboBoxComponent ("target")->setSelectedId (answer.targetId);
            box->exitModalState (answer.button);
        });

        EXPECT_EQ (hub->quantizeSelectedClipNotes(), answer.changed);
        EXPECT_EQ (describe (placedNotes (hub->getProject().tracks[0].clips[0])), describe (answer.expected));
        EXPECT_EQ (hub->getProject().timeSigNumerator, answer.numerator);
        // Cancelling leaves the remembered grid at 60, while accepting stores the chosen one even
        // if no note moved.
        EXPECT_EQ (hub->getMidiRecorder().quantizeTicks, answer.rememberedGrid);
    }
    EXPECT_EQ (initialGridId, 4) << "a remembered grid of 60 at 480 per quarter is the 1/32 item";

    // Nothing selected that holds notes: no dialog at all.
    openNoteEditSong (hub, songWithClip (0, 1920, {}));
    // No timer is queued here, so a dialog that did open would have nothing to close it.
    EXPECT_FALSE (hub->quantizeSelectedClipNotes());
}

// The end of an edit compares only the tracks the edit reached: the fan-out of the edit before and
// the window painting the song in every view reach no track for writing but the chosen one (the
// inspector's), so they leave the next edit no more than that to compare.
TEST (MainComponentNoteEdits, AfterAnEditAndItsRepaintOnlyTheChosenTrackIsLeftToCompare)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (6));
    hub->setSelectedTrackIndex (4);
    // The second round shows that the first left nothing extra behind that would show up in the
    // next edit.
    for (int edit = 0; edit < 2; ++edit)
    {
        SCOPED_TRACE (edit);
        ASSERT_TRUE (hub->edit ("raise note", [] (MusicProject& song) { song.tracks[2].clips[0].notes[0].pitch += 1; }));
        ASSERT_TRUE (hub.settle());
        hub->createComponentSnapshot (hub->getLocalBounds());
        // Read through const, so that looking at the tracks does not itself reach them for
        // writing.
        const auto& tracks = std::as_const (hub->getProject()).tracks;
        std::string noted;
        for (size_t i = 0; i < tracks.size(); ++i)
            noted += tracks.mayHaveWritten (i) ? '1' : '0';
        // One digit per track, from track 0: only index 4, the selected track, is still marked.
        // The edited track 2 is not.
        EXPECT_EQ (noted, "000010");
    }
}
