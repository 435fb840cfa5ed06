/*
 * Exports small songs as MIDI files, reads them back with JUCE and compares the events with what
 * the song should have produced. A song goes from SongBuilders through MidiExporter::exportMidi to
 * disk, then through readMidi into text lines from describe, or into note pairs. Track 0 of a file
 * holds tempo and time signature, so loops over the song's tracks start at 1. Several tests export
 * every case to the same path and so rely on each export replacing the previous file. The failure
 * tests look at the return value, the message and what is left in the folder.
 */
#include "export/MidiExporter.h"
#include "model/MusicProject.h"

#include "support/SongBuilders.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
    // Check ok before using the other two: type stays -1 and the file may be empty when reading
    // failed.
    struct ReadBack
    {
        bool ok = false;
        int type = -1;
        juce::MidiFile file;
    };

    ReadBack readMidi (const juce::File& path)
    {
        ReadBack result;
        juce::FileInputStream in (path);
        // The && keeps the parser away from a stream that did not open. The true asks JUCE to pair
        // note-ons with note-offs, which the tests reading noteOffObject depend on.
        result.ok = in.openedOk() && result.file.readFrom (in, true, &result.type);
        return result;
    }

    // The tempo event stores microseconds per quarter note in three bytes, highest first: 7, 161,
    // 32 gives 458752 + 41216 + 32 = 500000, or 120 bpm. Nothing is checked here, so pass only a
    // tempo event.
    int tempoMicroseconds (const juce::MidiMessage& m)
    {
        const auto* data = m.getMetaEventData();
        return (data[0] << 16) | (data[1] << 8) | data[2];
    }

    /** Every event of a track as "tick:description", in file order. */
    juce::StringArray describe (const juce::MidiMessageSequence& track)
    {
        juce::StringArray lines;
        for (const auto* holder : track)
        {
            const auto& m = holder->message;
            const auto tick = juce::String ((int) m.getTimeStamp()) + ":";
            // JUCE's defaults treat a note-on with velocity 0 as a note-off, so such an event
            // lands in the next branch. Events of kinds not listed here, such as end-of-track, add
            // no line.
            if (m.isNoteOn())
                lines.add (tick + "on " + juce::String (m.getNoteNumber()) + " v" + juce::String (m.getVelocity()) + " ch" + juce::String (m.getChannel()));
            else if (m.isNoteOff())
                lines.add (tick + "off " + juce::String (m.getNoteNumber()));
            else if (m.isController())
                lines.add (tick + "cc" + juce::String (m.getControllerNumber()) + "=" + juce::String (m.getControllerValue()) + " ch" + juce::String (m.getChannel()));
            else if (m.isProgramChange())
                lines.add (tick + "program " + juce::String (m.getProgramChangeNumber()) + " ch" + juce::String (m.getChannel()));
            else if (m.isTrackNameEvent())
                lines.add (tick + "name " + m.getTextFromTextMetaEvent());
        }
        return lines;
    }

    MusicProject midiTwoTrackSong()
    {
        auto song = SongBuilders::emptySong();
        song.tempoBpm = 90.0f;
        song.timeSigNumerator = 7;
        song.timeSigDenominator = 8;

        // Every setting gets a different number, so two values swapped by the exporter would show
        // up in the text.
        auto lead = SongBuilders::track ({ { 60, 0, 240, 96 }, { 64, 480, 240, 80 } });
        lead.name = "Lead";
        lead.instrument.midiChannel = 3;
        lead.instrument.gmProgram = 81;
        lead.instrument.gmBankMsb = 2;
        lead.instrument.gmBankLsb = 5;
        lead.midiVolume = 100;
        lead.midiPan = 20;
        lead.midiExpression = 90;
        song.tracks.push_back (lead);

        // The clip starts at tick 960 and the note at 0 within it, so the file must have the note
        // at 960.
        auto drums = SongBuilders::track ({ { 36, 0, 120 } }, 960);
        drums.name = "Drums";
        drums.instrument.midiChannel = 10;
        // Set on purpose although channel 10 must not get a program change: the expected events
        // show it being left out.
        drums.instrument.gmProgram = 25;
        song.tracks.push_back (drums);
        return song;
    }
}

