#include "model/SongJsonWriter.h"

#include "app/foundation/JsonStreamWriter.h"
#include "model/JsonKeys.h"
#include "model/MusicProject.h"

namespace
{
    using JsonKeys::kClips;
    using JsonKeys::kNotes;
    using JsonKeys::kTracks;
    // The members written record by record: the tracks of the song, the clips of each track, the
    // notes of each clip. Each record is taken apart, its list moved out and written element by element.

    void writeClip (SafeJson::StreamWriter& writer, MusicClip& clip)
    {
        const auto notes = std::move (clip.notes);
        clip.notes = {};
        writer.writeObject (clip.toVar(), [&] (const juce::Identifier& name)
        {
            if (name != kNotes)
                return false;
            writer.writeArray (notes.size(), [&] (size_t i) { writer.write (notes[i].toVar()); });
            return true;
        });
    }

    void writeTrack (SafeJson::StreamWriter& writer, MusicTrack& track)
    {
        auto clips = std::move (track.clips);
        track.clips = {};
        writer.writeObject (track.toVar(), [&] (const juce::Identifier& name)
        {
            if (name != kClips)
                return false;
            writer.writeArray (clips.size(), [&] (size_t i) { writeClip (writer, clips[i]); });
            return true;
        });
    }
}

namespace SongJsonWriter
{
    bool write (const MusicProject& song, juce::OutputStream& out)
    {
        // The sanitised copy is ours to take apart (its notes share their id texts with the song).
        auto copy = song.sanitizedCopy();
        auto tracks = std::move (copy.tracks);
        copy.tracks = {};

        SafeJson::StreamWriter writer (out);
        writer.writeObject (copy.toVar(), [&] (const juce::Identifier& name)
        {
            if (name != kTracks)
                return false;
            writer.writeArray (tracks.size(), [&] (size_t i) { writeTrack (writer, tracks[i]); });
            return true;
        });
        return writer.finish();
    }
}
