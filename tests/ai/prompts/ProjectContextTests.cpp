/*
 * Pins the text that AISuggestionEngine renders from a song for the model. Two context renderers
 * feed buildUserPrompt, which works by format: json passes the request through, the Markdown
 * formats embed a rendered context, and laneScore and compactPitch write a COMPOSE_PLAN, followed
 * for a song with music by a summary and, for accompaniments and edits, a note list. Clips, notes
 * and bars are capped, and several tests go past those caps to check what is cut and how it is
 * marked. Settings change by assigning the result of reconfigured back to the engine.
 */
#include "ai/AISuggestionEngine.h"
#include "ai/EngineSettings.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    using Format = AISuggestionEngine::SuggestionFormat;
    using SongBuilders::trackWithClip;

    // Without a targetBars line the result is an empty string, so a missing plan fails any
    // comparison with a number.
    juce::String targetBarsOf (const juce::String& prompt)
    {
        return prompt.fromFirstOccurrenceOf ("targetBars=", false, false).upToFirstOccurrenceOf ("\n", false, false);
    }

    int countOccurrences (const juce::String& text, const juce::String& piece)
    {
        int count = 0;
        // The search resumes after the whole match, so overlapping matches are not counted.
        for (int index = text.indexOf (piece); index >= 0; index = text.indexOf (index + piece.length(), piece))
            ++count;
        return count;
    }

    // A song with effects, a drum pattern and a plug-in instrument, so that every optional line shows.
    MusicProject richSong()
    {
        auto project = SongBuilders::emptySong();
        project.tempoBpm = 98.5f;
        // Outside 0 to 11 on purpose: the context prints the number as stored, but names the note
        // by the nearest end of the range. 14 becomes B, where wrapping round the octave would
        // give D.
        project.keyRootNote = 14;
        project.scale = "dorian";
        project.masterVolume = 0.75f;
        // Just the low band is set. The other gains and frequencies in the expected line are the
        // defaults of the structure, so changing a default changes that text.
        project.masterEq.eqEnabled = true;
        project.masterEq.lowGainDb = 2.0f;
        project.masterEq.lowFreq = 120.0f;
        project.masterLimiter.enabled = true;
        project.masterStereo.enabled = true;
        project.masterStereo.widthPercent = 112.5f;
        project.masterSaturation.enabled = true;
        project.masterSaturation.drive = 12.0f;

        // The clip starts at tick 1920 and lasts 3840, so the song ends at 5760, which is 3 bars
        // of 1920 ticks. The two notes come out as pitches 60 and 61 at ticks 0 and 10, each 5
        // ticks long.
        auto track = trackWithClip ("Keys", "chords", 1920, 3840, 2);
        track.instrument.kind = "vst3";
        track.instrument.preset = "Grand";
        // A full path, of which the context may show the file name alone. The folders, with a
        // user's name among them, must not reach the prompt.
        track.instrument.pluginId = "/home/someone/.vst3/Keys.vst3";
        track.instrument.pluginProgramName = "Felt";
        // Index 0 is a valid program and still gets its line, so zero must not be treated as
        // unset.
        track.instrument.pluginProgramIndex = 0;
        track.instrument.midiChannel = 3;
        track.volume = 0.8f;
        track.pan = -0.25f;
        track.solo = true;
        track.comp.enabled = true;
        track.reverb.enabled = true;
        track.reverb.preset = "hall";
        track.delay.enabled = true;
        track.hasDrumPattern = true;
        DrumRow row;
        row.name = "Kick";
        // The row is drawn with its own 8 steps, x...x..., while the heading's 16 steps belong to
        // the pattern as a whole.
        row.numSteps = 8;
        row.steps[0].active = true;
        row.steps[4].active = true;
        track.drumPattern.rows.push_back (row);
        project.tracks.push_back (track);
        return project;
    }
}

