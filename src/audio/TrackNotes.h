#pragma once

#include "model/MusicTrack.h"
#include "model/TickMath.h"
#include "model/TickTime.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** The notes of a track as playback and export both play them: the one place where notes become
    timed events, for playback, the audio export and the MIDI file alike. Playback (MidiSequencer)
    and the offline render (export) differ only where running live asks for it, and each says so
    beside its code: playback chases notes that already sound when it starts or jumps, ends notes
    that leave the song while they sound, and follows loops; the render starts at tick 0 and cuts
    held notes at its last frame. */
namespace TrackNotes
{
    /** One note on the song's time line, held to the note ranges of the song. */
    struct Note
    {
        std::int64_t startTick;   // clip start + note start
        std::int64_t endTick;     // startTick + duration (at least one tick)
        int pitch;                // 0..127
        int velocity;             // 1..127
        int clipIndex, noteIndex; // where the note sits in the track
    };

    /** The MIDI channel of the track's notes: 1 for a plug-in instrument (it listens on channel
        1), else the instrument's own channel. */
    inline int channelOf (const MusicTrack& track) noexcept
    {
        return track.instrument.isPlugin() ? 1 : MusicInstrument::kMidiChannelRange.clamp (track.instrument.midiChannel);
    }

    /** The notes of the track's clips that are not muted, as they sound, ordered by start and then
        pitch. Notes past their clip's end play. A track plays one voice per pitch, and a note-off
        ends every voice of its pitch: so a note struck again before the same pitch has ended is
        ended where the new one starts, and the new one sounds to its own end. Of notes of one pitch
        struck at the same tick, the last in clip and note order sounds. */
    inline std::vector<Note> notesOf (const MusicTrack& track)
    {
        std::vector<Note> notes;
        for (size_t c = 0; c < track.clips.size(); ++c)
        {
            const auto& clip = track.clips[c];
            if (clip.clipMuted)
                continue;

            for (size_t n = 0; n < clip.notes.size(); ++n)
            {
                const auto& note = clip.notes[n];
                const auto start = (std::int64_t) clip.startTick + note.startTick;
                notes.push_back ({ start, start + TickMath::clampLength (note.durationTick),
                                   MusicNote::kPitchRange.clamp (note.pitch), MusicNote::kVelocityRange.clamp (note.velocity),
                                   (int) c, (int) n });
            }
        }

        std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
        {
            return a.pitch != b.pitch ? a.pitch < b.pitch : a.startTick < b.startTick;
        });
        for (size_t i = 0; i + 1 < notes.size(); ++i)
            if (notes[i + 1].pitch == notes[i].pitch)
                notes[i].endTick = std::min (notes[i].endTick, notes[i + 1].startTick);
        notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const Note& note) { return note.endTick <= note.startTick; }),
                     notes.end());

        std::stable_sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b)
        {
            return a.startTick != b.startTick ? a.startTick < b.startTick : a.pitch < b.pitch;
        });
        return notes;
    }

    /** Calls visit (const Note&) for every note of notesOf (track), in its order. */
    template <typename Visit>
    void forEach (const MusicTrack& track, Visit&& visit)
    {
        for (const auto& note : notesOf (track))
            visit (note);
    }

    /** The frames a note starts and ends on: each tick's nearest frame at the rate. A note shorter
        than a frame still lasts one, so that its note-off never comes before its note-on. */
    struct Frames
    {
        std::int64_t on, off;
    };

    inline Frames framesOf (const Note& note, const TickTime& time, double sampleRate) noexcept
    {
        const auto on = time.frameAt ((double) note.startTick, sampleRate);
        return { on, std::max (on + 1, time.frameAt ((double) note.endTick, sampleRate)) };
    }
}
