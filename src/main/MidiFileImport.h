#pragma once

#include "model/MusicProject.h"

#include <functional>

/** The largest Standard MIDI File an import reads; a larger file is refused before it is read. */
inline constexpr juce::int64 kMaxMidiImportFileBytes = (juce::int64) 64 * 1024 * 1024;

/** What an import on a worker reports and heeds; both are called on the importing thread. */
struct MidiImportWatch
{
    /** Hears how far the import is, from 0 to 1. */
    std::function<void (double)> onProgress;
    /** Asked between steps of the reading; true stops the import, which then fails without an
        error text and leaves `project` untouched. */
    std::function<bool()> shouldStop;
};

/** Reads a Standard MIDI File into a new song at 480 ticks per quarter and the file's first tempo
    (held to 20..300 bpm): one track for each channel of each file track that plays notes, every
    event at its real time under the file's own tempo map, so later tempo changes keep their timing.
    On success `project` is replaced (with a first tab holding every track) and `summary` says what
    came in; on failure `error` says why in the interface language and `project` is untouched.

    The file is untrusted: ticks are computed in 64 bits, notes that start past the song's last tick
    are dropped (one running past it ends there), and a file that would give more tracks than a song
    may hold is refused. Any thread: a large file is read on a worker (the song it builds is the
    caller's alone). */
bool importMidiAsProject (const juce::File& file, MusicProject& project, juce::String& summary, juce::String& error,
                          const MidiImportWatch& watch = {});
