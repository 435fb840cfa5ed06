#pragma once

#include <juce_core/juce_core.h>

/** Lengths that names, ids and paths are held to when a song, a library or a reply is read: a
    label painting a name of a hundred megabytes freezes the window, and every copy of the song
    carries it. No real name, id or path comes near them. Any thread. */
namespace BoundedText
{
    inline constexpr int kMaxNameLength = 512;     // names of tracks, clips, tabs, presets, templates...
    inline constexpr int kMaxIdLength = 256;       // ids (a fresh one has 32 characters)
    inline constexpr int kMaxPathLength = 4096;    // file paths and plug-in identifiers; any other short text
    inline constexpr int kMaxNoteLength = 65536;   // free text kept with a song (the prompt that composed it)

    /** The text cut to at most `maxLength` characters. */
    inline juce::String bounded (const juce::String& text, int maxLength)
    {
        return text.length() <= maxLength ? text : text.substring (0, maxLength);
    }

    inline juce::String name (const juce::String& text) { return bounded (text, kMaxNameLength); }
    inline juce::String id (const juce::String& text)   { return bounded (text, kMaxIdLength); }
    inline juce::String path (const juce::String& text) { return bounded (text, kMaxPathLength); }
}
