#include "model/DrumPatternWriting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

// A drum pattern writes into the one clip it made or was read from, and only the notes of the
// steps an edit changes there: every other note keeps its id, start and length, and a clip the
// pattern did not make keeps its length.
namespace
{
    constexpr int kPpq = 480, kStepTicks = 120, kBar = 1920;

    MusicNote drumHit (const juce::String& id, int pitch, int step, int duration, int velocity)
    {
        return { id, pitch, step * kStepTicks, duration, velocity };
    }

    /** A clip of a track the user made: a bar and a half of kick, hi-hat and a long crash. */
    MusicClip grooveClip()
    {
        MusicClip clip;
        clip.id = "groove";
        clip.name = "Groove";
        clip.startTick = 3840;
        clip.lengthTick = 2880;
        clip.notes = { drumHit ("crash", 49, 0, 960, 110), drumHit ("k0", 36, 0, 60, 100), drumHit ("k8", 36, 8, 60, 101),
                       drumHit ("k16", 36, 16, 60, 102), drumHit ("h2", 42, 2, 30, 70), drumHit ("h5", 42, 5, 30, 73),
                       drumHit ("h10", 42, 10, 30, 71), drumHit ("h18", 42, 18, 30, 72) };
        return clip;
    }

    DrumPattern voices()
    {
        DrumPattern layout;
        for (const auto& [pitch, name] : std::map<int, const char*> { { 36, "Kick" }, { 38, "Snare" }, { 42, "Hi-Hat" } })
        {
            DrumRow row;
            row.pitch = pitch;
            row.name = name;
            layout.rows.push_back (row);
        }
        return layout;
    }

    int rowOf (const DrumPattern& pattern, int pitch)
    {
        for (size_t r = 0; r < pattern.rows.size(); ++r)
            if (pattern.rows[r].pitch == pitch)
                return (int) r;
        return -1;
    }

    const MusicNote* noteWithId (const MusicClip& clip, const juce::String& id)
    {
        for (const auto& note : clip.notes)
            if (note.id == id)
                return &note;
        return nullptr;
    }
}

TEST (DrumPatternWriting, AnEditChangesOnlyTheNotesOfTheStepsItChanges)
{
    struct Case
    {
        const char* what;
        std::function<void (DrumPattern&)> edit;
        std::vector<juce::String> gone;       // ids of the notes the edit takes away
        int addedNotes;                       // notes it writes anew, each a sixteenth less a tick
    };
    const Case cases[] = {
        { "a snare step on", [] (DrumPattern& p) { p.rows[(size_t) rowOf (p, 38)].steps[4].active = true; }, {}, 1 },
        { "the last kick off", [] (DrumPattern& p) { p.rows[(size_t) rowOf (p, 36)].steps[16].active = false; }, { "k16" }, 0 },
        { "a hi-hat's velocity", [] (DrumPattern& p) { p.rows[(size_t) rowOf (p, 42)].steps[10].velocity = 30; }, {}, 0 },
        { "swing moves the odd steps only", [] (DrumPattern& p) { p.rows[(size_t) rowOf (p, 36)].steps[3].active = true; p.swing = 0.5f; },
          {}, 1 },
        { "16 steps: the user's notes past them stay", [] (DrumPattern& p) { p.numSteps = 16; for (auto& r : p.rows) r.numSteps = 16; },
          {}, 0 },
        { "clear", [] (DrumPattern& p) { for (auto& r : p.rows) for (auto& s : r.steps) s.active = false; },
          { "crash", "k0", "k8", "k16", "h2", "h5", "h10", "h18" }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MusicTrack track;
        track.clips = { grooveClip() };
        const auto read = DrumPattern::readFromClip (track.clips[0], kPpq, voices(), [] (int pitch) { return "Voice " + juce::String (pitch); });
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->numSteps, 24) << "the steps cover the clip";
        ASSERT_EQ (read->rows.size(), 4u) << "the layout's three voices, then the crash";
        EXPECT_EQ (read->rows[3].name, "Voice 49");
        EXPECT_FALSE (read->madeClip);
        ASSERT_TRUE (read->isWrittenIn (track.clips[0], kPpq));

        auto after = *read;
        c.edit (after);
        DrumPatternWriting::write (track, *read, after, kPpq, kBar);

        ASSERT_EQ (track.clips.size(), 1u) << "no clip is added";
        const auto& clip = track.clips[0];
        EXPECT_EQ (clip.lengthTick, 2880);
        EXPECT_EQ (clip.startTick, 3840);
        EXPECT_EQ (clip.name, "Groove");
        EXPECT_EQ (track.drumPattern.clipId, "groove");
        EXPECT_TRUE (track.drumPattern.isWrittenIn (clip, kPpq)) << "the clip holds the pattern it now stores";

        const auto original = grooveClip();
        for (const auto& old : original.notes)
        {
            const auto* kept = noteWithId (clip, old.id);
            const auto gone = std::find (c.gone.begin(), c.gone.end(), old.id) != c.gone.end();
            EXPECT_EQ (kept == nullptr, gone) << old.id;
            if (kept == nullptr)
                continue;
            EXPECT_EQ (kept->durationTick, old.durationTick) << old.id << " keeps its length";
            EXPECT_EQ (kept->pitch, old.pitch) << old.id;
            const auto swung = after.swing > 0.0f && (old.startTick / kStepTicks) % 2 == 1;
            EXPECT_EQ (kept->startTick, swung ? old.startTick + 30 : old.startTick) << old.id;
        }
        int added = 0;
        for (const auto& note : clip.notes)
            if (noteWithId (original, note.id) == nullptr)
            {
                ++added;
                EXPECT_EQ (note.durationTick, kStepTicks - 1);
            }
        EXPECT_EQ (added, c.addedNotes);
    }
}

