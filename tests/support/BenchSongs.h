#pragma once

#include "model/MusicProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Songs the audio benchmarks play; the real-time tests play them too.
namespace BenchSongs
{
    constexpr int numTracks = 16;

    /** A note with a fresh id. */
    inline MusicNote makeNote (int pitch, int startTick, int durationTick, int velocity)
    {
        MusicNote note;
        note.id = juce::Uuid().toString();
        note.pitch = pitch;
        note.startTick = startTick;
        note.durationTick = durationTick;
        note.velocity = velocity;
        return note;
    }

    /** Sixteen tracks of `bars` bars at 120 bpm: fifteen play three-note chords in eighths over the
        General MIDI families, the last plays a drum groove. The song loops. */
    inline MusicProject sixteenTracks (int bars = 4)
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        song.loopEnabled = true;
        song.loopStartTick = 0;
        song.loopEndTick = bars * 4 * 480;

        juce::Random random (7);
        for (int t = 0; t < numTracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            MusicClip clip;
            clip.lengthTick = bars * 4 * 480;
            const bool drums = t == numTracks - 1;
            track.instrument.gmProgram = drums ? -1 : t * 8;
            track.instrument.midiChannel = drums ? 10 : 1;
            track.role = drums ? "drums" : "melody";
            track.volume = 0.25f;

            for (int step = 0; step < bars * 8; ++step)
            {
                const int notesHere = drums ? 2 : 3;
                for (int n = 0; n < notesHere; ++n)
                {
                    const int pitch = drums ? (n == 0 ? 42 : (step % 4 == 0 ? 36 : 38)) : 48 + random.nextInt (24);
                    const int velocity = 80 + random.nextInt (40);
                    clip.notes.push_back (makeNote (pitch, step * 240, drums ? 60 : 220, velocity));
                }
            }
            track.clips.push_back (clip);
            song.tracks.push_back (track);
        }
        song.masterEq.eqEnabled = true;
        song.masterEq.midGainDb = 3.0f;
        song.masterComp.enabled = true;
        return song;
    }

    /** `tracks` tracks (16 by default) of `clipsPerTrack` clips (25) of four bars, `notes` notes in
        all, with the ids and values a real song has. */
    inline MusicProject largeSong (int notes, int tracks = 16, int clipsPerTrack = 25)
    {
        MusicProject project;
        project.tracks.clear();
        project.tabs.clear();
        juce::Random random (42);
        const int notesPerClip = notes / (tracks * clipsPerTrack);
        for (int t = 0; t < tracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.name = "Track " + juce::String (t + 1);
            for (int c = 0; c < clipsPerTrack; ++c)
            {
                MusicClip clip;
                clip.id = juce::Uuid().toString();
                clip.name = "Clip";
                clip.startTick = c * 3840;
                clip.lengthTick = 3840;
                for (int n = 0; n < notesPerClip; ++n)
                    clip.notes.push_back ({ juce::Uuid().toString(), 36 + random.nextInt (60), n * 15,
                                            60 + random.nextInt (400), 40 + random.nextInt (87) });
                track.clips.push_back (std::move (clip));
            }
            project.tracks.push_back (std::move (track));
        }
        project.ensureTabsExist();
        return project;
    }

    /** A three-minute arrangement for sixteen built-in-synthesiser tracks at 120 bpm, as a song is
        usually written: drums, bass, chords held or struck, arpeggios and a few lines over a
        four-chord progression (C, Am, F, G), one chord per bar, 90 bars. */
    inline MusicProject threeMinuteArrangement()
    {
        constexpr int bars = 90, bar = 4 * 480;
        const int roots[] = { 48, 45, 41, 43 };              // C, A, F, G
        const bool minor[] = { false, true, false, false };

        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        juce::Random random (11);

        // voices: 0 the root an octave down, 1 one chord tone at random, more the chord itself.
        struct Part { int program; int octave; int step; int length; int voices; int everyBars; };
        const Part parts[] = {
            { 33, -1, 480, 400, 0, 1 },     // bass: the root on every beat
            { 0, 1, 960, 900, 3, 1 },       // piano: triads on beats 1 and 3
            { 48, 1, 1920, 1900, 3, 1 },    // strings: a held triad per bar
            { 80, 2, 240, 220, 1, 1 },      // lead: a line in eighths
            { 25, 1, 240, 220, 1, 1 },      // guitar: arpeggio in eighths
            { 16, 1, 1920, 1900, 3, 1 },    // organ: a held triad per bar
            { 61, 1, 1920, 240, 3, 2 },     // brass: a stab every other bar
            { 73, 2, 480, 440, 1, 1 },      // flute: a line in quarters
            { 89, 1, 3840, 3800, 4, 2 },    // pad: a four-note chord every other bar
            { 12, 2, 240, 120, 1, 1 },      // marimba: arpeggio in eighths
            { 52, 1, 1920, 1900, 3, 1 },    // choir: a held triad per bar
            { 65, 1, 960, 900, 1, 1 },      // sax: a line in halves
            { 71, 1, 480, 440, 1, 1 },      // clarinet: a line in quarters
            { 46, 1, 240, 200, 1, 1 },      // harp: arpeggio in eighths
            { 4, 1, 960, 400, 3, 1 },       // electric piano: triads on beats 2 and 4 (offset below)
        };

        for (const auto& part : parts)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.instrument.gmProgram = part.program;
            track.volume = 0.3f;
            MusicClip clip;
            clip.lengthTick = bars * bar;
            const int offset = part.program == 4 ? 480 : 0;

            for (int b = 0; b < bars; b += part.everyBars)
            {
                const int chord = b % 4;
                const int tones[] = { roots[chord], roots[chord] + (minor[chord] ? 3 : 4), roots[chord] + 7, roots[chord] + 12 };
                for (int start = offset; start < bar * part.everyBars && start < bar; start += part.step)
                {
                    const int count = std::max (1, part.voices);
                    for (int v = 0; v < count; ++v)
                    {
                        const int tone = part.voices == 0 ? roots[chord] - 12
                                       : part.voices == 1 ? tones[random.nextInt (4)]
                                                          : tones[v];
                        const int velocity = 70 + random.nextInt (40);
                        clip.notes.push_back (makeNote (tone + 12 * part.octave, b * bar + start, part.length, velocity));
                    }
                }
            }
            track.clips.push_back (clip);
            song.tracks.push_back (track);
        }

        MusicTrack drums;
        drums.id = juce::Uuid().toString();
        drums.role = "drums";
        drums.instrument.midiChannel = 10;
        drums.volume = 0.4f;
        MusicClip beat;
        beat.lengthTick = bars * bar;
        for (int eighth = 0; eighth < bars * 8; ++eighth)
        {
            const auto add = [&] (int pitch) { beat.notes.push_back (makeNote (pitch, eighth * 240, 60, 80 + random.nextInt (40))); };
            add (42);
            if (eighth % 4 == 0)
                add (eighth % 8 == 0 ? 36 : 38);
        }
        drums.clips.push_back (beat);
        song.tracks.push_back (drums);

        song.masterEq.eqEnabled = true;
        song.masterEq.midGainDb = 3.0f;
        song.masterComp.enabled = true;
        return song;
    }

    /** Writes a Standard MIDI File (type 1, 480 per quarter) of `notes` notes over `fileTracks`
        tracks after a conductor track of 120 bpm and 4/4: track t is named "Part t+1", plays on
        channel t % 16 + 1 with program t * 8 % 128, in sixteenths, each note sounding a sixteenth.
        Written byte by byte, so that a file of millions of notes takes a moment. The file, or none. */
    inline juce::File writeLargeMidiFile (const juce::File& file, int notes, int fileTracks = 16)
    {
        juce::MemoryOutputStream out;
        const auto writeTrack = [&out] (const juce::MemoryBlock& events)
        {
            out.write ("MTrk", 4);
            out.writeIntBigEndian ((int) events.getSize() + 4);
            out << events;
            out.write ("\x00\xff\x2f\x00", 4);
        };
        out.write ("MThd\x00\x00\x00\x06\x00\x01", 10);
        out.writeShortBigEndian ((short) (fileTracks + 1));
        out.writeShortBigEndian (480);

        juce::MemoryOutputStream conductor;
        conductor.write ("\x00\xff\x51\x03\x07\xa1\x20", 7);   // 500000 us per quarter
        conductor.write ("\x00\xff\x58\x04\x04\x02\x18\x08", 8);
        writeTrack (conductor.getMemoryBlock());

        for (int t = 0; t < fileTracks; ++t)
        {
            const auto channel = (juce::uint8) (t % 16);
            const auto name = "Part " + juce::String (t + 1);
            juce::MemoryOutputStream events;
            events.write ("\x00\xff\x03", 3);
            events.writeByte ((char) name.length());
            events.write (name.toRawUTF8(), (size_t) name.length());
            events.writeByte (0);
            events.writeByte ((char) (0xc0 | channel));
            events.writeByte ((char) (t * 8 % 128));
            const int count = notes / fileTracks + (t < notes % fileTracks ? 1 : 0);
            for (int n = 0; n < count; ++n)
            {
                // A note-on, then a sixteenth (120 ticks: a one-byte delta) later its note-off as a
                // note-on of velocity 0 in running status.
                const auto pitch = (char) (36 + (n * 7 + t) % 60);
                const char on[] = { 0, (char) (0x90 | channel), pitch, 100 };
                events.write (on, 4);
                const char off[] = { 120, pitch, 0 };
                events.write (off, 3);
            }
            writeTrack (events.getMemoryBlock());
        }
        file.getParentDirectory().createDirectory();
        return file.replaceWithData (out.getData(), out.getDataSize()) ? file : juce::File();
    }
}
