#include "audio/MidiSequencer.h"
#include "support/SongBuilders.h"
#include "audio/TransportState.h"
#include "model/TickTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <string>
#include <vector>

using namespace SongBuilders;
using EventTexts = std::vector<std::string>;

namespace
{
    /** "track@offset what": "0@0 cc7=127", "0@0 pc5", "1@450 off60", "0@12 on60/100"; the channel
        is added when it is not 1 (" ch10"). */
    EventTexts describeEvents (MidiSequencer::BlockMidi& block)
    {
        EventTexts events;
        for (int t = 0; t < block.getNumTracks(); ++t)
        {
            for (const auto metadata : block.forTrack (t)->getEvents())
            {
                const auto m = metadata.getMessage();
                std::string text = std::to_string (t) + "@" + std::to_string (metadata.samplePosition) + " ";
                if (m.isNoteOn())
                    text += "on" + std::to_string (m.getNoteNumber()) + "/" + std::to_string (m.getVelocity());
                else if (m.isNoteOff())
                    text += "off" + std::to_string (m.getNoteNumber());
                else if (m.isController())
                    text += "cc" + std::to_string (m.getControllerNumber()) + "=" + std::to_string (m.getControllerValue());
                else if (m.isProgramChange())
                    text += "pc" + std::to_string (m.getProgramChangeNumber());
                if (m.getChannel() != 1)
                    text += " ch" + std::to_string (m.getChannel());
                events.push_back (text);
            }
        }
        return events;
    }

    const EventTexts kSetup = { "0@0 cc7=127", "0@0 cc10=64", "0@0 cc11=127" };

    EventTexts concat (EventTexts a, const EventTexts& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    }

    /** A sequencer and transport run the way the engine runs them: generate from the playhead,
        then advance the transport by the block. */
    struct Rig
    {
        explicit Rig (const MusicProject& song, double rate = 48000.0) : sampleRate (rate)
        {
            transport.setTempoBpm (song.tempoBpm);
            transport.setPpq (song.ppq);
            sequencer.setTransport (&transport);
            sequencer.updateProjectSnapshot (song);
            sequencer.waitUntilPlanned();
        }

        EventTexts block (int numSamples = 512)
        {
            lastStart = transport.getPlayheadTick();
            auto events = describeEvents (sequencer.generateBlock (lastStart, numSamples, sampleRate));
            transport.advanceSamples (numSamples, sampleRate);
            return events;
        }

        /** Runs blocks until one has events; false when none came within maxBlocks. */
        bool blockWithEvents (EventTexts& events, int maxBlocks = 1000)
        {
            for (int i = 0; i < maxBlocks; ++i)
                if (! (events = block()).empty())
                    return true;
            return false;
        }

        double sampleRate;
        TransportState transport;
        MidiSequencer sequencer;
        int lastStart = 0;
    };
}

TEST (MidiSequencer, NothingPlaysBeforeTheFirstSnapshot)
{
    TransportState transport;
    transport.play();
    MidiSequencer sequencer;
    sequencer.setTransport (&transport);
    EXPECT_EQ (sequencer.generateBlock (0, 512, 48000.0).getNumTracks(), 0);
}

TEST (MidiSequencer, PlaysANoteFromSetUpToNoteOff)
{
    // A 480-tick note at 120 bpm and 48 kHz in 512-sample blocks: the first block covers ticks
    // 0..10; the note-off falls on the frame of tick 480 (24000), in the block covering ticks
    // 471..481, which starts at frame 23552.
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 480 } }));
    Rig rig (song);
    rig.transport.play();

    EXPECT_EQ (rig.block(), concat (kSetup, { "0@0 on60/100" }));

    EventTexts events;
    ASSERT_TRUE (rig.blockWithEvents (events));
    EXPECT_EQ (rig.lastStart, 471);
    EXPECT_EQ (events, EventTexts { "0@448 off60" });
    EXPECT_TRUE (rig.block().empty());
}

