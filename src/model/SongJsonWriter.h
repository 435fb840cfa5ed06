#pragma once

#include <juce_core/juce_core.h>

#include <string>

class MusicProject;
struct MusicProjectSongFields;
struct MusicTrack;

/** The song file's text (what MusicProject::toJson gives) written into a stream record by record:
    the song is never built whole as one object tree, which for millions of notes would take
    gigabytes. */
namespace SongJsonWriter
{
    /** Writes the song held to the ranges of its file; false when a write to the stream failed. */
    bool write (const MusicProject& song, juce::OutputStream& out);

    /** The text write() gives a track already held to the ranges of the file. */
    std::string trackText (const MusicTrack& track);
    /** The text write() gives around the tracks of a song of `fields` (held to the file's ranges
        here) with `trackCount` tracks: `before` ends where the first track's text starts, `after`
        starts where the last one's ends, and ", " stands between two tracks. */
    void writeFrame (const MusicProjectSongFields& fields, size_t trackCount, std::string& before, std::string& after);
}