TEST (DrumPatternWriting, StepsComingBackIntoAUsersClipShowWhatItHoldsThere)
{
    MusicTrack track;
    track.clips = { grooveClip() };
    auto pattern = *DrumPattern::readFromClip (track.clips[0], kPpq, voices(), [] (int pitch) { return "Voice " + juce::String (pitch); });

    const auto withSteps = [] (DrumPattern p, int steps)
    {
        p.numSteps = steps;
        for (auto& r : p.rows)
            r.numSteps = steps;
        return p;
    };
    DrumPatternWriting::write (track, pattern, withSteps (pattern, 16), kPpq, kBar);
    // The user changes a note past the 16 steps meanwhile: the kick on step 17 goes.
    auto& notes = track.clips[0].notes;
    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const MusicNote& n) { return n.id == "k16"; }), notes.end());
    ASSERT_TRUE (track.drumPattern.isWrittenIn (track.clips[0], kPpq)) << "notes past the steps are not the pattern's";

    const auto shrunk = track.drumPattern;
    DrumPatternWriting::write (track, shrunk, withSteps (shrunk, 24), kPpq, kBar);
    const auto& grown = track.drumPattern;
    EXPECT_FALSE (grown.rows[(size_t) rowOf (grown, 36)].steps[16].active) << "the stored step does not bring the note back";
    EXPECT_TRUE (grown.rows[(size_t) rowOf (grown, 42)].steps[18].active);
    EXPECT_EQ (track.clips[0].notes.size(), 7u);
    ASSERT_NE (noteWithId (track.clips[0], "h18"), nullptr) << "the hi-hat there is the step's note, not a copy";
    EXPECT_EQ (noteWithId (track.clips[0], "h18")->durationTick, 30);
    EXPECT_TRUE (grown.isWrittenIn (track.clips[0], kPpq));
}

TEST (DrumPatternWriting, OnlyTheClipThePatternMadeFollowsTheStepCountAndOnlyWhereThereIsRoom)
{
    struct Case { const char* what; bool madeClip; int length; int nextClipStart; int lengthAfter; };
    const Case cases[] = {
        { "its own clip with room", true, kBar, -1, 2 * kBar },
        { "its own clip before another clip", true, kBar, 3840 + kBar, kBar },
        { "its own clip the user lengthened", true, 3 * kBar, -1, 3 * kBar },
        { "a clip it was read from", false, kBar, -1, kBar },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MusicTrack track;
        MusicClip clip;
        clip.id = "mine";
        clip.startTick = 3840;
        clip.lengthTick = c.length;
        track.clips.push_back (clip);
        if (c.nextClipStart >= 0)
        {
            MusicClip next;
            next.id = "next";
            next.startTick = c.nextClipStart;
            track.clips.push_back (next);
        }
        auto before = voices();
        before.clipId = "mine";
        before.madeClip = c.madeClip;
        before.rows[0].steps[0].active = true;
        DrumPatternWriting::write (track, before, before, kPpq, kBar);   // the kick goes in

        auto after = track.drumPattern;
        after.numSteps = 32;
        for (auto& r : after.rows)
            r.numSteps = 32;
        after.rows[0].steps[20].active = true;
        DrumPatternWriting::write (track, track.drumPattern, after, kPpq, kBar);
        EXPECT_EQ (track.clips[0].lengthTick, c.lengthAfter);
        EXPECT_EQ (track.clips[0].notes.size(), c.lengthAfter > 20 * kStepTicks ? 2u : 1u) << "no note past the clip's end";
    }
}