TEST (ProjectContext, ContextDescribesTheSongTracksAndClips)
{
    const AISuggestionEngine engine;
    // Compares the whole text, so the order of the lines, the number of decimals and the blank
    // lines are all fixed. Note ticks count from the start of their clip: n0 stands at 0 although
    // the clip itself starts at 1920.
    EXPECT_EQ (engine.renderProjectContextMarkdown (richSong()),
               "# TESK_CONTEXT v1\n\n"
               "version: 1.0.0\nppq: 480\ntempoBpm: 98.5\ntimeSignature: 4/4\nkeyRootNote: 14 (B)\nscale: dorian\n"
               "songEndTick: 5760\nsongLengthBars: 3\n"
               "masterVolume: 0.750\n"
               "masterEq: enabled low=2.0dB mid=0.0dB high=0.0dB lowFreq=120Hz midFreq=1000Hz highFreq=8000Hz\n"
               "masterLimiter: enabled ceiling=-1.0dBTP target=-14.0LUFS\n"
               "masterStereo: enabled width=112.5% monoBelowHz=0Hz\n"
               "masterSaturation: enabled type=tape drive=12.0 mix=50%\n"
               "\n## Track track-keys\nname: Keys\nrole: chords\ninstrument: vst3:Grand\ninstrumentKind: vst3\n"
               "instrumentPreset: Grand\ninstrumentPluginId: Keys.vst3\ninstrumentProgram: Felt\ninstrumentProgramIndex: 0\n"
               "instrumentMidiChannel: 3\nvolume: 0.800\npan: -0.250\nmute: false\nsolo: true\n"
               "comp: enabled threshold=-24.0dB ratio=4.0:1 attack=10.0ms release=100ms makeup=0.0dB\n"
               "reverb: enabled roomSize=0.50 damping=0.50 width=1.00 mix=0.30 preset=hall\n"
               "delay: enabled time=250.0ms feedback=0.35 mix=0.30\n"
               "drumPattern: 16 steps, 1 rows\n  Kick (pitch=36): x...x...\n"
               "\n### Clip track-keys-clip\nname: Keys clip\nstartTick: 1920\nlengthTick: 3840\n"
               "\n#### Notes\n| id | pitch | startTick | durationTick | velocity |\n"
               "|----|-------|-----------|--------------|----------|\n"
               "| n0 | 60 | 0 | 5 | 90 |\n| n1 | 61 | 10 | 5 | 90 |\n");
}

TEST (ProjectContext, ContextCapsClipsAndNotes)
{
    auto project = SongBuilders::emptySong();
    project.keyRootNote = -2;
    // 400 notes are 16 more than the 384 that one clip may list.
    auto track = trackWithClip ("Lead", "melody", 0, 1920, 400);
    for (int i = 1; i < 15; ++i)
    {
        // The helper builds a whole track, of which just the clip is kept. With the first clip
        // this makes 15, three over the limit of 12.
        auto clip = trackWithClip ("Lead", "melody", i * 1920, 1920, 1).clips[0];
        // The helper derives the clip id from the track name, so all the clips would share one id.
        // The numbered ids let the test tell which clip is the last one shown.
        clip.id = "clip" + juce::String (i);
        track.clips.push_back (clip);
    }
    project.tracks.push_back (track);

    const AISuggestionEngine engine;
    const auto context = engine.renderProjectContextMarkdown (project);
    // Below the range the name stops at C, where wrapping round the octave would give A sharp.
    EXPECT_TRUE (context.contains ("keyRootNote: -2 (C)\n"));
    // Pitches repeat every twelve notes and starts are ten ticks apart, so note 383 has pitch 60 +
    // 383 % 12 = 71 and tick 3830. It lies beyond the clip's 1920 ticks and is listed all the
    // same.
    EXPECT_TRUE (context.contains ("| n383 | 71 | 3830 | 5 | 90 |\n| ... (16 more notes omitted) |\n"));
    EXPECT_FALSE (context.contains ("| n384 |"));
    EXPECT_EQ (countOccurrences (context, "\n### Clip "), 12);
    // The twelfth clip is clip11, because the first one kept its own id. It starts at 11 * 1920 =
    // 21120.
    EXPECT_TRUE (context.endsWith ("\n### Clip clip11\n" "name: Lead clip\nstartTick: 21120\nlengthTick: 1920\n"
                                   "\n#### Notes\n| id | pitch | startTick | durationTick | velocity |\n"
                                   "|----|-------|-----------|--------------|----------|\n| n0 | 60 | 0 | 5 | 90 |\n"
                                   "\n(... 3 more clips omitted)\n"));
}