TEST (MidiSequencer, NotesAtTheBlockEdges)
{
    // Each edge falls on its tick's own frame (50 samples a tick), whichever block holds that
    // frame: the first block holds frames 0..511, ticks 0 to 10.24.
    const struct { int start, duration; EventTexts first, second; } cases[] = {
        // Ends on the last whole tick of the block (frame 500): one note-off, there.
        { 2, 8, { "0@100 on60/100", "0@500 off60" }, {} },
        // Starts on that tick: in this block.
        { 10, 100, { "0@500 on60/100" }, {} },
        // Starts on the next tick (frame 550): 38 samples into the next block.
        { 11, 100, {}, { "0@38 on60/100" } },
        // Ends on the next tick: the note-off comes in the next block.
        { 1, 10, { "0@50 on60/100" }, { "0@38 off60" } },
        // Starts and ends inside the block.
        { 1, 3, { "0@50 on60/100", "0@200 off60" }, {} },
    };

    for (const auto& c : cases)
    {
        auto song = emptySong();
        song.tracks.push_back (track ({ { 60, c.start, c.duration } }));
        Rig rig (song);
        rig.transport.play();
        EXPECT_EQ (rig.block(), concat (kSetup, c.first)) << c.start;
        EXPECT_EQ (rig.block(), c.second) << c.start;
    }
}

TEST (MidiSequencer, StartingInsideANoteStrikesItAtOnce)
{
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 480 }, { 64, 100, 100 } }));
    Rig rig (song);
    rig.transport.seek (240);
    rig.transport.play();
    EXPECT_EQ (rig.block(), concat (kSetup, { "0@0 on60/100" }));
}

TEST (MidiSequencer, JumpsEndSoundingNotesAndStrikeThemAgain)
{
    // A long note, a loop 0..960, and a note just past the loop end that must not sound in the
    // block that wraps.
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 1920 }, { 72, 965, 100 } }));
    Rig rig (song);
    rig.transport.setLoopPoints (0, 960);
    rig.transport.setLoopEnabled (true);
    rig.transport.play();
    rig.block();

    EventTexts events;
    int blocks = 0;
    while (rig.transport.getPlayheadTick() >= rig.lastStart && blocks++ < 200)
        events = rig.block();
    EXPECT_TRUE (events.empty()) << "the wrapping block plays nothing past the loop end";

    // The first block after the wrap: note-off, set-up again, the long note struck again.
    EXPECT_EQ (rig.block(), concat (concat ({ "0@0 off60" }, kSetup), { "0@0 on60/100" }));

    // A backward seek does the same.
    rig.transport.setLoopEnabled (false);
    rig.block();
    rig.transport.seek (5);
    EXPECT_EQ (rig.block(), concat (concat ({ "0@0 off60" }, kSetup), { "0@0 on60/100" }));
}

TEST (MidiSequencer, ForwardSeekBeyondFourQuarterNotesIsAJump)
{
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 100000 } }));

    for (const int extra : { 0, 1 })
    {
        Rig rig (song);
        rig.transport.play();
        rig.block();   // covers 0..10
        rig.transport.seek (10 + 4 * 480 + extra);
        const auto events = rig.block();
        if (extra == 0)
            EXPECT_TRUE (events.empty());
        else
            EXPECT_EQ (events, concat (concat ({ "0@0 off60" }, kSetup), { "0@0 on60/100" }));
    }
}

TEST (MidiSequencer, ChannelsAndSetUpFollowTheInstrument)
{
    auto song = emptySong();
    song.tracks.push_back (pluginTrack (track ({ { 60, 0, 100 } })));
    auto drums = track ({ { 36, 0, 100 } });
    drums.instrument.midiChannel = 10;
    drums.instrument.gmProgram = 5;
    drums.instrument.gmBankMsb = 200;
    drums.instrument.gmBankLsb = 1;
    drums.midiVolume = 300;
    drums.midiPan = -4;
    song.tracks.push_back (drums);
    auto keys = track ({ { 48, 0, 100, 0 } });
    keys.instrument.midiChannel = 3;
    keys.instrument.gmProgram = 130;
    song.tracks.push_back (keys);

    Rig rig (song);
    rig.transport.play();
    EXPECT_EQ (rig.block(), (EventTexts { "0@0 on60/100",
                                      "1@0 cc0=127 ch10", "1@0 cc32=1 ch10", "1@0 cc7=127 ch10", "1@0 cc10=0 ch10",
                                      "1@0 cc11=127 ch10", "1@0 on36/100 ch10",
                                      "2@0 pc127 ch3", "2@0 cc7=127 ch3", "2@0 cc10=64 ch3", "2@0 cc11=127 ch3",
                                      "2@0 on48/1 ch3" }));
}

