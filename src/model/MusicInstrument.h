#pragma once

#include <juce_core/juce_core.h>

/** What a track plays through: the built-in synthesiser ("builtin_synth") or a hosted plug-in
    ("vst3", "vst"); any other kind text is kept unchanged. */
struct MusicInstrument
{
    juce::String kind { "builtin_synth" };   // never empty
    juce::String preset;                     // display name of the sound
    juce::String pluginId;                   // empty for the built-in synthesiser
    juce::String pluginProgramName;
    int pluginProgramIndex = -1;             // -1 none, else 0..16383
    int midiChannel = 1;                     // 1..16
    int gmProgram = -1;                      // -1 none, else 0..127
    int gmBankMsb = -1;
    int gmBankLsb = -1;
    juce::MemoryBlock state;                 // the plug-in's saved state, opaque here

    juce::var toVar() const;
    static MusicInstrument fromVar (const juce::var& value);
};
