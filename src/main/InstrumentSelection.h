#pragma once

#include "model/InstrumentAssignment.h"
#include "model/MusicInstrument.h"

namespace juce
{
    class PluginDescription;
}

// Turns a choice made in an instrument picker into an instrument, and names the built-in choices.
// Built-in choices travel inside lists of plug-in descriptions as choice ids: "builtin:drums" for the
// drum kit and "builtin:gm:<n>" for General MIDI program n.
namespace InstrumentSelection
{
    inline constexpr const char* kDrumChoiceId = "builtin:drums";
    inline constexpr const char* kBuiltInChoicePrefix = "builtin:";
    inline constexpr const char* kGmChoicePrefix = "builtin:gm:";
    inline constexpr const char* kDrumPreset = "GM Drums";
    inline constexpr int kDrumChannel = InstrumentAssignment::kDrumChannel;

    /** True for VST2 format names: the trimmed, lower-cased name contains "vst2", or "vst" but not
        "vst3" ("VST", " VST2 (unverified) "); false for "VST3", "AudioUnit" and "". */
    bool isVst2Format (const juce::String& formatName);

    /** The instrument kind a picked plug-in is stored with: "vst3" when the format name contains
        "VST3" in any case, otherwise "vst" (every other format). */
    juce::String pluginKindForFormat (const juce::String& formatName);

    /** `instrument` playing the picked plug-in instead: its kind (pluginKindForFormat), identifier
        (the saved state goes when the plug-in differs) and name as the preset, no plug-in program,
        channel 1. */
    MusicInstrument withPlugin (MusicInstrument instrument, const juce::PluginDescription& plugin);

    /** The built-in drum kit: preset "GM Drums" on channel 10, no program or banks. */
    MusicInstrument makeBuiltInDrumChoice();

    /** The built-in synthesiser playing General MIDI program `program` (held to 0..127) on channel 1. */
    MusicInstrument makeBuiltInInstrumentChoice (int program);

    /** The General MIDI name of program 0..127 ("Acoustic Grand Piano" ... "Gunshot"); "Built-in Synth"
        for any other number. */
    juce::String gmProgramName (int program);

    /** Whether an instrument is the drum choice: channel 10, or (older values) the preset "GM Drums"
        in any case. */
    bool isDrumChoice (const MusicInstrument& instrument);

    /** "builtin:gm:<n>" for program n held to 0..127. */
    juce::String gmChoiceId (int program);

    /** Whether a plug-in description's identifier is a built-in choice id (prefix "builtin:", exact case). */
    bool isBuiltInChoiceId (const juce::String& choiceId);

    /** The instrument of a built-in choice id: exactly "builtin:drums" gives the drum choice; any other
        id the melodic choice for the number after its last ':' (leading digits, 0 when there are none). */
    MusicInstrument decodeBuiltInChoiceId (const juce::String& choiceId);

    /** The General MIDI family of program n (n / 8, n held to 0..127), in English and in Japanese. */
    juce::String gmCatEn (int program);
    juce::String gmCatJa (int program);

    /** The family shown for a built-in choice in the interface language: "Drums" for the drum choice,
        else the family of its program. */
    juce::String familyName (const MusicInstrument& builtInChoice);
}
