/*
 * Builds small MIDI files, writes them to disk and checks what importMidiAsProject makes of them:
 * tracks, notes, tempo, names, summary and error text. The small helpers make single events,
 * midiFile gathers them into tracks with a time base, write saves the file, and describe turns an
 * imported song into text that a case compares as a whole. Tests that compare a summary or an
 * error set the interface language before they import, because those texts are translated.
 */
#include "main/MidiFileImport.h"

#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using Events = std::vector<juce::MidiMessage>;

    // Takes its own copy of the message, stamps it and returns it. Ticks are absolute within the
    // track; they become deltas when the file is written.
    juce::MidiMessage at (double tick, juce::MidiMessage message)
    {
        message.setTimeStamp (tick);
        return message;
    }

    juce::MidiMessage on (double tick, int channel, int pitch, int velocity = 100)
    {
        return at (tick, juce::MidiMessage::noteOn (channel, pitch, (juce::uint8) velocity));
    }

    juce::MidiMessage off (double tick, int channel, int pitch)
    {
        return at (tick, juce::MidiMessage::noteOff (channel, pitch));
    }

    // MIDI stores a tempo as microseconds per quarter note: 100 bpm is 600000 and 20 bpm is
    // 3000000. Rounding matters for tempos that do not divide evenly, such as 140, which becomes
    // 428571.
    juce::MidiMessage tempo (double tick, double bpm)
    {
        return at (tick, juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm)));
    }

    juce::MidiMessage name (const char* text)
    {
        return juce::MidiMessage::textMetaEvent (3, text);
    }

    juce::MidiMessage cc (double tick, int channel, int controller, int value)
    {
        return at (tick, juce::MidiMessage::controllerEvent (channel, controller, value));
    }

    juce::MidiMessage program (double tick, int channel, int number)
    {
        return at (tick, juce::MidiMessage::programChange (channel, number));
    }

    /** A meta event from its raw bytes (FF, type, length, data...). */
    juce::MidiMessage raw (std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        return juce::MidiMessage (data.data(), (int) data.size());
    }

    /** A file of the given tracks at `ppq` ticks per quarter (or SMPTE when smpteFps > 0). */
    juce::MidiFile midiFile (const std::vector<Events>& tracks, int ppq = 480, int smpteFps = 0, int smpteTicks = 0)
    {
        // The SMPTE format wins when smpteFps is above 0, and ppq is then ignored. A ppq of 0 is
        // let through: it makes the file without a time division that the importer has to refuse.
        juce::MidiFile file;
        if (smpteFps > 0)
            file.setSmpteTimeFormat (smpteFps, smpteTicks);
        else
            file.setTicksPerQuarterNote (ppq);
        for (const auto& events : tracks)
        {
            juce::MidiMessageSequence sequence;
            for (const auto& message : events)
                sequence.addEvent (message);
            file.addTrack (sequence);
        }
        return file;
    }

    juce::File write (const juce::MidiFile& midi)
    {
        // One folder serves the whole run, set up at the first call. Each file gets an unused
        // name, so a table can write all its files before the first import without one replacing
        // another. The stream closes on return, before a caller opens the file.
        static const auto folder = TestSupport::freshFolder ("midi-import");
        const auto file = folder.getNonexistentChildFile ("song", ".mid", false);
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
        return file;
    }

    juce::String twoDecimals (float value)
    {
        return juce::String (value, 2);
    }

    /** The imported song as text: a line of song settings, then one line per track. */
    juce::String describe (const MusicProject& song)
    {
        // A note reads as pitch@start+length and velocity, so 60@0+480v100 is pitch 60 for 480
        // ticks, with the start counted from its clip, not from the song. A clip reads as
        // start+length. A program or bank of -1 means that the file set none. After "tabs" come
        // the number of tabs and the number of tracks in the active one, as in 1:2.
        juce::StringArray lines;
        lines.add ("tempo " + juce::String (song.tempoBpm, 1) + " " + juce::String (song.timeSigNumerator) + "/"
                   + juce::String (song.timeSigDenominator) + " ppq " + juce::String (song.ppq) + " master "
                   + twoDecimals (song.masterVolume) + " tabs " + juce::String ((int) song.tabs.size()) + ":"
                   + juce::String ((int) song.getActiveTabTrackIndices().size()));
        for (const auto& track : song.tracks)
        {
            const auto& i = track.instrument;
            juce::String line;
            line << track.name << " | " << track.role << " | " << i.kind << " " << i.preset << " ch" << i.midiChannel
                 << " prog " << i.gmProgram << " bank " << i.gmBankMsb << "/" << i.gmBankLsb << " | cc " << track.midiVolume
                 << "/" << track.midiExpression << "/" << track.midiPan << " vol " << twoDecimals (track.volume) << " pan "
                 << twoDecimals (track.pan) << " |";
            for (const auto& clip : track.clips)
            {
                line << " " << clip.name << " " << clip.startTick << "+" << clip.lengthTick << ":";
                for (const auto& note : clip.notes)
                    line << " " << note.pitch << "@" << note.startTick << "+" << note.durationTick << "v" << note.velocity;
            }
            lines.add (line);
        }
        return lines.joinIntoString ("\n");
    }
}