TEST (MidiExporter, WritesAConductorTrackAndOneTrackPerSongTrack)
{
    const auto out = TestSupport::freshFolder ("midi-roundtrip").getChildFile ("song.mid");
    juce::String error;
    ASSERT_TRUE (MidiExporter::exportMidi (midiTwoTrackSong(), out, &error)) << error;
    EXPECT_TRUE (error.isEmpty());

    const auto back = readMidi (out);
    ASSERT_TRUE (back.ok);
    // Type 1 is the layout with several tracks played together, the first of them carrying the
    // tempo.
    EXPECT_EQ (back.type, 1);
    EXPECT_EQ (back.file.getTimeFormat(), 480);
    ASSERT_EQ (back.file.getNumTracks(), 3);

    const auto& conductor = *back.file.getTrack (0);
    ASSERT_GE (conductor.getNumEvents(), 2);   // the reader adds an end-of-track event
    ASSERT_TRUE (conductor.getEventPointer (0)->message.isTempoMetaEvent());
    // 60000000 / 90 is 666666.67, and the exporter drops the fraction instead of rounding up.
    EXPECT_EQ (tempoMicroseconds (conductor.getEventPointer (0)->message), 666666);
    int numerator = 0, denominator = 0;
    conductor.getEventPointer (1)->message.getTimeSignatureInfo (numerator, denominator);
    EXPECT_EQ (numerator, 7);
    EXPECT_EQ (denominator, 8);

    // The comparison covers order as well as content. The bank numbers (cc0, cc32) must precede
    // the program change, since a bank choice takes effect only with the next one, and all of the
    // set-up must precede the first note at the same tick. Note-offs fall at start plus length: 0
    // + 240 and 480 + 240.
    EXPECT_EQ (describe (*back.file.getTrack (1)),
               juce::StringArray ({ "0:cc0=2 ch3", "0:cc32=5 ch3", "0:program 81 ch3", "0:cc7=100 ch3", "0:cc10=20 ch3",
                                    "0:cc11=90 ch3", "0:on 60 v96 ch3", "0:name Lead", "240:off 60", "480:on 64 v80 ch3",
                                    "720:off 64" }));

    // Channel 10 plays the drum kit: no program change there.
    EXPECT_EQ (describe (*back.file.getTrack (2)),
               juce::StringArray ({ "0:cc7=127 ch10", "0:cc10=64 ch10", "0:cc11=127 ch10", "0:name Drums",
                                    "960:on 36 v100 ch10", "1080:off 36" }));
}