TEST (ProjectContext, BlueprintContextSummarisesTracksWithSixtyFourNotesPerClip)
{
    const AISuggestionEngine engine;
    EXPECT_EQ (engine.renderProjectBlueprintContextMarkdown (SongBuilders::emptySong()),
               "# TESK_PROJECT_BLUEPRINT_CONTEXT v1\n\n## Project Meta\n"
               "version: 1.0.0\nppq: 480\ntempoBpm: 120\ntimeSignature: 4/4\nkeyRootNote: 0 (C)\nscale: major\n"
               "masterVolume: 1.000\n\n## Existing Tracks\n- none\n");

    auto project = SongBuilders::emptySong();
    project.tracks.push_back (trackWithClip ("Bass", "bass", 960, 1920, 70));
    const auto context = engine.renderProjectBlueprintContextMarkdown (project);
    // noteCount gives all 70 notes although fewer are listed, and endTick is the clip's start plus
    // its length, 960 + 1920 = 2880.
    EXPECT_TRUE (context.contains ("\n### Track track-bass\nname: Bass\nrole: bass\ninstrumentKind: builtin_synth\n"
                                   "instrumentPreset: \nclipCount: 1\nnoteCount: 70\nendTick: 2880\n"
                                   "\n#### Clip track-bass-clip\nname: Bass clip\nstartTick: 960\nlengthTick: 1920\n"
                                   "| pitch | startTick | durationTick | velocity |\n"
                                   "|-------|-----------|--------------|----------|\n| 60 | 0 | 5 | 90 |\n"));
    // Index 63 has pitch 60 + 63 % 12 = 63 and starts at tick 630.
    EXPECT_TRUE (context.endsWith ("| 63 | 630 | 5 | 90 |\n"));   // the 64th note, without a marker
}

TEST (ProjectContext, UserPromptOfEachFormat)
{
    const AISuggestionEngine engine;
    auto project = SongBuilders::emptySong();
    project.tracks.push_back (trackWithClip ("Bass", "bass", 0, 1920, 1));
    // The blanks at both ends tell the formats apart: json keeps them, the others trim them.
    const juce::String request ("  write a groove \n");

    EXPECT_EQ (engine.buildUserPrompt (request, project, Format::json), request);
    EXPECT_EQ (engine.buildUserPrompt (request, project, Format::markdownKv),
               "User request:\nwrite a groove\n\nProject context (TESK_CONTEXT Markdown):\n```md\n"
               + engine.renderProjectContextMarkdown (project).trimEnd() + "\n```\n");
    // A format value without a case of its own is handled like markdownKv.
    EXPECT_EQ (engine.buildUserPrompt (request, project, (Format) 7), engine.buildUserPrompt (request, project, Format::markdownKv));
    EXPECT_EQ (engine.buildUserPrompt (request, project, Format::markdownBlueprint),
               "# USER_REQUEST\nwrite a groove\n\n# CURRENT_PROJECT_BLUEPRINT_CONTEXT\n"
               + engine.renderProjectBlueprintContextMarkdown (project).trimEnd() + "\n");
}

TEST (ProjectContext, ComposePlanOfANewSong)
{
    const AISuggestionEngine engine;
    // The request speaks of adding a part, but an empty song has nothing to accompany, so the hint
    // is compose_music and all four roles are required. Without a named length the plan falls back
    // to 16 bars.
    EXPECT_EQ (engine.buildUserPrompt ("add a bass line", SongBuilders::emptySong(), Format::laneScore),
               "# USER_REQUEST\nadd a bass line\n\nCOMPOSE_PLAN\n"
               "intent_hint=compose_music (heuristic - your INTENT declaration decides)\n"
               "targetBars=16\nstartBar=1\nrequiredRoles=drums,bass,chords,melody\nminSectionContrast=a_vs_b\n"
               "requireExplicitVelocityLane=true\noutputFormat=lane_score\nallowProse=false\n");

    const auto compact = engine.buildUserPrompt ("a tune", SongBuilders::emptySong(), Format::compactPitch);
    // compact_pitch asks for varied velocities, where lane_score asks for an explicit velocity
    // lane.
    EXPECT_TRUE (compact.contains ("minSectionContrast=a_vs_b\nrequireVelocityVariation=true\noutputFormat=compact_pitch\n"
                                   "allowProse=false\n"));
    // A song without tracks has nothing to summarise, so the heading is left out too.
    EXPECT_FALSE (compact.contains ("Current project context"));
}

