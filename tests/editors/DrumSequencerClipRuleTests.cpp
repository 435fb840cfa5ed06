/*
 * Runs a table test that crosses track states with ways of editing and checks each pair through
 * one shared routine. For every pair a state builds a track, the rig opens it in the headless main
 * component with the drum sequencer showing, and the entry's action edits it. The song's JSON,
 * taken before the sequencer opens, is the yardstick: opening must leave it as it is, and undoing
 * an edit must bring it back exactly. Between those two points the clips are compared by id and
 * position with the state's expected target. One rig serves all the cases, so each starts by
 * loading a new song.
 */
#include "ai/ApplierTestSupport.h"
#include "editors/DrumSequencerComponent.h"
#include "model/DrumPatternWriting.h"
#include "model/ProjectUndoManager.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// The drum sequencer's rule, as a table of its ways in against the states a track's clips can be
// in: it changes only a clip it wrote itself or read its pattern from, known by its id, and only
// while that clip still holds what the pattern wrote; it never replaces, lengthens, shortens or
// renames a clip it did not make. Opening it writes nothing, and every edit is one undo step.
namespace
{
    // A step is a quarter of the 480 ticks passed to the pattern calls below, and 16 steps of 120
    // make the bar of 1920.
    constexpr int kRuleStep = 120, kRuleBar = 1920;

    /** Four bars of bongos, congas and timbales: 40 notes between the steps and longer than they hold. */
    MusicClip handDrumBeat (int start)
    {
        MusicClip clip;
        clip.id = "beat";
        clip.name = "Hand Drums";
        clip.startTick = start;
        clip.lengthTick = 4 * kRuleBar;
        // Each start ends in the digit 5 (5, 195, 385 and so on), so none is a multiple of 120.
        // The last note starts at 39 * 190 + 5 = 7415 and lasts 129 ticks, ending at 7544, inside
        // the 7680 of the clip. Ticks count from the clip's own start, so the same notes serve
        // wherever the clip is placed.
        for (int i = 0; i < 40; ++i)
            clip.notes.push_back ({ "beat" + juce::String (i), 60 + i % 7, i * 190 + 5, 90 + i, 80 + i });
        return clip;
    }

    /** A two-bar pattern written by the sequencer into a clip of its own, "own". */
    void writeOwnPattern (MusicTrack& track, int steps)
    {
        auto pattern = DrumSequencerComponent::buildDefaultPattern (steps);
        // Adds hits on every second step of the second bar. With 16 steps the loop does not run
        // and the pattern is one bar long.
        for (int s = 16; s < steps; s += 2)
            pattern.rows[2].steps[(size_t) s] = { true, 75 };
        DrumPatternWriting::write (track, DrumPattern {}, pattern, 480, kRuleBar);
        // Callers pass a track without clips, so the last clip is the one just written.
        auto& clip = track.clips.back();
        // The clip's id and the pattern's clipId must change together: the id is the link between
        // them, and the table names this clip as "own".
        clip.id = "own";
        track.drumPattern.clipId = "own";
    }

    // One row of the table. The build function makes a new track on each call, so no case sees
    // another's edits, and the targets are the ids it gives its clips. The name is more than a
    // label: the test looks for "empty" in it to decide where an edit may change nothing.
    struct ClipState
    {
        const char* name;
        std::function<MusicTrack()> build;
        const char* sequencerTarget;   // the clip a sequencer edit goes into ("" for a new clip)
        const char* assistantTarget;   // the clip the assistant's pattern goes into ("" for a new clip)
    };

