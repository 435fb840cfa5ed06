#pragma once

#include "model/ValueRange.h"

#include <juce_core/juce_core.h>

/** What a track plays through: the built-in synthesiser ("builtin_synth") or a hosted plug-in
    ("vst3", "vst"); any other kind text is kept unchanged. */
struct MusicInstrument
{
    static constexpr const char* kBuiltInKind = "builtin_synth";
    static constexpr OptionalIndexRange kPluginProgramIndexRange { 16383 };
    static constexpr OptionalIndexRange kGmValueRange { 127 };   // program and bank numbers
    static constexpr ValueRange<int> kMidiChannelRange { 1, 16 };

    juce::String kind { kBuiltInKind };      // never empty
    juce::String preset;                     // display name of the sound
    juce::String pluginId;                   // empty for the built-in synthesiser
    juce::String pluginProgramName;
    int pluginProgramIndex = -1;             // -1 none, else 0..16383
    int midiChannel = 1;                     // 1..16
    int gmProgram = -1;                      // -1 none, else 0..127
    int gmBankMsb = -1;
    int gmBankLsb = -1;
    juce::MemoryBlock state;                 // the plug-in's saved state, opaque here

    /** The kind names a hosted plug-in ("vst3" or "vst", exactly). */
    bool isPlugin() const noexcept;
    /** A plug-in kind that names a plug-in (an identifier that is not blank). */
    bool namesPlugin() const;

    /** Makes the instrument name the plug-in `newPluginId`. When that is another plug-in than
        before (identifiers compared trimmed, ignoring case), the saved state and the program name
        and index go with the previous one: a state block is only meaningful to the plug-in that
        wrote it. Every change of a plug-in identifier goes through here. True when the plug-in
        changed. */
    bool changePlugin (const juce::String& newPluginId);

    /** Holds every field to its range; an empty kind becomes the built-in synthesiser and the old
        "JUCE Synth" preset name "Built-in Synth". */
    void sanitize();

    juce::var toVar() const;
    static MusicInstrument fromVar (const juce::var& value);
};
