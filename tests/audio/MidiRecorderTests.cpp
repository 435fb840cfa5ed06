/*
 * Plays short scripts of key, pedal and end-of-take events into a MidiRecorder and checks the
 * notes it leaves in a song. The main test is a table: each row builds a fresh two-track song,
 * starts a take on the second track, sends its events through one helper, then compares the clip's
 * notes, its length and the last call's result. Settings and beginTake come before the events,
 * since without a take the recorder turns them down. The other tests cover missing takes and
 * targets, reset, and the rounding of single ticks.
 */
#include "audio/MidiRecorder.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SongBuilders;

namespace
{
    enum class Step { On, Off, ZeroVelocityOn, PedalDown, PedalUp, End };

    // Rows fill the fields by position and leave out trailing defaults, so { Step::On, 200, 60, 2
    // } is key 60 on channel 2 at tick 200 with velocity 100. Steps ignore what they have no use
    // for: the pedal and End read only the tick.
    struct Event
    {
        Step step;
        // Counted from the start of the song, not of the clip.
        int tick;
        int pitch = 60;
        int channel = 1;
        int velocity = 100;
    };

    /** pitch, start (relative to the clip), duration, velocity. */
    struct Expected
    {
        int pitch, start, duration, velocity = 100;
    };

    struct Case
    {
        const char* name;
        int clipStart;
        std::vector<NoteSpec> earlierNotes;
        bool quantize;
        bool overdub;
        int takeStart;
        std::vector<Event> events;
        std::vector<Expected> expectedNotes;   // in clip order
        int expectedClipLength;
        bool expectedLastResult;               // what the last event returned
    };

    // Hands back the recorder's own result. In the table that is true when the step changed the
    // song and false when it did not, as for a note-off with no note to end.
    bool play (MidiRecorder& recorder, MusicProject& song, const Event& e)
    {
        switch (e.step)
        {
            // The cast picks JUCE's overload that takes a velocity of 0 to 127; the other one
            // takes a float from 0 to 1.
            case Step::On:   return recorder.handleMidiMessage (song, juce::MidiMessage::noteOn (e.channel, e.pitch, (juce::uint8) e.velocity), e.tick);
            case Step::Off:  return recorder.handleMidiMessage (song, juce::MidiMessage::noteOff (e.channel, e.pitch), e.tick);
            // Stays a note-on message on the wire, but JUCE by default reports one with velocity 0
            // as a note-off.
            case Step::ZeroVelocityOn: return recorder.handleMidiMessage (song, juce::MidiMessage::noteOn (e.channel, e.pitch, (juce::uint8) 0), e.tick);
            case Step::PedalDown: return recorder.handleSustainPedal (song, true, e.tick);
            case Step::PedalUp:   return recorder.handleSustainPedal (song, false, e.tick);
            case Step::End:       return recorder.endTake (song, e.tick);
        }
        // Reached only by a value outside the enum, as each case above returns.
        return false;
    }
}