    const std::vector<ClipState>& clipStates()
    {
        static const std::vector<ClipState> states {
            { "read from a bar and a half of the user's, before another clip", []
              {
                  MusicTrack track;
                  MusicClip groove;
                  groove.id = "groove";
                  groove.name = "Groove";
                  // 2880 ticks are 24 steps, a length between the 16 and 32 that the step count
                  // entry selects. The next clip starts right at 2880, so lengthening this one
                  // would run into it.
                  groove.lengthTick = 3 * kRuleBar / 2;
                  groove.notes = { { "crash", 49, 0, 960, 110 }, { "k0", 36, 0, 60, 100 }, { "k8", 36, 960, 60, 101 },
                                   { "k16", 36, 1920, 60, 102 }, { "h2", 42, 240, 30, 70 }, { "h10", 42, 1200, 30, 71 } };
                  MusicClip next;
                  next.id = "next";
                  next.name = "Next";
                  next.startTick = groove.lengthTick;
                  next.notes = { { "m1", 64, 10, 400, 90 } };
                  track.clips = { groove, next };
                  return track;
              }, "groove", "" },
            { "an empty eight-bar clip of the user's", []
              {
                  MusicTrack track;
                  MusicClip empty;
                  empty.id = "empty";
                  empty.name = "Empty";
                  // Eight bars are 15360 ticks, against 3840 for 32 steps, so an edit that fitted
                  // the clip to the pattern would show as a changed length.
                  empty.lengthTick = 8 * kRuleBar;
                  track.clips = { empty };
                  return track;
              }, "empty", "" },
            { "its own two-bar clip, edited since on the steps (a crash and a tom fill)", []
              {
                  MusicTrack track;
                  writeOwnPattern (track, 32);
                  auto& notes = track.clips[0].notes;
                  notes.push_back ({ "crash", 49, 0, 960, 110 });
                  // Steps 28 to 31 start at 3360, 3480, 3600 and 3720, so the fill ends inside the
                  // two bars. The notes go into the clip alone; the stored pattern does not have
                  // them.
                  for (int s = 28; s < 32; ++s)
                      notes.push_back ({ "tom" + juce::String (s), s < 30 ? 48 : 45, s * kRuleStep, 60, 100 });
                  return track;
              }, "own", "" },
            { "its own clip, edited since off the steps", []
              {
                  MusicTrack track;
                  writeOwnPattern (track, 16);
                  // Tick 130 lies 10 past step 1, so no step can stand for this note and neither
                  // kind of edit may go into the clip.
                  track.clips[0].notes.push_back ({ "flam", 38, 130, 60, 100 });
                  return track;
              }, "", "" },
            { "its clip erased, beside a beat the steps cannot hold", []
              {
                  MusicTrack track;
                  writeOwnPattern (track, 16);
                  // Replaces the whole clip list but leaves the pattern's clipId as "own", an id
                  // that no clip on the track has any more.
                  track.clips = { handDrumBeat (0) };
                  return track;
              }, "", "" },
            { "its own clip listed after a beat that comes later", []
              {
                  MusicTrack track;
                  writeOwnPattern (track, 16);
                  // The list order is now the reverse of the time order: the beat is first in the
                  // list but starts at bar 1, while "own" is second and starts at 0. Picking a
                  // clip by its place in the list would take the wrong one.
                  track.clips.insert (track.clips.begin(), handDrumBeat (kRuleBar));
                  track.clips[1].startTick = 0;
                  return track;
              }, "own", "own" },
            { "a beat the steps cannot hold", []
              {
                  MusicTrack track;
                  track.clips = { handDrumBeat (0) };
                  return track;
              }, "", "" },
            { "no clip", [] { return MusicTrack {}; }, "", "" },
        };
        return states;
    }

    /** The real main component with the drum sequencer open on the first track of each song. */
    struct RuleRig
    {
        UiTestSupport::HeadlessMain hub;
        juce::String original;

        DrumSequencerComponent& open (const MusicTrack& track, int caseNumber)
        {
            auto built = SongBuilders::emptySong();
            // The track is addressed as tracks[0] from here on, which relies on the empty song
            // having no tracks of its own.
            built.tracks.push_back (track);
            // Each case's track is new to the window, so the window is built anew.
            built.tracks[0].id = "drums-" + juce::String (caseNumber);
            built.tracks[0].name = "Drums";
            built.tracks[0].role = "drums";
            UiTestSupport::openSong (hub.main(), built);
            // Taken before the window is shown, so anything that opening it writes would appear as
            // a difference.
            original = song().toJson();
            hub->showDrumSequencerWindow (0);
            return *hub->getDrumSequencer();
        }

        MusicProject& song() { return hub->getProject(); }
        MusicTrack& track() { return song().tracks[0]; }
        bool press (const juce::KeyPress& key) { return hub->keyPressed (key); }
    };

    // The pointer leads into the track's own clip list, so it holds only until that list changes.
    // It is null when no clip has the id, as with a pattern whose clip was erased.
    const MusicClip* clipWithId (const MusicTrack& track, const juce::String& id)
    {
        for (const auto& clip : track.clips)
            if (clip.id == id)
                return &clip;
        return nullptr;
    }

    /** Whether the pattern has the step of a note that starts on one. */
    bool stepIsOn (const DrumPattern& pattern, const MusicNote& note)
    {
        // The smaller of the two step counts keeps the index inside what both the pattern and the
        // row cover. Start ticks must match exactly: a note at 130 gives false even with step 1
        // on.
        for (const auto& row : pattern.rows)
            for (int s = 0; s < std::min (pattern.numSteps, row.numSteps); ++s)
                if (row.pitch == note.pitch && row.steps[(size_t) s].active && pattern.stepStartTick (s, 480) == note.startTick)
                    return true;
        return false;
    }