// File ticks are placed by their time in seconds on a grid of 480 ticks per quarter at the song's
// one tempo. In the first case tick 384, at 96 per quarter, is 4 quarters at 100 bpm and becomes
// 1920. The next 48 ticks are half a quarter at 200 bpm, 0.15 s, and become 120. Tick 768 is 4
// quarters at 200 bpm later, which adds 960 and gives 2880.
TEST (MidiFileImport, FilesBecomeTracksPerFileTrackAndChannelAtTheirRealTime)
{
    struct Case
    {
        const char* what;
        juce::MidiFile file;
        // Shows rules that the case names leave out: a clip starts at its first note and is at
        // least 480 ticks long, and when one file track splits, the later channel is added to the
        // name, as in "Band Ch10".
        const char* expected;
        const char* summary;
    };
    // At 300 bpm a second is 2400 ticks, so 480 file ticks at 1000 bpm, 0.06 s, become 144. At 20
    // bpm a second is 160 ticks, so the 6 s of a quarter at 10 bpm become 960. In SMPTE time 500
    // ticks are 0.5 s, or 480 at 120 bpm. The song's last tick is 536870911: with 1 tick per
    // quarter, tick 1118480 becomes 536870400, and a note that would last 960 ticks keeps 511.
    const Case cases[] = {
        { "tempo 100 then 200: later notes keep their real time on the 100 bpm grid",
          midiFile ({ { tempo (0, 100), tempo (384, 200), raw ({ 0xff, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08 }) },
                      { name ("Lead"), on (0, 1, 60), off (96, 1, 60), on (384, 1, 62), off (432, 1, 62), on (768, 1, 64, 70), off (864, 1, 64) } },
                    96),
          "tempo 100.0 3/4 ppq 480 master 0.80 tabs 1:1\n"
          "Lead | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+3120: 60@0+480v100 62@1920+120v100 64@2880+240v70",
          "Imported 1 tracks / 3 notes (preserved 2 tempo events timing)" },

        { "overlapping notes of one pitch pair first in, first out; a stray note-off is ignored",
          midiFile ({ { name ("Track 1"), on (0, 1, 60, 90), off (50, 1, 61), on (100, 1, 60, 80), off (200, 1, 60), off (300, 1, 60) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+200v90 60@100+200v80",
          "Imported 1 tracks / 2 notes" },

        { "a note never switched off lasts to the track's last event, or 120 ticks",
          midiFile ({ { name ("Keys"), on (0, 1, 62), on (480, 1, 60), off (960, 1, 62) }, { name ("Pad"), on (1000, 1, 64) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:2\n"
          "Keys | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+960: 62@0+960v100 60@480+480v100\n"
          "Pad | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 1000+480: 64@0+120v100",
          "Imported 2 tracks / 3 notes" },

        { "channels 1 and 10 of one file track become two tracks",
          midiFile ({ { name ("Band"), on (0, 10, 36), on (0, 1, 60), off (240, 10, 36), off (480, 1, 60) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:2\n"
          "Band | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+480v100\n"
          "Band Ch10 | drums | builtin_synth GM Drums ch10 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 36@0+240v100",
          "Imported 2 tracks / 2 notes" },

        { "program 33 on channel 2 is a bass named after its sound, with the lane's banks and mix",
          midiFile ({ { name ("TRACK 2"), cc (0, 2, 0, 1), cc (0, 2, 32, 2), program (0, 2, 33), cc (0, 2, 7, 64),
                        cc (0, 2, 11, 100), cc (0, 2, 10, 0), cc (0, 2, 74, 5), on (0, 2, 40), off (480, 2, 40) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Electric Bass (finger) | bass | builtin_synth Electric Bass (finger) ch2 prog 33 bank 1/2 | cc 64/100/0 vol 0.15 pan -1.00 |"
          " Imported MIDI 0+480: 40@0+480v100",
          "Imported 1 tracks / 1 notes" },

        { "placeholder names give way to the instrument's name; others are trimmed",
          midiFile ({ { name ("untitled"), program (0, 1, 90), on (0, 1, 60), off (480, 1, 60) },
                      { name ("MIDI Track 3"), program (0, 1, 0), on (0, 1, 60), off (480, 1, 60) },
                      { name ("New Track"), on (0, 1, 60), off (480, 1, 60) },
                      { name ("  Trackless  "), on (0, 1, 60), off (480, 1, 60) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:4\n"
          "Pad 3 (polysynth) | pad | builtin_synth Pad 3 (polysynth) ch1 prog 90 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+480v100\n"
          "Acoustic Grand Piano | melody | builtin_synth Acoustic Grand Piano ch1 prog 0 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+480v100\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+480v100\n"
          "Trackless | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+480v100",
          "Imported 4 tracks / 4 notes" },

        { "a velocity-0 note-on closes a note; a second one finds nothing to close",
          midiFile ({ { on (0, 1, 60), on (240, 1, 60, 0), on (300, 1, 60, 0) } }),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+480: 60@0+240v100",
          "Imported 1 tracks / 1 notes" },

        { "absurd delta times: a note past the song's last tick is dropped, one running past it ends there",
          midiFile ({ { tempo (0, 20), on (0, 1, 60), off (1, 1, 60), on (1118480, 1, 61), off (1118482, 1, 61),
                        on (268435455.0, 1, 62), off (268435455.0 * 2, 1, 62) } },
                    1),
          "tempo 20.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+536870911: 60@0+480v100 61@536870400+511v100",
          "Imported 1 tracks / 2 notes" },

        { "a tempo above 300 is held to 300 and the notes keep their time in seconds",
          midiFile ({ { tempo (0, 1000), on (480, 1, 60), off (960, 1, 60) } }),
          "tempo 300.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 144+480: 60@0+144v100",
          "Imported 1 tracks / 1 notes" },

        { "a tempo below 20 is held to 20; a time signature over 32 is held to 32",
          midiFile ({ { tempo (0, 10), raw ({ 0xff, 0x58, 0x04, 0x07, 0xff, 0x18, 0x08 }), on (0, 1, 60), off (480, 1, 60) } }),
          "tempo 20.0 7/32 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 0+960: 60@0+960v100",
          "Imported 1 tracks / 1 notes" },

        { "SMPTE time: 25 frames of 40 ticks are 1000 ticks a second",
          midiFile ({ { on (500, 1, 60), off (1000, 1, 60) } }, 0, 25, 40),
          "tempo 120.0 4/4 ppq 480 master 0.80 tabs 1:1\n"
          "Built-in Synth | melody | builtin_synth Built-in Synth ch1 prog -1 bank -1/-1 | cc 100/127/64 vol 0.30 pan 0.00 |"
          " Imported MIDI 480+480: 60@0+480v100",
          "Imported 1 tracks / 1 notes" },
    };

    const ScopedLanguage english (false);
    // In the pairing case, note-ons at 0 and 100 with note-offs at 200 and 300 give two notes of
    // 200 ticks, as the first off closes the older note. A note left open ends at its track's last
    // event: from 480 to 960 is 480 ticks. When the note-on is itself the last event, 120 ticks
    // are used.
    for (const auto& c : cases)
    {
        MusicProject song;
        juce::String summary, error;
        ASSERT_TRUE (importMidiAsProject (write (c.file), song, summary, error)) << c.what << ": " << error;
        EXPECT_EQ (describe (song), c.expected) << c.what;
        EXPECT_EQ (summary, c.summary) << c.what;
    }
}

TEST (MidiFileImport, UnreadableFilesAreRefusedWithAReasonAndLeaveTheSongAlone)
{
    const auto folder = TestSupport::freshFolder ("midi-import-errors");

    const auto text = folder.getChildFile ("notes.mid");
    text.replaceWithText ("this is not a MIDI file");

    // Larger than the limit, and made of zeros that would not parse: the message shows it was not read.
    const auto huge = folder.getChildFile ("huge.mid");
    // resize_file needs an existing file, so it is created first. One byte over the limit is the
    // smallest size that must be refused, and the added bytes read as zeros.
    huge.create();
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), (std::uintmax_t) kMaxMidiImportFileBytes + 1);

    struct Case
    {
        const char* what;
        juce::File file;
        const char* english;
        const char* japanese;
    };
    // The reasons follow what is wrong: no such file, a size over the limit, bytes or a time
    // division that cannot be parsed, or no usable note. In the last case 268435455 quarters at
    // 480 ticks would be tick 128849018400, far beyond the song's last tick 536870911, so its one
    // note is dropped and the file counts as having none.
    const Case cases[] = {
        { "missing", folder.getChildFile ("missing.mid"), "File not found.", "ファイルが見つかりません。" },
        { "a folder", folder, "File not found.", "ファイルが見つかりません。" },
        { "text", text, "MIDI parse failed.", "MIDIファイルを解析できませんでした。" },
        { "over 64 MiB", huge, "This MIDI file is larger than 64 MiB and was not read.",
          "このMIDIファイルは64 MiBを超えるため、読み込みませんでした。" },
        { "no time division", write (midiFile ({ { on (0, 1, 60), off (10, 1, 60) } }, 0)), "MIDI parse failed.",
          "MIDIファイルを解析できませんでした。" },
        { "controllers and programs only", write (midiFile ({ { program (0, 1, 5), cc (0, 1, 7, 90), cc (10, 2, 10, 3) } })),
          "No MIDI notes were found.", "MIDIノートが見つかりませんでした。" },
        { "only notes past the song's last tick", write (midiFile ({ { tempo (0, 20), on (268435455.0, 1, 60) } }, 1)),
          "No MIDI notes were found.", "MIDIノートが見つかりませんでした。" },
    };

    MusicProject song;
    // None of the files asks for 133 bpm, so a song that was reset or partly filled would differ
    // from the copy taken next.
    song.tempoBpm = 133.0f;
    const auto before = song.toJson();
    // All 14 imports, seven cases in two languages, share one song, so a change made by any of
    // them shows in the comparison. The language is set inside the loop, as the message is made
    // during the import.
    for (const auto& c : cases)
        for (const bool japanese : { false, true })
        {
            const ScopedLanguage language (japanese);
            juce::String summary, error;
            EXPECT_FALSE (importMidiAsProject (c.file, song, summary, error)) << c.what;
            EXPECT_EQ (error, japanese ? juce::String::fromUTF8 (c.japanese) : juce::String (c.english)) << c.what;
            EXPECT_EQ (song.toJson(), before) << c.what;
        }
}

TEST (MidiFileImport, AFileMayFillASongToItsTrackLimitButNotPastIt)
{
    // Every file track plays a note on each of the 16 channels: 625 tracks make 10000 lanes.
    auto fileOfTracks = [] (int count)
    {
        std::vector<Events> tracks ((size_t) count);
        for (auto& events : tracks)
            for (int channel = 1; channel <= 16; ++channel)
            {
                events.push_back (on (0, channel, 60));
                events.push_back (off (10, channel, 60));
            }
        return write (midiFile (tracks));
    };

    const ScopedLanguage english (false);
    MusicProject song;
    juce::String summary, error;
    ASSERT_TRUE (importMidiAsProject (fileOfTracks (625), song, summary, error)) << error;
    EXPECT_EQ ((int) song.tracks.size(), MusicProject::kMaxTracks);
    EXPECT_EQ (summary, "Imported 10000 tracks / 10000 notes");

    // 626 file tracks make 10016 lanes, 16 too many. The song already holds the 10000 tracks of
    // the first import, and the count after the refusal shows that they stay.
    EXPECT_FALSE (importMidiAsProject (fileOfTracks (626), song, summary, error));
    EXPECT_EQ (error, "This MIDI file would make more than 10000 tracks, more than a song can hold.");
    EXPECT_EQ ((int) song.tracks.size(), MusicProject::kMaxTracks);
}

TEST (MidiFileImport, TrackNamesAreTheFilesTextRepairedAndHeldToANamesLengthAndComeBackFromTheSongsFile)
{
    // A track name event of a few bytes of any value.
    auto nameOfBytes = [] (const std::string& bytes)
    {
        // The length is stored in one byte, which works for names under 128 bytes; MIDI writes
        // longer lengths in several bytes. The long name is therefore made with textMetaEvent.
        std::vector<juce::uint8> event { 0xff, 0x03, (juce::uint8) bytes.size() };
        event.insert (event.end(), bytes.begin(), bytes.end());
        return juce::MidiMessage (event.data(), (int) event.size());
    };
    const auto longName = std::string (100000, 'x');
    const auto longNameEvent = juce::MidiMessage::textMetaEvent (3, longName);

    struct Case
    {
        const char* what;
        juce::MidiMessage nameEvent;
        juce::String expected;
        bool twoChannels;
    };
    // Text ends at the first NUL, a byte that is not valid UTF-8 becomes the replacement
    // character, and valid Japanese passes unchanged. A long name keeps its first 512 characters.
    // The first name is built with its length of 6, because a plain literal would end at the NUL
    // before the importer saw the rest.
    const Case cases[] = {
        { "text after a NUL", nameOfBytes (std::string ("Lead\0H", 6)), "Lead", false },
        { "a byte that starts no UTF-8 sequence", nameOfBytes ("Bass\xff"), juce::String::fromUTF8 ("Bass\xef\xbf\xbd"), false },
        { "lone continuation bytes, one of which reads as a NUL unrepaired", nameOfBytes ("Z\x83`\x80H"),
          juce::String::fromUTF8 ("Z\xef\xbf\xbd`\xef\xbf\xbdH"), false },
        { "Japanese", nameOfBytes ("\xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e"), juce::String::fromUTF8 ("\xe3\x83\x94\xe3\x82\xa2\xe3\x83\x8e"), false },
        { "a name of 100000 characters", longNameEvent, juce::String (longName.substr (0, 512)), false },
        { "a long name shared by two channels", longNameEvent, juce::String (longName.substr (0, 512)), true },
    };

    for (const auto& c : cases)
    {
        Events events { c.nameEvent, on (0, 1, 60), off (10, 1, 60) };
        // Gives the file track a second channel and so a second song track. Only the first track's
        // name is compared, but the second one still goes through the round trip below.
        if (c.twoChannels)
            events.insert (events.end(), { on (0, 2, 64), off (10, 2, 64) });

        MusicProject song;
        juce::String summary, error;
        ASSERT_TRUE (importMidiAsProject (write (midiFile ({ events })), song, summary, error)) << c.what << ": " << error;
        ASSERT_EQ (song.tracks.size(), c.twoChannels ? 2u : 1u) << c.what;
        const auto& name = song.tracks[0].name;
        EXPECT_EQ (name.length(), c.expected.length()) << c.what;
        EXPECT_TRUE (name == c.expected) << c.what << ": " << name.substring (0, 40);

        // A name that the song accepts but that loading would shorten or repair differently makes
        // the two JSON texts differ.
        MusicProject loaded;
        ASSERT_TRUE (loaded.fromJson (song.toJson())) << c.what;
        EXPECT_TRUE (loaded.toJson() == song.toJson()) << c.what << ": the song changed on its way through its file";
    }
}

TEST (MidiFileImport, TheSummaryIsInTheInterfaceLanguage)
{
    // Three tempo events make the summary mention the kept timing; with a single one the sentence
    // has no such part, as the first test shows.
    const auto file = write (midiFile ({ { tempo (0, 90), tempo (960, 120), tempo (1920, 140), on (0, 1, 60), off (10, 1, 60) } }));

    // Set before the import: the summary and the name of the tab are made in the language in force
    // at that moment, and the tab's name is then part of the song.
    const ScopedLanguage japanese (true);
    MusicProject song;
    juce::String summary, error;
    ASSERT_TRUE (importMidiAsProject (file, song, summary, error)) << error;
    EXPECT_EQ (summary, juce::String::fromUTF8 ("1トラック / 1ノートをインポートしました（3件のテンポイベントのタイミングを保持）"));
    EXPECT_EQ (song.tabs.size(), 1u);
    EXPECT_EQ (song.tabs[0].name, juce::String::fromUTF8 ("タブ 1"));
}
