/*
 * Checks how an instrument choice is built, written as an id, read back and classified. The
 * choices and names are plain values, so the tests call the functions directly and compare results
 * without opening a window. Where a test walks a table of cases, it streams the input into the
 * failure message, so a failing row names itself. Texts that follow the interface language are
 * compared while a ScopedLanguage holds that language.
 */
#include "main/InstrumentSelection.h"

#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

namespace
{
    /** The fields a choice sets, as one line: kind | preset | plug-in id | program name | program index
        | channel | GM program | bank MSB/LSB | state size. */
    juce::String describe (const MusicInstrument& instrument)
    {
        // An empty field still keeps its place between the bars. The drum kit, for example, reads
        // "builtin_synth | GM Drums |  |  | -1 | 10 | -1 | -1/-1 | 0": no plug-in id or program
        // name, channel 10 and no GM program.
        return juce::StringArray { instrument.kind, instrument.preset, instrument.pluginId, instrument.pluginProgramName,
                                   juce::String (instrument.pluginProgramIndex), juce::String (instrument.midiChannel),
                                   juce::String (instrument.gmProgram),
                                   juce::String (instrument.gmBankMsb) + "/" + juce::String (instrument.gmBankLsb),
                                   juce::String ((int) instrument.state.getSize()) }
            .joinIntoString (" | ");
    }
}

