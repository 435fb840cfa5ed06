#pragma once

#include <juce_core/juce_core.h>

class MusicProject;

/** The song file's text (what MusicProject::toJson gives) written into a stream record by record:
    the song is never built whole as one object tree, which for millions of notes would take
    gigabytes. */
namespace SongJsonWriter
{
    /** Writes the song held to the ranges of its file; false when a write to the stream failed. */
    bool write (const MusicProject& song, juce::OutputStream& out);
}