TEST (MidiSequencer, SilentNotesAndTracksProduceNothing)
{
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 0 }, { 61, 0, -5 } }));
    auto muted = track ({ { 62, 0, 100 } });
    muted.clips[0].clipMuted = true;
    song.tracks.push_back (muted);
    song.tracks.push_back (track ({ { 64, 0, 100 } }));

    Rig rig (song);
    rig.transport.play();
    const auto events = rig.block();
    for (const auto* silent : { "on60", "on61", "on62" })
        for (const auto& event : events)
            EXPECT_EQ (event.find (silent), std::string::npos) << event;
    EXPECT_NE (std::find (events.begin(), events.end(), "2@0 on64/100"), events.end());

    // Only the tracks of the active tab play; an empty list silences every track.
    Rig tabbed (song);
    tabbed.sequencer.setActiveTrackIndices ({ 2 });
    tabbed.transport.play();
    EXPECT_EQ (tabbed.block(), (EventTexts { "2@0 cc7=127", "2@0 cc10=64", "2@0 cc11=127", "2@0 on64/100" }));

    tabbed.sequencer.setActiveTrackIndices ({});
    tabbed.transport.seek (0);
    EXPECT_TRUE (tabbed.block().empty());
}

TEST (MidiSequencer, StopPauseAndHoldEndSoundingNotesOnce)
{
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 2000 }, { 62, 0, 5 }, { 64, 0, 2000 } }));

    for (int how = 0; how < 3; ++how)
    {
        Rig rig (song);
        rig.transport.play();
        rig.block();
        rig.block();
        if (how == 0) rig.transport.stop();
        if (how == 1) rig.transport.pause();
        if (how == 2) rig.transport.setPlayheadHeld (true);
        EXPECT_EQ (rig.block(), (EventTexts { "0@0 off60", "0@0 off64" })) << how;
        EXPECT_TRUE (rig.block().empty()) << how;
    }
}

TEST (MidiSequencer, NotesThatLeaveTheSongWhileSoundingAreEnded)
{
    const struct { const char* edit; void (*apply) (MusicProject&); EventTexts expected; } cases[] = {
        { "unchanged", [] (MusicProject&) {}, {} },
        { "deleted", [] (MusicProject& s) { s.tracks[0].clips[0].notes.clear(); }, { "0@0 off60" } },
        { "moved later", [] (MusicProject& s) { s.tracks[0].clips[0].notes[0].startTick = 5000; }, { "0@0 off60" } },
        { "shortened", [] (MusicProject& s) { s.tracks[0].clips[0].notes[0].durationTick = 5; }, { "0@0 off60" } },
        { "clip muted", [] (MusicProject& s) { s.tracks[0].clips[0].clipMuted = true; }, { "0@0 off60" } },
        { "re-pitched", [] (MusicProject& s) { s.tracks[0].clips[0].notes[0].pitch = 67; }, { "0@0 off60", "0@0 on67/100" } },
        { "channel changed", [] (MusicProject& s) { s.tracks[0].instrument.midiChannel = 2; },
          { "0@0 off60", "0@0 on60/100 ch2" } },
        { "lengthened", [] (MusicProject& s) { s.tracks[0].clips[0].notes[0].durationTick = 9000; }, {} },
    };

    for (const auto& c : cases)
    {
        auto song = emptySong();
        song.tracks.push_back (track ({ { 60, 0, 2000, 100, "note-a" } }));
        Rig rig (song);
        rig.transport.play();
        rig.block();
        rig.block();

        c.apply (song);
        rig.sequencer.updateProjectSnapshot (song);
        rig.sequencer.waitUntilPlanned();
        EXPECT_EQ (rig.block(), c.expected) << c.edit;

        // Stopping after the edit ends whatever still sounds, and nothing else.
        rig.transport.stop();
        const auto afterStop = rig.block();
        const bool stillSounding = c.expected.empty() || c.expected.size() == 2;
        EXPECT_EQ (afterStop.size(), stillSounding ? 1u : 0u) << c.edit;
    }
}

