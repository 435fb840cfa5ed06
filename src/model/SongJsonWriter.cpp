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
        copy.tracks.clear();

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

    std::string trackText (const MusicTrack& track)
    {
        auto copy = track;
        juce::MemoryOutputStream out;
        SafeJson::StreamWriter writer (out);
        writeTrack (writer, copy);
        writer.finish();
        return { static_cast<const char*> (out.getData()), out.getDataSize() };
    }

    void writeFrame (const MusicProjectSongFields& fields, size_t trackCount, std::string& before, std::string& after)
    {
        // The tabs are held to the number of tracks; their records are left out of the text.
        MusicProject frame;
        static_cast<MusicProjectSongFields&> (frame) = fields;
        frame.tracks.assign (trackCount, MusicTrack());
        frame.sanitizeAllButTracks();
        frame.tracks.clear();

        juce::MemoryOutputStream out;
        size_t split = 0;
        SafeJson::StreamWriter writer (out);
        writer.writeObject (frame.toVar(), [&] (const juce::Identifier& name)
        {
            if (name != kTracks)
                return false;
            writer.finish();
            split = out.getDataSize() + 1;   // past the opening bracket
            writer.write (juce::Array<juce::var>());
            return true;
        });
        writer.finish();
        const auto* text = static_cast<const char*> (out.getData());
        before.assign (text, split);
        after.assign (text + split, out.getDataSize() - split);
    }
}