TEST (MidiExporter, TracksThatWouldShareAChannelWithDifferentSoundsGetChannelsOfTheirOwn)
{
    struct Source
    {
        int channel;
        int program;
        bool muted = false;
    };

    struct Case
    {
        const char* what;
        std::vector<Source> tracks;
        const char* exported;   // "channel/program" of each exported track; "-" for no program change
    };

    // Seventeen tracks all ask for channel 1 with different programs, so none can share until the
    // 15 channels other than 10 are used up.
    std::vector<Source> seventeen;
    juce::StringArray seventeenExpected;
    for (int t = 0; t < 17; ++t)
    {
        seventeen.push_back ({ 1, t });
        // Tracks 0 to 8 get channels 1 to 9, tracks 9 to 14 skip the drum channel and get 11 to
        // 16, and the last two fall back to the channel they asked for.
        const int channel = t < 9 ? t + 1 : t < 15 ? t + 2 : 1;
        seventeenExpected.add (juce::String (channel) + "/" + juce::String (t));
    }
    // Needs a name of its own: the table below keeps only a raw pointer into this text, which must
    // live until the loop is done.
    const auto seventeenText = seventeenExpected.joinIntoString (" ");

    // A track that clashes moves to the lowest channel no other track has or asks for. With 2/0,
    // 2/40, 1/33 and 4/1, the second track cannot stay on 2, finds 1 and 4 claimed further down,
    // and gets 3. Sharing is allowed when the program is the same too, as in 5/12 twice. A muted
    // track is not exported and claims nothing.
    const Case cases[] = {
        { "four melodic tracks on channel 1 and the drums",
          { { 1, 0 }, { 1, 24 }, { 1, 33 }, { 1, 48 }, { 10, -1 } }, "1/0 2/24 3/33 4/48 10/-" },
        { "distinct channels stay as they are; drum tracks share channel 10",
          { { 3, 5 }, { 16, 7 }, { 10, 25 }, { 1, 80 }, { 10, -1 } }, "3/5 16/7 10/- 1/80 10/-" },
        { "a channel a later track names itself is not given away",
          { { 2, 0 }, { 2, 40 }, { 1, 33 }, { 4, 1 } }, "2/0 3/40 1/33 4/1" },
        { "tracks set up alike keep sharing",
          { { 5, 12 }, { 5, 12 }, { 5, 13 } }, "5/12 5/12 1/13" },
        { "a muted track leaves its channel to the next",
          { { 1, 0, true }, { 1, 24 }, { 1, 33 } }, "1/24 2/33" },
        { "seventeen melodic tracks share only past the fifteenth", seventeen, seventeenText.toRawUTF8() },
    };

    const auto out = TestSupport::freshFolder ("midi-channels").getChildFile ("channels.mid");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto song = SongBuilders::emptySong();
        for (const auto& source : c.tracks)
        {
            auto track = SongBuilders::track ({ { 60, 0, 240 } });
            track.instrument.midiChannel = source.channel;
            track.instrument.gmProgram = source.program;
            track.muted = source.muted;
            song.tracks.push_back (track);
        }
        ASSERT_TRUE (MidiExporter::exportMidi (song, out, nullptr));

        const auto back = readMidi (out);
        ASSERT_TRUE (back.ok);
        juce::StringArray exported;
        for (int t = 1; t < back.file.getNumTracks(); ++t)
        {
            // Every channel event of a track, notes included, is on the one channel it was given.
            std::set<int> channels;
            // Stays "-" when the track has no program change, as expected on channel 10.
            juce::String program ("-");
            for (const auto* holder : *back.file.getTrack (t))
            {
                const auto& m = holder->message;
                // Meta events such as the track name report channel 0 and must not count as a
                // second channel.
                if (m.getChannel() > 0)
                    channels.insert (m.getChannel());
                if (m.isProgramChange())
                    program = juce::String (m.getProgramChangeNumber());
            }
            // Also stops the test before begin() would be dereferenced on an empty set.
            ASSERT_EQ (channels.size(), 1u) << "track " << t;
            exported.add (juce::String (*channels.begin()) + "/" + program);
        }
        EXPECT_EQ (exported.joinIntoString (" "), c.exported);
    }
}