    /** The track after an edit, against the track before it: only the target clip (or a new clip
        at the end of the list, after everything else) changed, and in the target only the notes of
        the steps the pattern changed. */
    void expectOnlyTheTargetChanged (const MusicTrack& before, const MusicTrack& after, const juce::String& target)
    {
        const auto& pattern = after.drumPattern;
        ASSERT_TRUE (after.hasDrumPattern);
        // The loop below reads both lists at the same index, so a shorter list has to stop the
        // function here. At most one clip may be added.
        ASSERT_GE (after.clips.size(), before.clips.size());
        ASSERT_LE (after.clips.size(), before.clips.size() + 1);
        for (size_t i = 0; i < before.clips.size(); ++i)
        {
            const auto& old = before.clips[i];
            const auto& now = after.clips[i];
            ASSERT_EQ (now.id, old.id) << "the list keeps its order";
            // With an empty target no clip matches, so each one the track had must come through
            // with the same JSON.
            if (old.id != target)
            {
                EXPECT_EQ (juce::JSON::toString (now.toVar()), juce::JSON::toString (old.toVar())) << old.name << " is untouched";
                continue;
            }
            EXPECT_EQ (now.name, old.name);
            EXPECT_EQ (now.startTick, old.startTick);
            if (! pattern.madeClip)
            {
                // A clip the pattern made is exempt, since a new step count can change its length:
                // 16 steps take 1920 ticks and 32 take 3840.
                EXPECT_EQ (now.lengthTick, old.lengthTick) << "a clip the pattern did not make keeps its length";
            }
            for (const auto& note : old.notes)
            {
                // Notes are paired by id, not by position, because an edit may add or remove some.
                // The lambda is called on the spot and gives null when the note is gone.
                const auto* kept = [&]() -> const MusicNote*
                {
                    for (const auto& n : now.notes)
                        if (n.id == note.id)
                            return &n;
                    return nullptr;
                }();
                if (kept == nullptr)
                    EXPECT_FALSE (stepIsOn (pattern, note)) << "only a step switched off takes its note away: " << note.id;
                else
                    EXPECT_EQ (std::tie (kept->pitch, kept->durationTick), std::tie (note.pitch, note.durationTick)) << note.id;
            }
            for (const auto& note : now.notes)
                if (std::none_of (old.notes.begin(), old.notes.end(), [&note] (const MusicNote& n) { return n.id == note.id; }))
                {
                    // 120 - 1 = 119 ticks. Notes that were there before, such as the 960-tick
                    // crash, are held to their own old length above instead.
                    EXPECT_EQ (note.durationTick, kRuleStep - 1) << "a note written anew is a sixteenth less a tick";
                }
        }

        const auto* written = clipWithId (after, pattern.clipId);
        if (after.clips.size() > before.clips.size())
        {
            // The three branches are the three outcomes allowed: a clip was added, the named
            // target was used, or no clip was added and none is claimed. A case that expects a
            // target fails here if the edit made a clip instead.
            EXPECT_TRUE (juce::String (target).isEmpty()) << "a new clip only where the rule asks for one";
            const auto& made = after.clips.back();
            EXPECT_EQ (pattern.clipId, made.id);
            EXPECT_TRUE (pattern.madeClip);
            EXPECT_EQ (made.name, pattern.name);
            EXPECT_GE (made.startTick, before.getEndTick()) << "after everything on the track";
            EXPECT_EQ (made.startTick % kRuleBar, 0);
            EXPECT_EQ (made.lengthTick, pattern.numSteps * kRuleStep);
        }
        else if (juce::String (target).isNotEmpty())
        {
            EXPECT_EQ (pattern.clipId, target);
        }
        else
        {
            EXPECT_TRUE (pattern.clipId.isEmpty()) << "nothing to write, and no clip of the user's taken";
        }
        if (written != nullptr)
        {
            // Checked whichever branch applied, so that the next edit will again find clip and
            // pattern in agreement.
            EXPECT_TRUE (pattern.isWrittenIn (*written, 480)) << "the clip holds what the pattern wrote";
        }
    }
}