TEST (DrumPatternWriting, APatternWithoutItsClipGoesIntoANewClipAfterEverythingOnTheTrack)
{
    MusicTrack track;
    MusicClip beat;
    beat.id = "beat";
    beat.name = "Beat";
    beat.startTick = 0;
    beat.lengthTick = 4 * kBar;
    beat.notes = { { "long", 60, 7000, 1500, 90 } };   // rings past the clip's end, to 8500
    track.clips.push_back (beat);
    AudioClip loop;
    loop.startTick = 500;
    loop.lengthTick = 100;
    track.audioClips.push_back (loop);

    auto before = voices();
    before.name = "Drum Pattern";
    before.clipId = "erased";
    auto after = before;
    for (auto& r : after.rows)
        for (auto& s : r.steps)
            s.active = false;
    DrumPatternWriting::write (track, before, after, kPpq, kBar);
    EXPECT_EQ (track.clips.size(), 1u) << "nothing to write: no clip";
    EXPECT_TRUE (track.hasDrumPattern);
    EXPECT_TRUE (track.drumPattern.clipId.isEmpty());

    after.rows[1].steps[4].active = true;
    DrumPatternWriting::write (track, track.drumPattern, after, kPpq, kBar);
    ASSERT_EQ (track.clips.size(), 2u);
    EXPECT_EQ (track.clips[0].id, "beat") << "the list keeps its order: the new clip comes last";
    const auto& made = track.clips[1];
    EXPECT_EQ (made.startTick, 5 * kBar) << "the first bar line after the note ringing past the beat";
    EXPECT_EQ (made.lengthTick, 16 * kStepTicks);
    EXPECT_EQ (made.name, "Drum Pattern");
    EXPECT_EQ (track.drumPattern.clipId, made.id);
    EXPECT_TRUE (track.drumPattern.madeClip);
    EXPECT_EQ (DrumPatternWriting::findWrittenClip (track, kPpq), 1);
}

TEST (DrumPatternWriting, ThePatternsClipIsFoundByItsIdOnlyWhileItHoldsThePattern)
{
    struct Case { const char* what; std::function<void (MusicTrack&)> change; int found; };
    const Case cases[] = {
        { "as written", [] (MusicTrack&) {}, 1 },
        { "moved to the front of the list", [] (MusicTrack& t) { std::swap (t.clips[0], t.clips[1]); }, 0 },
        { "moved in time and renamed", [] (MusicTrack& t) { t.clips[1].startTick = 99999; t.clips[1].name = "Mine"; }, 1 },
        { "a note lengthened", [] (MusicTrack& t) { t.clips[1].notes[0].durationTick = 900; }, 1 },
        { "a note added on a step", [] (MusicTrack& t) { t.clips[1].notes.push_back ({ "crash", 49, 0, 960, 100 }); }, -1 },
        { "a note moved off its step", [] (MusicTrack& t) { t.clips[1].notes[0].startTick += 5; }, -1 },
        { "a velocity changed", [] (MusicTrack& t) { t.clips[1].notes[0].velocity = 12; }, -1 },
        { "a note added past the pattern's steps", [] (MusicTrack& t) { t.clips[1].lengthTick = 3840; t.clips[1].notes.push_back ({ "fill", 45, 2000, 60, 90 }); }, 1 },
        { "erased", [] (MusicTrack& t) { t.clips.erase (t.clips.begin() + 1); }, -1 },
        { "an older song's pattern, which names no clip", [] (MusicTrack& t) { t.drumPattern.clipId = {}; t.drumPattern.madeClip = false; }, 1 },
        { "an older song's pattern with no step on", [] (MusicTrack& t)
          {
              t.drumPattern.clipId = {};
              for (auto& r : t.drumPattern.rows)
                  for (auto& s : r.steps)
                      s.active = false;
              t.clips[1].notes.clear();
          }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MusicTrack track;
        MusicClip other;
        other.id = "other";
        other.notes = { { "x", 36, 0, 60, 100 } };
        track.clips.push_back (other);
        auto pattern = voices();
        pattern.rows[0].steps[0].active = true;
        pattern.rows[2].steps[2] = { true, 64 };
        DrumPatternWriting::write (track, DrumPattern {}, pattern, kPpq, kBar);
        ASSERT_EQ (track.clips.size(), 2u);

        c.change (track);
        EXPECT_EQ (DrumPatternWriting::findWrittenClip (track, kPpq), c.found);
    }
}

TEST (DrumPatternWriting, ThePatternsClipAndSwingAreSavedAndAnOlderSongLoadsWithout)
{
    auto pattern = voices();
    pattern.clipId = "clip-7";
    pattern.madeClip = true;
    pattern.swing = 0.4f;
    const auto loaded = DrumPattern::fromVar (juce::JSON::parse (juce::JSON::toString (pattern.toVar())));
    EXPECT_EQ (loaded.clipId, "clip-7");
    EXPECT_TRUE (loaded.madeClip);
    EXPECT_FLOAT_EQ (loaded.swing, 0.4f);

    const auto older = DrumPattern::fromVar (juce::JSON::parse (R"({"id": "p", "name": "Old", "numSteps": 16, "rows": [], "madeClip": true, "swing": 9})"));
    EXPECT_TRUE (older.clipId.isEmpty());
    EXPECT_FALSE (older.madeClip) << "a pattern that names no clip made none";
    EXPECT_FLOAT_EQ (older.swing, 0.66f);
}
