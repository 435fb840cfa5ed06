/*
 * Pins the behaviour of the in-memory song records: the defaults of a fresh track, how a drum
 * pattern becomes the notes of a clip, what copying and moving do to a song's undo history, and
 * what an instrument keeps when its plug-in changes. The tests build records in code and read
 * their fields back. The table-driven ones make a new clip or instrument for each case, so that
 * one case cannot pass on what another left behind.
 */
#include "model/MusicProject.h"

#include <gtest/gtest.h>

TEST (SongRecords, NewTrackHasTheDocumentedDefaults)
{
    const MusicTrack track;
    EXPECT_EQ (track.role, "melody");
    EXPECT_EQ (track.instrument.kind, "builtin_synth");
    EXPECT_EQ (track.instrument.midiChannel, 1);
    EXPECT_EQ (track.instrument.gmProgram, -1);
    EXPECT_EQ (track.instrument.pluginProgramIndex, -1);
    EXPECT_EQ (track.colour, 0xff4a90d9u);
    EXPECT_EQ (track.midiPan, 64);
    EXPECT_TRUE (track.automationRead);
    EXPECT_FALSE (track.eq.eqEnabled || track.comp.enabled || track.delay.enabled || track.reverb.enabled);
    EXPECT_EQ (track.drumPattern.name, "Pattern");
    EXPECT_EQ (track.drumPattern.numSteps, 16);
    EXPECT_FALSE (track.hasDrumPattern);
}

TEST (SongRecords, FillClipRendersActiveStepsWithSwingOnOddSteps)
{
    DrumPattern pattern;
    DrumRow kick;
    kick.pitch = 36;
    kick.steps[0] = { true, 110 };
    kick.steps[1] = { true, 70 };
    // Step 9 is the second odd step of the kick, so swing has to move it as well as step 1.
    kick.steps[9] = { true, 100 };
    kick.steps[20] = { true, 100 };   // beyond the row's 16 steps
    DrumRow hat;
    hat.pitch = 42;
    hat.numSteps = 8;
    hat.steps[3] = { true, 60 };
    hat.steps[12] = { true, 60 };     // beyond the row's 8 steps
    pattern.rows = { kick, hat };

    // At 480 ticks per beat each of 16 steps lasts 120 ticks, so step 1 starts at 120 without
    // swing. A swing of 0.5 moves it to 150, and a negative swing must act as none.
    struct Case { float swing; int secondStart; };
    for (const auto& c : { Case { 0.5f, 150 }, Case { 0.0f, 120 }, Case { -1.0f, 120 } })
    {
        MusicClip clip;
        clip.name = "Mine";
        clip.startTick = 3840;
        // The odd length and the blank note are leftovers that filling must replace, while the
        // name and start tick must survive.
        clip.lengthTick = 77;
        clip.notes.push_back ({});
        pattern.swing = c.swing;
        pattern.fillClip (clip, 480);

        EXPECT_EQ (clip.lengthTick, 1920);
        EXPECT_EQ (clip.startTick, 3840);
        EXPECT_EQ (clip.name, "Mine");
        // Notes come row by row, not sorted by time: three from the kick, then the hat's step 3,
        // although that starts before the kick's step 9.
        ASSERT_EQ (clip.notes.size(), 4u);
        EXPECT_EQ (clip.notes[0].startTick, 0);
        EXPECT_EQ (clip.notes[0].velocity, 110);
        EXPECT_EQ (clip.notes[1].startTick, c.secondStart) << c.swing;
        // One tick short of the 120-tick step.
        EXPECT_EQ (clip.notes[1].durationTick, 119);
        // Step 9 starts at 9 * 120 = 1080 and gets the same delay as step 1: 1110 at swing 0.5.
        EXPECT_EQ (clip.notes[2].startTick, 1080 + (c.secondStart - 120));
        EXPECT_EQ (clip.notes[3].pitch, 42);
        EXPECT_EQ (clip.notes[0].id.length(), 32);
    }

    // A pattern without rows still clears the old notes but leaves the clip's length alone.
    DrumPattern empty;
    MusicClip clip;
    clip.lengthTick = 77;
    clip.notes.push_back ({});
    empty.fillClip (clip, 480);
    EXPECT_TRUE (clip.notes.empty());
    EXPECT_EQ (clip.lengthTick, 77);
}

TEST (SongRecords, CopiesStartWithoutHistoryWhileMovesCarryItToTheNewDocument)
{
    MusicProject original;
    original.snapGridTicks = 120;
    original.pushUndoSnapshot();
    // The edit follows the snapshot, so a later undo has a visible result: 150 goes back to 120.
    original.tempoBpm = 150.0f;

    const MusicProject copy (original);
    EXPECT_EQ (copy.snapGridTicks, 120);
    EXPECT_FALSE (copy.canUndo());

    MusicProject assigned;
    // The target has a history of its own here, and assignment must drop that as well as not take
    // the source's.
    assigned.pushUndoSnapshot();
    assigned = original;
    EXPECT_EQ (assigned.snapGridTicks, 120);
    EXPECT_FALSE (assigned.canUndo());

    MusicProject moved (std::move (original));
    EXPECT_TRUE (moved.canUndo());
    EXPECT_FALSE (original.canUndo());   // NOLINT: the moved-from document is documented to have no history
    // A snapshot taken after the move must not give the old document an undo step.
    original.pushUndoSnapshot();
    EXPECT_FALSE (original.undo());

    // Undo acts on the document the history moved into, never on the one it left.
    MusicProject target;
    target = std::move (moved);
    ASSERT_TRUE (target.undo());
    EXPECT_EQ (target.tempoBpm, 120.0f);
    EXPECT_TRUE (target.tracks.size() == 3);
}

TEST (SongRecords, AnotherPluginStartsWithoutThePreviousPluginsStateAndProgram)
{
    struct Case
    {
        const char* previous;
        const char* next;
        bool changed;
    };
    const Case cases[] = {
        { "VST3-Fixture Sine Synth-1", "VST3-Other-2", true },
        { "VST3-Fixture Sine Synth-1", "  vst3-fixture sine synth-1 ", false },   // the same plug-in
        { "", "/usr/lib/vst3/Synth.vst3", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.next);
        MusicInstrument instrument;
        instrument.kind = "vst3";
        instrument.pluginId = c.previous;
        instrument.state.replaceAll ("state", 5);
        instrument.pluginProgramName = "Warm";
        instrument.pluginProgramIndex = 2;
        instrument.gmProgram = 5;

        // The result tells whether the id names a different plug-in. Letter case and surrounding
        // blanks do not count as a difference, yet the id is stored as given even then.
        EXPECT_EQ (instrument.changePlugin (c.next), c.changed);
        EXPECT_EQ (instrument.pluginId, c.next);
        EXPECT_EQ (instrument.state.getSize(), c.changed ? 0u : 5u);
        EXPECT_EQ (instrument.pluginProgramName, c.changed ? "" : "Warm");
        EXPECT_EQ (instrument.pluginProgramIndex, c.changed ? -1 : 2);
        EXPECT_EQ (instrument.gmProgram, 5) << "the General MIDI fields are not the plug-in's";
    }
}