TEST (InstrumentSelection, BuiltInChoicesHoldTheirProgramToTheGeneralMidiRange)
{
    struct Case
    {
        int program;
        const char* expected;
    };
    // Programs are clamped, not refused: -5 becomes 0 and 300 becomes 127, and the preset name
    // follows the clamped number.
    const Case cases[] = {
        { -5, "builtin_synth | Acoustic Grand Piano |  |  | -1 | 1 | 0 | -1/-1 | 0" },
        { 0, "builtin_synth | Acoustic Grand Piano |  |  | -1 | 1 | 0 | -1/-1 | 0" },
        { 33, "builtin_synth | Electric Bass (finger) |  |  | -1 | 1 | 33 | -1/-1 | 0" },
        { 127, "builtin_synth | Gunshot |  |  | -1 | 1 | 127 | -1/-1 | 0" },
        { 300, "builtin_synth | Gunshot |  |  | -1 | 1 | 127 | -1/-1 | 0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (InstrumentSelection::makeBuiltInInstrumentChoice (c.program)), c.expected) << c.program;

    EXPECT_EQ (describe (InstrumentSelection::makeBuiltInDrumChoice()), "builtin_synth | GM Drums |  |  | -1 | 10 | -1 | -1/-1 | 0");
    // The name lookup does not clamp: -1 and 128, one step outside the range at either end, give
    // the general name rather than that of program 0 or 127.
    EXPECT_EQ (InstrumentSelection::gmProgramName (-1), "Built-in Synth");
    EXPECT_EQ (InstrumentSelection::gmProgramName (128), "Built-in Synth");
}

TEST (InstrumentSelection, ChoiceIdsDecodeToTheDrumKitOrAClampedProgram)
{
    struct Case
    {
        const char* choiceId;
        bool builtIn;
        int channel;
        int program;
        const char* family;
    };
    // The number is read leniently after the prefix: nothing gives 0, "40abc" gives 40, and -3 and
    // 999 are clamped to 0 and 127.
    const Case cases[] = {
        { "builtin:drums", true, 10, -1, "Drums" },
        { "builtin:gm:", true, 1, 0, "Piano" },
        { "builtin:gm:40", true, 1, 40, "Strings" },
        { "builtin:gm:40abc", true, 1, 40, "Strings" },
        { "builtin:gm:-3", true, 1, 0, "Piano" },
        { "builtin:gm:999", true, 1, 127, "Sound Effects" },
        { "builtin:DRUMS", true, 1, 0, "Piano" },   // only the exact text is the drum kit
        { "Builtin:gm:5", false, 1, 5, "Piano" },   // the prefix is case-sensitive
        { "/usr/lib/vst3/Synth.vst3", false, 1, 0, "Piano" },
    };
    const ScopedLanguage english (false);
    for (const auto& c : cases)
    {
        EXPECT_EQ (InstrumentSelection::isBuiltInChoiceId (c.choiceId), c.builtIn) << c.choiceId;
        // Only built-in ids are decoded, so the channel, program and family in the other rows are
        // never compared.
        if (! c.builtIn)
            continue;
        const auto instrument = InstrumentSelection::decodeBuiltInChoiceId (c.choiceId);
        EXPECT_EQ (instrument.midiChannel, c.channel) << c.choiceId;
        EXPECT_EQ (instrument.gmProgram, c.program) << c.choiceId;
        EXPECT_EQ (InstrumentSelection::familyName (instrument), c.family) << c.choiceId;
    }

    // An id written by gmChoiceId must decode to the program it was made from, at both ends of the
    // range too.
    for (int program : { 0, 9, 127 })
        EXPECT_EQ (InstrumentSelection::decodeBuiltInChoiceId (InstrumentSelection::gmChoiceId (program)).gmProgram, program);
    EXPECT_EQ (InstrumentSelection::gmChoiceId (-1), "builtin:gm:0");
}

TEST (InstrumentSelection, TheDrumKitIsToldApartByChannelTenOrItsOlderPresetName)
{
    // Only the preset changes here and the channel stays 1, so the name alone is enough, whatever
    // its letter case.
    auto piano = InstrumentSelection::makeBuiltInInstrumentChoice (0);
    EXPECT_FALSE (InstrumentSelection::isDrumChoice (piano));
    piano.preset = "gm drums";
    EXPECT_TRUE (InstrumentSelection::isDrumChoice (piano));

    // The other way round: the preset still names program 48, and channel 10 alone decides.
    auto strings = InstrumentSelection::makeBuiltInInstrumentChoice (48);
    strings.midiChannel = 10;
    EXPECT_TRUE (InstrumentSelection::isDrumChoice (strings));
}

TEST (InstrumentSelection, FormatNamesSayVst2AndTheStoredPluginKind)
{
    struct Case
    {
        const char* formatName;
        bool vst2;
        const char* kind;
    };
    // The kind falls back to "vst" for a format that is not VST3, so "AudioUnit" is stored as
    // "vst" although isVst2Format denies it.
    const Case cases[] = {
        { " VST2 (unverified) ", true, "vst" },
        { "VST", true, "vst" },
        { "vst3", false, "vst3" },
        { "VST3", false, "vst3" },
        { "AudioUnit", false, "vst" },
        { "", false, "vst" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (InstrumentSelection::isVst2Format (c.formatName), c.vst2) << c.formatName;
        EXPECT_EQ (InstrumentSelection::pluginKindForFormat (c.formatName), c.kind) << c.formatName;
    }
}

TEST (InstrumentSelection, FamilyNamesInBothLanguages)
{
    struct Case
    {
        int program;
        const char* english;
        const char* japanese;
    };
    // A family spans eight programs, so the rows sit on the edges: 47 / 8 = 5 is still Strings (40
    // to 47), while 88 / 8 = 11 starts Synth Pad.
    const Case cases[] = {
        { -1, "Piano", "ピアノ" },
        { 8, "Chromatic Percussion", "クロマチック打楽器" },
        { 47, "Strings", "ストリングス" },
        { 88, "Synth Pad", "シンセパッド" },
        { 104, "Ethnic", "民族楽器" },
        { 127, "Sound Effects", "効果音" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (InstrumentSelection::gmCatEn (c.program), c.english) << c.program;
        EXPECT_EQ (InstrumentSelection::gmCatJa (c.program), juce::String::fromUTF8 (c.japanese)) << c.program;
    }

    // Unlike gmCatEn and gmCatJa, familyName follows the interface language. It must also spot the
    // drum kit before looking at the program, since the kit's -1 would otherwise read as Piano.
    const ScopedLanguage japanese (true);
    EXPECT_EQ (InstrumentSelection::familyName (InstrumentSelection::makeBuiltInDrumChoice()), juce::String::fromUTF8 ("ドラム"));
    EXPECT_EQ (InstrumentSelection::familyName (InstrumentSelection::makeBuiltInInstrumentChoice (33)), juce::String::fromUTF8 ("ベース"));
}