TEST (ProjectContext, ComposePlanOfAnAccompanimentAndOfAnEdit)
{
    AISuggestionEngine engine;
    auto project = SongBuilders::songEndingAt (192000, 2);   // 100 bars
    project.tempoBpm = 97.5f;

    // The same words now count as an accompaniment, since the song holds music. The plan covers
    // the existing 192000 / 1920 = 100 bars, tells the model to leave the old tracks alone, and
    // drops requiredRoles, as one added part need not bring drums, bass, chords and melody.
    const auto accompaniment = engine.buildUserPrompt ("add a bass line", project, Format::laneScore);
    EXPECT_EQ (accompaniment,
               "# USER_REQUEST\nadd a bass line\n\nCOMPOSE_PLAN\n"
               "intent_hint=add_accompaniment (heuristic - your INTENT declaration decides)\n"
               "targetBars=100\nstartBar=1\nkeepExistingTracksUntouched=true\nnewTracksPlayInParallel=true\ncoverBars=1..100\n"
               "minSectionContrast=a_vs_b\nrequireExplicitVelocityLane=true\noutputFormat=lane_score\nallowProse=false\n"
               "\nCurrent project context:\nPPQ 480\nTempo: 97.5 BPM\nTime signature: 4/4\nExisting tracks: 1\n"
               "  Track 1: Piano (chords) - 1 clips, 2 notes, endTick 192000\n"
               "\nExisting notes per track (pitch@absStartTick/durationTick):\nT1 Piano: 60@0/5 61@10/5\n");

    // A locked edit wins over the accompaniment words.
    engine = reconfigured (engine, [&] (auto& s) { s.editLock = true; });
    const auto locked = engine.buildUserPrompt ("add a bass line", project, Format::compactPitch);
    EXPECT_TRUE (locked.contains ("intent_hint=arrange_edit (heuristic - your INTENT declaration decides)\n"));
    // An edit works on the song as a whole, so the role list is back and the line that protects
    // the existing tracks is gone.
    EXPECT_TRUE (locked.contains ("requiredRoles=drums,bass,chords,melody\n"));
    EXPECT_TRUE (locked.contains ("allowProse=false\neditInPlace=true\nappendAfterEnd=false\npreserveLengthUnlessAsked=true\n"));
    EXPECT_FALSE (locked.contains ("keepExistingTracksUntouched"));
    EXPECT_TRUE (locked.contains ("\nExisting notes per track"));

    // A plain compose request on the song gets the summary but no note list.
    engine = reconfigured (engine, [&] (auto& s) { s.editLock = false; });
    const auto compose = engine.buildUserPrompt ("write a new song", project, Format::compactPitch);
    // The lock was lifted first, because with it on the request would again be planned as an edit
    // and bring the note list along.
    EXPECT_TRUE (compose.contains ("\nCurrent project context:\n"));
    EXPECT_FALSE (compose.contains ("Existing notes per track"));
}