TEST (MidiExporter, TempoTimeSignatureAndProgramRules)
{
    struct Case { float bpm; int numerator; int denominator; int channel; int expectedTempo; int expectedNumerator; bool programChange; };
    // The tempos give 60000000 / bpm: 500000, 666666, 200000 and 3000000. A numerator of 0 is
    // raised to 1 and 32 is lowered to 16. Channels 9 and 10 stand side by side to show that only
    // the drum channel loses its program change.
    const Case cases[] = {
        { 120.0f, 4, 4, 9, 500000, 4, true },
        { 90.0f, 0, 4, 10, 666666, 1, false },
        { 300.0f, 3, 4, 1, 200000, 3, true },
        { 20.0f, 32, 16, 16, 3000000, 16, true },
    };
    const auto folder = TestSupport::freshFolder ("midi-rules");
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        song.tempoBpm = c.bpm;
        song.timeSigNumerator = c.numerator;
        song.timeSigDenominator = c.denominator;
        auto track = SongBuilders::track ({ { 60, 0, 480 } });
        track.instrument.midiChannel = c.channel;
        track.instrument.gmProgram = 5;
        song.tracks.push_back (track);

        const auto out = folder.getChildFile ("rules.mid");
        ASSERT_TRUE (MidiExporter::exportMidi (song, out, nullptr));
        const auto back = readMidi (out);
        ASSERT_TRUE (back.ok);
        EXPECT_EQ (tempoMicroseconds (back.file.getTrack (0)->getEventPointer (0)->message), c.expectedTempo) << c.bpm;
        int numerator = 0, denominator = 0;
        // Relies on the time signature being the second event, right after the tempo.
        back.file.getTrack (0)->getEventPointer (1)->message.getTimeSignatureInfo (numerator, denominator);
        EXPECT_EQ (numerator, c.expectedNumerator);
        // The whole line is matched, so a program change sent on another channel would not count
        // as found.
        EXPECT_EQ (describe (*back.file.getTrack (1)).contains ("0:program 5 ch" + juce::String (c.channel)), c.programChange) << c.channel;
    }
}

TEST (MidiExporter, BackToBackNotesOfOnePitchKeepTheirLengths)
{
    // Listed out of order on purpose: the second note starts where the first ends.
    auto song = SongBuilders::emptySong();
    // At ticks 480 and 960 one note ends just as the next begins on the same pitch. The note-off
    // has to come first there, or it would be taken as the end of the new note.
    song.tracks.push_back (SongBuilders::track ({ { 62, 480, 480 }, { 62, 0, 480 }, { 62, 960, 240 } }));
    const auto out = TestSupport::freshFolder ("midi-legato").getChildFile ("legato.mid");
    ASSERT_TRUE (MidiExporter::exportMidi (song, out, nullptr));

    const auto back = readMidi (out);
    ASSERT_TRUE (back.ok);
    const auto& track = *back.file.getTrack (1);
    std::vector<std::pair<int, int>> notes;   // start, length
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto* holder = track.getEventPointer (i);
        if (holder->message.isNoteOn())
        {
            // A null here means the reader found no end for the note; the lines below would
            // dereference it.
            ASSERT_NE (holder->noteOffObject, nullptr);
            notes.emplace_back ((int) holder->message.getTimeStamp(),
                                (int) (holder->noteOffObject->message.getTimeStamp() - holder->message.getTimeStamp()));
        }
    }
    EXPECT_EQ (notes, (std::vector<std::pair<int, int>> { { 0, 480 }, { 480, 480 }, { 960, 240 } }));
}

TEST (MidiExporter, MuteAndSoloChooseTheTracksAndMutedClipsKeepOnlyTheSetUp)
{
    auto song = SongBuilders::emptySong();
    for (const char* name : { "A", "B", "C" })
    {
        auto track = SongBuilders::track ({ { 60, 0, 480 } });
        track.name = name;
        song.tracks.push_back (track);
    }
    const auto out = TestSupport::freshFolder ("midi-select").getChildFile ("select.mid");

    struct Case { bool muteA, soloB, soloC, muteC; juce::StringArray names; };
    // Without any solo, mute alone removes a track. Once a track is soloed, those without solo
    // drop out, and mute still beats solo: with B and C soloed and C muted, only B remains. In the
    // last row nothing is left, yet the export is expected to succeed with no named track.
    const Case cases[] = {
        { true, false, false, false, { "B", "C" } },
        { false, true, false, false, { "B" } },
        { false, true, true, true, { "B" } },
        { false, false, true, true, {} },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row keeps the flags of one case out of the next.
        auto variant = song;
        variant.tracks[0].muted = c.muteA;
        variant.tracks[1].solo = c.soloB;
        variant.tracks[2].solo = c.soloC;
        variant.tracks[2].muted = c.muteC;
        ASSERT_TRUE (MidiExporter::exportMidi (variant, out, nullptr));
        const auto back = readMidi (out);
        ASSERT_TRUE (back.ok);
        juce::StringArray names;
        for (int t = 1; t < back.file.getNumTracks(); ++t)
            for (const auto* holder : *back.file.getTrack (t))
                if (holder->message.isTrackNameEvent())
                    names.add (holder->message.getTextFromTextMetaEvent());
        EXPECT_EQ (names, c.names) << c.names.joinIntoString (",");
    }

    // Muted clips do not make the export fail, unlike a song without any notes. Each track is
    // still written with its volume, pan, expression and name, just without notes, which makes
    // four tracks with the conductor.
    auto mutedClips = song;
    for (auto& track : mutedClips.tracks)
        track.clips[0].clipMuted = true;
    ASSERT_TRUE (MidiExporter::exportMidi (mutedClips, out, nullptr));
    const auto back = readMidi (out);
    ASSERT_EQ (back.file.getNumTracks(), 4);
    EXPECT_EQ (describe (*back.file.getTrack (1)), juce::StringArray ({ "0:cc7=127 ch1", "0:cc10=64 ch1", "0:cc11=127 ch1", "0:name A" }));
}

