#pragma once

#include <juce_core/juce_core.h>

class MusicProject;

/** Writes the song's notes as a Standard MIDI File. Static operations only. */
class MidiExporter
{
public:
    /** A type 1 file at the song's resolution: a conductor track (tempo, time signature), then one
        track per sounding song track (mute and solo honoured) with its bank, program, volume, pan
        and expression, its unmuted notes and its name. Each track plays on its instrument's channel
        unless an earlier track set that channel up differently: then it takes the lowest channel no
        track uses (never 10, the drums'), so other programs play every part with its own sound. The
        song is not changed. The file is written whole under a temporary name and renamed into
        place. On failure `errorOut` (may be null) receives the message. */
    static bool exportMidi (const MusicProject& project, const juce::File& outputFile, juce::String* errorOut);
};
