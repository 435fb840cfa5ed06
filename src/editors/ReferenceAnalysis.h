#pragma once

#include "model/MusicProject.h"

// The short analysis of a reference song that the variation generator shows after loading it.
namespace ReferenceAnalysis
{
    /** C, C#, D, Eb, E, F, F#, G, Ab, A, Bb, B for pitch class 0..11 (taken mod 12). */
    juce::String keyNameForPitchClass (int pitchClass);

    /** The pitch class heard most often outside drum tracks (ties to the lower one), named; "Unknown"
        without such notes. */
    juce::String estimatedKeyCentre (const MusicProject& reference);

    /** Tempo, time signature, key centre, bars and seconds, role balance and note count, one line
        each, then the generation focus (English only). */
    juce::String describe (const MusicProject& reference);
}