// Each song handed over, and the edits of one, is planned once; the tracks of a song that left
// are freed with it, whatever plans the blocks played before.
TEST (MidiSequencer, APlanBeforeKeepsNoTrackOfASongThatLeft)
{
    TransportState transport;
    MidiSequencer sequencer;
    sequencer.setTransport (&transport);
    std::vector<std::weak_ptr<const MusicTrack>> left;
    for (int song = 1; song <= 4; ++song)
    {
        auto record = std::make_shared<const MusicTrack> (track ({ { 59 + song, 0, 2000, 100, "note-a" } }));
        sequencer.updateTracks ({ record }, (std::uint64_t) song);
        sequencer.waitUntilPlanned();
        EXPECT_EQ (sequencer.getPlannedSong(), (std::uint64_t) song);
        left.push_back (record);
        record.reset();
        for (size_t before = 0; before + 1 < left.size(); ++before)
            EXPECT_TRUE (left[before].expired()) << "song " << before + 1 << " is still held after song " << song << " came";
        EXPECT_FALSE (left.back().expired()) << "the song handed over last is what the blocks play";
    }

    transport.play();
    EXPECT_EQ (describeEvents (sequencer.generateBlock (0, 512, 48000.0)), concat (kSetup, { "0@0 on63/100" }));
}

TEST (MidiSequencer, AtOneOffsetNoteOffsComeBeforeNoteOns)
{
    // The same pitch struck again exactly where it ends: off then on, so it keeps sounding.
    auto song = emptySong();
    song.tracks.push_back (track ({ { 60, 0, 480 }, { 60, 480, 480 } }));
    Rig rig (song);
    rig.transport.play();
    rig.block();

    EventTexts events;
    ASSERT_TRUE (rig.blockWithEvents (events));
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0].substr (events[0].find (' ')), " off60");
    EXPECT_EQ (events[1].substr (events[1].find (' ')), " on60/100");
    EXPECT_EQ (events[0].substr (0, events[0].find (' ')), events[1].substr (0, events[1].find (' ')));
}

TEST (MidiSequencer, ANoteShorterThanASampleStillStartsBeforeItEnds)
{
    // 300 bpm, 9600 ticks per quarter, 8 kHz: six ticks per sample. A note shorter than a sample
    // lasts one, as in the export.
    auto song = emptySong();
    song.tempoBpm = 300.0f;
    song.ppq = 9600;
    song.tracks.push_back (track ({ { 60, 0, 1 }, { 62, 7, 2 } }));
    Rig rig (song, 8000.0);
    rig.transport.play();
    EXPECT_EQ (rig.block (64), concat (kSetup, { "0@0 on60/100", "0@1 off60", "0@1 on62/100", "0@2 off62" }));
}

TEST (MidiSequencer, EventsLandOnTheFramesTheExportGivesThem)
{
    // Blocks of odd lengths carry a part of a tick from one to the next; every note edge still
    // falls on the frame of its own tick, counted from the start of playback.
    auto song = emptySong();
    for (const int start : { 0, 7, 130, 333, 1001 })
        song.tracks.push_back (track ({ { 60 + start % 12, start, 97 + start } }));

    for (const double rate : { 44100.0, 48000.0 })
        for (const int blockSize : { 64, 333, 512 })
        {
            Rig rig (song, rate);
            rig.transport.play();
            const auto time = TickTime::of (song);
            std::vector<std::string> heard, expected;
            for (int t = 0; t < (int) song.tracks.size(); ++t)
            {
                const auto& note = song.tracks[(size_t) t].clips[0].notes[0];
                expected.push_back (std::to_string (t) + " on " + std::to_string (time.frameAt (note.startTick, rate)));
                expected.push_back (std::to_string (t) + " off " + std::to_string (time.frameAt (note.startTick + note.durationTick, rate)));
            }

            for (int b = 0; b * blockSize < 3 * (int) rate; ++b)
            {
                auto& block = rig.sequencer.generateBlock (rig.transport.getPlayheadTick(), blockSize, rate);
                for (int t = 0; t < block.getNumTracks(); ++t)
                    for (const auto metadata : block.forTrack (t)->getEvents())
                        if (metadata.getMessage().isNoteOnOrOff())
                            heard.push_back (std::to_string (t) + (metadata.getMessage().isNoteOn() ? " on " : " off ")
                                             + std::to_string (b * blockSize + metadata.samplePosition));
                rig.transport.advanceSamples (blockSize, rate);
            }
            std::sort (heard.begin(), heard.end());
            std::sort (expected.begin(), expected.end());
            EXPECT_EQ (heard, expected) << rate << " Hz, blocks of " << blockSize;
        }
}