TEST (MidiRecorder, WritesPlayedNotesAsAMusicianExpects)
{
    // Event ticks minus the clip start give the expected starts: 1000 in a clip at 960 becomes 40.
    // The replace row fixes the edges of a take from 960 to 2880: the note ending at 960 and the
    // one starting at 2880 stay, while the one from 900 to 1000 goes although it began before the
    // take. Its End returns true with no key held because notes were removed; the same End in
    // overdub returns false.
    const Case cases[] = {
        { "note from 1000 to 1100 into a clip at 960", 960, {}, false, true, 960,
          { { Step::On, 1000 }, { Step::Off, 1100 } },
          { { 60, 40, 100 } }, 1920, true },
        { "quantised: 170..200 snaps to 120 and lengthens to the minimum of 60", 0, {}, true, true, 0,
          { { Step::On, 170 }, { Step::Off, 200 } },
          { { 60, 120, 60 } }, 1920, true },
        { "quantised: 61..400 starts at 120 and keeps its length of 339", 0, {}, true, true, 0,
          { { Step::On, 61 }, { Step::Off, 400 } },
          { { 60, 120, 339 } }, 1920, true },
        { "quantised: a note at 60 goes up to 120 (halves away from zero)", 0, {}, true, true, 0,
          { { Step::On, 60 }, { Step::Off, 200 } },
          { { 60, 120, 140 } }, 1920, true },
        { "released at the tick it started: duration 1", 0, {}, false, true, 0,
          { { Step::On, 500 }, { Step::Off, 500 } },
          { { 60, 500, 1 } }, 1920, true },
        { "played before the clip starts: starts at the clip start", 960, {}, false, true, 0,
          { { Step::On, 900 }, { Step::Off, 1000 } },
          { { 60, 0, 40 } }, 1920, true },
        { "a second note-on of the same key ends the first", 0, {}, false, true, 0,
          { { Step::On, 100, 60, 1, 90 }, { Step::On, 300, 60, 1, 70 }, { Step::Off, 400 } },
          { { 60, 100, 200, 90 }, { 60, 300, 100, 70 } }, 1920, true },
        { "the same key on channels 1 and 2 is two notes", 0, {}, false, true, 0,
          { { Step::On, 100, 60, 1 }, { Step::On, 200, 60, 2 }, { Step::Off, 300, 60, 1 }, { Step::Off, 500, 60, 2 } },
          { { 60, 100, 200 }, { 60, 200, 300 } }, 1920, true },
        { "a note-on of velocity 0 ends the note", 0, {}, false, true, 0,
          { { Step::On, 100 }, { Step::ZeroVelocityOn, 250 } },
          { { 60, 100, 150 } }, 1920, true },
        { "a note-off without a note-on changes nothing", 0, {}, false, true, 0,
          { { Step::Off, 300 } },
          {}, 1920, false },
        { "key up under the pedal: the note ends when the pedal lifts", 0, {}, false, true, 0,
          { { Step::On, 100 }, { Step::PedalDown, 200 }, { Step::Off, 500 }, { Step::PedalUp, 900 } },
          { { 60, 100, 800 } }, 1920, true },
        { "key down at the end of the take: ends there", 0, {}, false, true, 0,
          { { Step::On, 1500, 64 }, { Step::End, 2000 } },
          { { 64, 1500, 500 } }, 2000, true },
        { "pedal still down at the end of the take: its notes end there", 0, {}, false, true, 0,
          { { Step::PedalDown, 0 }, { Step::On, 100 }, { Step::Off, 200 }, { Step::End, 700 } },
          { { 60, 100, 600 } }, 1920, true },
        { "a note past the clip's end lengthens the clip", 0, {}, false, true, 0,
          { { Step::On, 1800 }, { Step::Off, 2400 } },
          { { 60, 1800, 600 } }, 2400, true },
        { "replace mode removes earlier notes overlapping the take", 0,
          { { 50, 0, 960, 100, "before" }, { 52, 900, 100, 100, "across-start" }, { 53, 2000, 100, 100, "inside" },
            { 54, 2880, 100, 100, "after" } },
          false, false, 960,
          { { Step::On, 1000 }, { Step::Off, 1200 }, { Step::End, 2880 } },
          { { 50, 0, 960 }, { 60, 1000, 200 }, { 54, 2880, 100 } }, 1920, true },
        { "overdub keeps every earlier note", 0,
          { { 50, 0, 960, 100, "before" }, { 53, 2000, 100, 100, "inside" } },
          false, true, 960,
          { { Step::On, 1000 }, { Step::Off, 1200 }, { Step::End, 2880 } },
          { { 50, 0, 960 }, { 60, 1000, 200 }, { 53, 2000, 100 } }, 1920, false },
        { "replace mode with nothing to replace: no change", 0, {}, false, false, 960,
          { { Step::End, 2880 } },
          {}, 1920, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto song = emptySong();
        // An empty track in front of the target, so that a note written to the wrong track shows
        // up in the last check.
        song.tracks.push_back (track ({}));
        auto t = track ({}, c.clipStart);
        // These starts are relative to the clip. The notes must go in before the track is pushed,
        // because the song takes a copy.
        for (const auto& n : c.earlierNotes)
            t.clips[0].notes.push_back ({ n.id, n.pitch, n.startTick, n.durationTick, n.velocity });
        song.tracks.push_back (t);

        MidiRecorder recorder;
        recorder.quantizeEnabled = c.quantize;
        recorder.quantizeTicks = 120;
        // Applies only with quantising on: the unquantised note released on its starting tick
        // keeps a duration of 1.
        recorder.minNoteTicks = 60;
        recorder.overdub = c.overdub;
        recorder.beginTake (1, 0, c.takeStart);

        bool last = false;
        // Each event overwrites the result, so a row ending in End checks endTake and not the
        // note-off before it.
        for (const auto& e : c.events)
            last = play (recorder, song, e);
        EXPECT_EQ (last, c.expectedLastResult);

        const auto& clip = song.tracks[1].clips[0];
        // A mismatch leaves the whole test, skipping later rows; going on would index past the
        // shorter list.
        ASSERT_EQ (clip.notes.size(), c.expectedNotes.size());
        for (size_t i = 0; i < clip.notes.size(); ++i)
        {
            SCOPED_TRACE ("note " + std::to_string (i));
            // Compared by position, so a recorded note must also sit in start order among the
            // earlier ones, as 1000 does between 0 and 2000.
            EXPECT_EQ (clip.notes[i].pitch, c.expectedNotes[i].pitch);
            EXPECT_EQ (clip.notes[i].startTick, c.expectedNotes[i].start);
            EXPECT_EQ (clip.notes[i].durationTick, c.expectedNotes[i].duration);
            EXPECT_EQ (clip.notes[i].velocity, c.expectedNotes[i].velocity);
            EXPECT_FALSE (clip.notes[i].id.isEmpty());
        }
        EXPECT_EQ (clip.startTick, c.clipStart);
        // The length grows only when a note ends past it: 1800 + 600 gives 2400, while shorter
        // takes leave 1920.
        EXPECT_EQ (clip.lengthTick, c.expectedClipLength);
        EXPECT_TRUE (song.tracks[0].clips[0].notes.empty()) << "only the target clip is written";
    }
}

TEST (MidiRecorder, DoesNothingWithoutATakeOrAValidTarget)
{
    auto song = emptySong();
    song.tracks.push_back (track ({}));
    const auto before = song.tracks[0].clips[0].notes.size();
    const auto noteOn = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    const auto noteOff = juce::MidiMessage::noteOff (1, 60);

    MidiRecorder recorder;
    EXPECT_FALSE (recorder.handleMidiMessage (song, noteOn, 0));
    EXPECT_FALSE (recorder.handleMidiMessage (song, noteOff, 100));
    EXPECT_FALSE (recorder.handleSustainPedal (song, false, 100));
    EXPECT_FALSE (recorder.endTake (song, 200));

    // A take whose clip has gone writes nothing and does not fail.
    for (const auto& [trackIndex, clipIndex] : { std::pair { 0, 5 }, std::pair { 4, 0 }, std::pair { -1, 0 } })
    {
        // In turn: a clip index past the end of a real track, a track index past the end, and a
        // negative track index.
        recorder.beginTake (trackIndex, clipIndex, 0);
        recorder.handleMidiMessage (song, noteOn, 0);
        EXPECT_FALSE (recorder.handleMidiMessage (song, noteOff, 100));
        EXPECT_FALSE (recorder.endTake (song, 200));
        // endTake disarms the recorder even when it had nowhere to write.
        EXPECT_FALSE (recorder.isArmed());
    }

    // reset abandons held notes without writing them.
    recorder.beginTake (0, 0, 0);
    // Leaves key 60 held, so that without the reset endTake would have a note from 0 to 200 to
    // write.
    recorder.handleMidiMessage (song, noteOn, 0);
    recorder.reset();
    EXPECT_FALSE (recorder.endTake (song, 200));
    // Covers the takes with missing targets as well, since the count was read before the first
    // call.
    EXPECT_EQ (song.tracks[0].clips[0].notes.size(), before);
}

TEST (MidiRecorder, QuantizeSnapsToTheNearestGridLine)
{
    // Ticks 59 and 60, and 179 and 180, sit on either side of a halfway point, which rounds up.
    // Tick 173 would snap to 120 on the grid of 120, so getting 173 back shows that no snapping
    // took place. For -100 the nearest line is -120, which is held at 0.
    struct Case { bool enabled; int grid; int tick; int expected; };
    const Case cases[] = {
        { false, 120, 173, 173 },
        { true, 120, 59, 0 },
        { true, 120, 60, 120 },
        { true, 120, 179, 120 },
        { true, 120, 180, 240 },
        { true, 1, 173, 173 },
        { true, 0, 173, 173 },      // grids below 2 act as 1
        { true, -50, 173, 173 },
        { true, 120, -100, 0 },     // never before the song start
    };

    for (const auto& c : cases)
    {
        // No take is begun: the rounding depends only on the two settings and the tick.
        MidiRecorder recorder;
        recorder.quantizeEnabled = c.enabled;
        recorder.quantizeTicks = c.grid;
        EXPECT_EQ (recorder.quantizeTickValue (c.tick), c.expected) << "grid " << c.grid << ", tick " << c.tick;
    }
}