TEST (ProjectContext, RequestedBarCount)
{
    const AISuggestionEngine engine;
    const auto empty = SongBuilders::emptySong();

    // Pairs each request with the bar count its plan must carry. A count that is not recognised,
    // such as 14 or 124, falls back to 16 and is not rounded to a neighbour.
    const std::pair<const char*, const char*> requests[] = {
        { "write 8 bars", "8" },
        { "a 14 bar tune", "16" },          // no count of its own: not the 4 inside 14
        { "24 bars of funk", "24" },        // not 4
        { "a 124-bar epic", "16" },
        { u8"64小節の曲", "64" },
        { u8"8小節", "8" },
        { "A 12-Bar Blues", "12" },
        { "32bars", "32" },
        { "4 bars then 8 bars", "8" },      // the table order decides
        { "a calm tune", "16" },
    };
    for (const auto& [request, bars] : requests)
        EXPECT_EQ (targetBarsOf (engine.buildUserPrompt (juce::String::fromUTF8 (request), empty, Format::laneScore)), bars) << request;

    // Accompaniments and edits of a song with music cover the song, at most 256 bars.
    EXPECT_EQ (targetBarsOf (engine.buildUserPrompt ("add a bass line", SongBuilders::songEndingAt (192000), Format::laneScore)), "100");
    // 576000 / 1920 = 300 bars, which the plan holds to 256.
    EXPECT_EQ (targetBarsOf (engine.buildUserPrompt ("fix the timing", SongBuilders::songEndingAt (576000), Format::laneScore)), "256");
    EXPECT_EQ (targetBarsOf (engine.buildUserPrompt ("add a bass line", SongBuilders::songEndingAt (192000), Format::compactPitch)), "100");

    // A song whose tracks hold no clips has no length to cover.
    auto silent = SongBuilders::emptySong();
    // A track without clips makes the track list non-empty but gives the song no end tick, so the
    // default of 16 must apply and not a target of 0.
    silent.tracks.emplace_back();
    EXPECT_EQ (targetBarsOf (engine.buildUserPrompt ("add a bass line", silent, Format::laneScore)), "16");
}

TEST (ProjectContext, ExistingNotesShareNineHundredAtMostFourHundredPerTrack)
{
    AISuggestionEngine engine;
    // The lock makes the request an edit, which is what brings the note list into the prompt.
    engine = reconfigured (engine, [&] (auto& s) { s.editLock = true; });
    auto project = SongBuilders::emptySong();
    // 2000 notes compete for 900 places, handed out in track order: 400, 400, then the 100 that
    // remain.
    for (auto name : { "One", "Two", "Three", "Four" })
        project.tracks.push_back (trackWithClip (name, "melody", 1920, 19200, 500));

    const auto prompt = engine.buildUserPrompt ("fix it", project, Format::laneScore);
    // The heading contains an @ of its own, so it has to be cut off before the @ signs are counted
    // below.
    const auto list = prompt.fromFirstOccurrenceOf ("Existing notes per track (pitch@absStartTick/durationTick):\n", false, false);
    const auto lines = juce::StringArray::fromLines (list.trimEnd());
    ASSERT_EQ (lines.size(), 3);   // the fourth track finds the budget spent
    // Ticks are absolute in this list: the clip's start of 1920 is added to the note's own 0 and
    // 10.
    EXPECT_TRUE (lines[0].startsWith ("T1 One: 60@1920/5 61@1930/5 "));
    // The last note shown is index 399, with pitch 60 + 399 % 12 = 63 and tick 1920 + 3990 = 5910.
    EXPECT_TRUE (lines[0].endsWith (" 63@5910/5 ...(+100 more)"));
    EXPECT_TRUE (lines[1].endsWith (" ...(+100 more)"));
    // The third track stops at index 99, tick 1920 + 990 = 2910. Its marker counts everything left
    // out, whichever of the two limits did it.
    EXPECT_TRUE (lines[2].endsWith (" 63@2910/5 ...(+400 more)"));
    EXPECT_EQ (countOccurrences (list, "@"), 900);
}

TEST (ProjectContext, RemixPrompt)
{
    EXPECT_EQ (AISuggestionEngine::buildHistoryRemixPrompt ("  lo-fi beat  "),
               "Remix this previous Brindlestave MIDI draft.\n"
               "Keep the core style and purpose, but change rhythm, melodic contour, register, section density, fills, and "
               "voicings enough that it becomes a new arrangement.\n"
               "Preserve the requested length unless the previous prompt says otherwise.\n"
               "Return a fresh editable MIDI arrangement with drums, bass, chords, and melody. Do not describe an external "
               "mp3/wav audio file.\n\n"
               "Previous prompt:\nlo-fi beat");
    // With nothing to quote, the text ends at the colon, without the line break that would
    // otherwise lead to the prompt.
    EXPECT_TRUE (AISuggestionEngine::buildHistoryRemixPrompt ({}).endsWith ("audio file.\n\nPrevious prompt:"));
}
