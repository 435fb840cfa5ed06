/*
 * Builds small songs, tracks and clips from plain numbers, and writes a MIDI file, so that tests
 * know the ticks and pitches in advance. The whole-song builders start from the same bare song and
 * append tracks made by one helper, whose ids come from the name and so repeat from run to run.
 * Tracks built from a note list get random ids instead. Values are stored as given, without range
 * checks.
 */
#include "support/SongBuilders.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace SongBuilders
{
    MusicProject emptySong (int ppq)
    {
        MusicProject song;
        // Cleared whatever a default MusicProject holds, so tracks pushed by the other builders
        // start at index 0.
        song.tracks.clear();
        song.tabs.clear();
        song.tempoBpm = 120.0f;
        song.ppq = ppq;
        song.masterVolume = 1.0f;   // at unity: the tests measure the synthesiser's own level
        return song;
    }

    MusicNote note (const juce::String& id, int pitch, int start, int duration, int velocity)
    {
        MusicNote made;
        made.id = id;
        made.pitch = pitch;
        made.startTick = start;
        made.durationTick = duration;
        made.velocity = velocity;
        return made;
    }

    MusicTrack track (std::initializer_list<NoteSpec> notes, int clipStart)
    {
        MusicTrack t;
        t.id = juce::Uuid().toString();
        t.name = "Track";
        t.volume = 1.0f;   // at unity, as the song's master
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.startTick = clipStart;
        // Four quarter notes at 480 ppq. It does not grow with the notes, so one starting at tick
        // 2000 lies beyond the clip's end.
        clip.lengthTick = 1920;
        for (const auto& spec : notes)
        {
            MusicNote note;
            note.id = spec.id;
            note.pitch = spec.pitch;
            note.startTick = spec.startTick;
            note.durationTick = spec.durationTick;
            note.velocity = spec.velocity;
            clip.notes.push_back (note);
        }
        t.clips.push_back (clip);
        return t;
    }

    MusicTrack pluginTrack (MusicTrack t)
    {
        t.instrument.kind = "vst3";
        t.instrument.pluginId = "Test Instrument";
        t.instrument.midiChannel = 5;
        return t;
    }

    MusicClip clipWithOneNote (const juce::String& id, int start, int length, int noteStart, int noteLength)
    {
        MusicClip clip;
        clip.id = id;
        clip.name = id;
        clip.startTick = start;
        clip.lengthTick = length;
        clip.notes.push_back (note (id + "-n", 60, noteStart, noteLength));
        return clip;
    }

    MusicTrack trackWithClip (const juce::String& name, const juce::String& role, int start, int length, int notes)
    {
        MusicTrack track;
        // Lower case without spaces: "Lead Pad" gives "track-leadpad" and its clip
        // "track-leadpad-clip". Two tracks of one name would share both ids.
        track.id = "track-" + name.toLowerCase().removeCharacters (" ");
        track.name = name;
        track.role = role;

        MusicClip clip;
        clip.id = track.id + "-clip";
        clip.name = name + " clip";
        clip.startTick = start;
        clip.lengthTick = length;
        for (int i = 0; i < notes; ++i)
        {
            MusicNote note;
            note.id = "n" + juce::String (i);
            // Climbs one octave and wraps: i = 13 has pitch 61 and starts at tick 130.
            note.pitch = 60 + i % 12;
            note.startTick = i * 10;
            note.durationTick = 5;
            note.velocity = 90;
            clip.notes.push_back (note);
        }
        track.clips.push_back (clip);
        return track;
    }

    MusicProject twoTabSong (int ppq)
    {
        auto song = emptySong (ppq);
        song.tracks.push_back (trackWithClip ("Keys", "chords", 0, 4 * ppq, 4));
        song.tracks.push_back (trackWithClip ("Bass", "bass", 2 * ppq, 4 * ppq, 2));
        song.tracks.push_back (trackWithClip ("Pad", "pad", 0, 4 * ppq, 1));
        // The numbers are positions in song.tracks, so they depend on the order of the pushes
        // above.
        song.tabs = { { "tab-a", "A", { 0 } }, { "tab-b", "B", { 1, 2 } } };
        song.activeTabIndex = 1;
        return song;
    }

    // The end comes from the clip's length, not its notes: with endTick 1920, four notes are over
    // by tick 35.
    MusicProject songEndingAt (int endTick, int notes)
    {
        auto project = emptySong();
        project.tracks.push_back (trackWithClip ("Piano", "chords", 0, endTick, notes));
        return project;
    }

    MusicProject keysTracks (int count)
    {
        auto project = emptySong();
        for (int i = 0; i < count; ++i)
            project.tracks.push_back (trackWithClip ("T" + juce::String (i), "keys", 0, 1920, 2));
        return project;
    }

    juce::File writeMidiFile (const juce::File& file, double bpm, int numerator, int denominator, int notes)
    {
        juce::MidiMessageSequence track;
        // Tempo is stored as whole microseconds per quarter note: 120 bpm gives 500000, 140 bpm
        // rounds to 428571. bpm must be above zero.
        track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60000000.0 / bpm)), 0.0);
        track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator), 0.0);
        for (int i = 0; i < notes; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, 60 + i, (juce::uint8) 100), i * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, 60 + i), i * 480.0 + 240.0);
        }
        track.updateMatchedPairs();

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        // FileOutputStream appends to an existing file, so an old one must go first or its bytes
        // would stay ahead of the new header.
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! midi.writeTo (out))
            return {};
        return file;
    }
}