TEST (DrumSequencerClipRule, EveryWayInWritesOnlyTheClipThePatternOwnsOrWasReadFrom)
{
    SKIP_WITHOUT_DISPLAY();
    // The undo and redo entry captures both keys by reference, so they are declared before the
    // table and live as long as it does.
    const auto undoKey = juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0);
    const auto redoKey = juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0);

    // One way in. The action must leave its edit in place, because the shared checks afterwards
    // examine the song and then undo it. The flag picks which of the state's two targets applies,
    // and the names "open" and "step press" are compared in the loop, so renaming them changes
    // what is checked.
    struct Entry
    {
        const char* name;
        std::function<void (RuleRig&, DrumSequencerComponent&)> act;
        bool fromTheAssistant;
    };
    const Entry entries[] = {
        { "open", [] (RuleRig&, DrumSequencerComponent&) {}, false },
        { "step press", [] (RuleRig&, DrumSequencerComponent& s) { UiInput::click (s, s.getStepBounds (1, 2).getCentre()); }, false },
        { "step count", [] (RuleRig&, DrumSequencerComponent& s)
          {
              // Switching to the other count makes sure the selection changes, as choosing the id
              // already selected would notify nobody. The synchronous notification finishes the
              // edit before the checks run.
              s.getStepCountBox().setSelectedId (s.readShownPattern()->numSteps == 32 ? 16 : 32, juce::sendNotificationSync);
          }, false },
        { "swing drag", [] (RuleRig&, DrumSequencerComponent& s)
          {
              auto& slider = s.getSwingSlider();
              const auto y = slider.getHeight() / 2;
              UiInput::drag (slider, { 2, y }, { slider.getWidth() - 2, y });
          }, false },
        { "clear", [] (RuleRig&, DrumSequencerComponent& s) { UiInput::click (s.getClearButton(), s.getClearButton().getLocalBounds().getCentre()); }, false },
        { "fill", [] (RuleRig&, DrumSequencerComponent& s)
          {
              // A fixed seed gives the same fill on every run.
              s.getRandom().setSeed (5);
              UiInput::click (s.getFillButton(), s.getFillButton().getLocalBounds().getCentre());
          }, false },
        { "undo and redo of a step press", [&] (RuleRig& rig, DrumSequencerComponent& s)
          {
              UiInput::click (s, s.getStepBounds (1, 2).getCentre());
              const auto pressed = rig.song().toJson();
              ASSERT_TRUE (rig.press (undoKey));
              EXPECT_EQ (rig.song().toJson(), rig.original) << "the undo takes the whole edit back, and writes nothing again";
              // The redo puts the edit back, so the shared checks below see the song as they would
              // after a plain step press.
              ASSERT_TRUE (rig.press (redoKey));
              EXPECT_EQ (rig.song().toJson(), pressed);
          }, false },
        { "assistant pattern", [] (RuleRig& rig, DrumSequencerComponent&)
          {
              // The id is held in a local because the action is given a raw pointer into its text,
              // which must stay valid during the edit. Each pattern string has one character per
              // step, 16 to match numSteps.
              const auto id = rig.track().id;
              rig.hub->edit ("assistant", [&id] (MusicProject& song)
              {
                  ApplierTestSupport::apply (song, { ApplierTestSupport::action ("SET_DRUM_PATTERN", R"({"numSteps": 16, "rows": [
                      {"name": "Kick", "pitch": 36, "pattern": "x...x...x...x..."},
                      {"name": "Snare", "pitch": 38, "pattern": "....x.......x..."}]})", id.toRawUTF8()) });
              });
          }, true },
    };

    RuleRig rig;
    int caseNumber = 0;
    for (const auto& state : clipStates())
        for (const auto& entry : entries)
        {
            SCOPED_TRACE (juce::String (state.name) + ", " + entry.name);
            const auto before = state.build();
            auto& sequencer = rig.open (before, ++caseNumber);
            EXPECT_EQ (rig.song().toJson(), rig.original) << "opening writes nothing";
            // The rig is shared, so this also shows that no undo step is left over from the case
            // before.
            EXPECT_FALSE (rig.song().canUndo());

            entry.act (rig, sequencer);
            // An unchanged song is accepted just for the "open" entry and the state with "empty"
            // in its name. For any other pair it is a failure, which catches an action that missed
            // its control.
            if (rig.song().toJson() == rig.original)
            {
                // Opening, or an edit with nothing to change (Clear over an empty clip).
                EXPECT_TRUE (juce::String (entry.name) == "open" || juce::String (state.name).contains ("empty")) << "the edit changed nothing";
                EXPECT_FALSE (rig.song().canUndo()) << "no edit, no undo step";
                continue;
            }
            const auto target = juce::String (entry.fromTheAssistant ? state.assistantTarget : state.sequencerTarget);
            expectOnlyTheTargetChanged (before, rig.track(), target);
            if (juce::String (entry.name) == "step press")
            {
                // The press was on row 1, step 2, so the note looked for is pitch 38 at 2 * 120 =
                // 240. The clip is found through the pattern's clipId because it may be a new one
                // whose id the table cannot know.
                const auto* written = clipWithId (rig.track(), rig.track().drumPattern.clipId);
                ASSERT_NE (written, nullptr);
                EXPECT_TRUE (std::any_of (written->notes.begin(), written->notes.end(),
                                          [] (const MusicNote& n) { return n.pitch == 38 && n.startTick == 2 * kRuleStep; }))
                    << "the pressed step sounds";
            }
            // The count and the single undo work together: one step in the history, and that one
            // step restores the track and its pattern. After the undo and redo entry the count is
            // again one.
            EXPECT_EQ (rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(), 1) << "one undo step";
            EXPECT_TRUE (rig.press (undoKey));
            EXPECT_EQ (rig.song().toJson(), rig.original) << "the undo brings the track back whole";
        }
}