TEST (MidiExporter, ReExportReplacesTheWholeFile)
{
    const auto out = TestSupport::freshFolder ("midi-twice").getChildFile ("twice.mid");
    // Writes 120000 characters first, far more than the MIDI file needs, so that a leftover tail
    // would show up in the size check below.
    ASSERT_TRUE (out.replaceWithText (juce::String::repeatedString ("old content ", 10000)));

    ASSERT_TRUE (MidiExporter::exportMidi (midiTwoTrackSong(), out, nullptr));
    juce::MemoryBlock first;
    ASSERT_TRUE (out.loadFileAsData (first));
    ASSERT_TRUE (MidiExporter::exportMidi (midiTwoTrackSong(), out, nullptr));
    juce::MemoryBlock second;
    ASSERT_TRUE (out.loadFileAsData (second));

    EXPECT_LT (first.getSize(), 1000u);
    // The same song must give the same bytes, so nothing that varies between runs may enter the
    // file.
    EXPECT_EQ (first, second);
    // Only the output itself may be in the folder; a temporary file left behind would make it two.
    EXPECT_EQ (out.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (MidiExporter, FailuresExplainThemselvesAndKeepTheOldFile)
{
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("midi-fail");
    juce::String error;

    // The track exists but holds no note at all, which is refused, whereas notes in muted clips
    // are not.
    auto silent = SongBuilders::emptySong();
    silent.tracks.push_back (SongBuilders::track ({}));
    EXPECT_FALSE (MidiExporter::exportMidi (silent, folder.getChildFile ("x.mid"), &error));
    EXPECT_EQ (error, "There are no MIDI notes to export.");

    // A default File has an empty path, which stands for no file chosen.
    EXPECT_FALSE (MidiExporter::exportMidi (midiTwoTrackSong(), juce::File(), &error));
    EXPECT_EQ (error, "Choose an output file before exporting MIDI.");

    // An ordinary file blocks the folder path. Whether it is the direct parent or sits further up,
    // the message is the same and names the folder that was needed.
    const auto plainFile = folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("keep"));
    EXPECT_FALSE (MidiExporter::exportMidi (midiTwoTrackSong(), plainFile.getChildFile ("sub/x.mid"), &error));
    EXPECT_EQ (error, "Could not create the MIDI export folder:\n" + plainFile.getChildFile ("sub").getFullPathName());
    EXPECT_FALSE (MidiExporter::exportMidi (midiTwoTrackSong(), plainFile.getChildFile ("x.mid"), &error));
    EXPECT_EQ (error, "Could not create the MIDI export folder:\n" + plainFile.getFullPathName());

    // A folder stands where the file should go: it is left as it was, and no temporary file remains.
    const auto occupied = folder.getChildFile ("occupied.mid");
    // create() also makes the missing parent, which turns occupied.mid into a folder with
    // something in it.
    ASSERT_TRUE (occupied.getChildFile ("inside.txt").create());
    EXPECT_FALSE (MidiExporter::exportMidi (midiTwoTrackSong(), occupied, &error));
    EXPECT_EQ (error, "Could not replace existing output file.");
    EXPECT_TRUE (occupied.getChildFile ("inside.txt").existsAsFile());
    // Counts only files directly in the folder, so occupied.mid is left out and "plain" is the one
    // expected. None of the failed exports above may have added another.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    const ScopedLanguage japanese (true);
    EXPECT_FALSE (MidiExporter::exportMidi (silent, folder.getChildFile ("x.mid"), &error));
    EXPECT_EQ (error, juce::String::fromUTF8 ("書き出すMIDIノートがありません。"));
}

TEST (MidiExporter, ANoteStruckAgainBeforeItEndsEndsWhereTheNewOneStartsAndTheNewOneKeepsItsLength)
{
    // Pitch, start and length of each note of one clip at 480 ticks a quarter; what JUCE's reader
    // pairs back: "on-off" per note-on, in file order.
    const struct
    {
        const char* name;
        std::initializer_list<SongBuilders::NoteSpec> notes;
        const char* expected;
    } cases[] = {
        { "re-struck inside the first", { { 60, 0, 960 }, { 60, 480, 1440 } }, "60@0-480 60@480-1920" },
        { "the second ends inside the first", { { 60, 0, 1920 }, { 60, 480, 480 } }, "60@0-480 60@480-960" },
        { "three strikes", { { 62, 0, 960 }, { 62, 240, 960 }, { 62, 480, 960 } }, "62@0-240 62@240-480 62@480-1440" },
        { "struck twice at once: one note", { { 64, 0, 480 }, { 64, 0, 960 } }, "64@0-960" },
        { "other pitches overlap freely", { { 60, 0, 960 }, { 67, 480, 960 } }, "60@0-960 67@480-1440" },
        { "back to back", { { 60, 0, 480 }, { 60, 480, 480 } }, "60@0-480 60@480-960" },
    };

    // In "three strikes" the notes start at 0, 240 and 480 and are 960 long. The first two are cut
    // at the next start, giving 0-240 and 240-480, and the last runs its full length to 1440. A
    // cut note does not resume: in the second case the first note would have lasted to 1920, but
    // nothing sounds after 960.
    const auto out = TestSupport::freshFolder ("midi-restruck").getChildFile ("restruck.mid");
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong (480);
        song.tracks.push_back (SongBuilders::track (c.notes));
        ASSERT_TRUE (MidiExporter::exportMidi (song, out, nullptr)) << c.name;

        auto back = readMidi (out);
        ASSERT_TRUE (back.ok) << c.name;
        ASSERT_EQ (back.file.getNumTracks(), 2) << c.name;
        // getTrack gives read-only access, and pairing changes the sequence, so the work is done
        // on a copy.
        juce::MidiMessageSequence track (*back.file.getTrack (1));
        track.updateMatchedPairs();

        juce::StringArray notes;
        int ons = 0, offs = 0;
        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            const auto& m = track.getEventPointer (i)->message;
            // Counted apart from the text, because a note-off that belongs to no note would leave
            // the list of notes unchanged.
            offs += m.isNoteOff() ? 1 : 0;
            if (! m.isNoteOn())
                continue;
            ++ons;
            // JUCE returns 0 for a note without a matching end, so a missing note-off would read
            // as "60@480-0" and fail the comparison.
            notes.add (juce::String (m.getNoteNumber()) + "@" + juce::String ((int) m.getTimeStamp()) + "-"
                       + juce::String ((int) track.getTimeOfMatchingKeyUp (i)));
        }
        EXPECT_EQ (notes.joinIntoString (" "), c.expected) << c.name;
        EXPECT_EQ (offs, ons) << c.name << ": no stray note-off";
    }
}
