/*
 * Builds instruments from picker choices and maps General MIDI programs to names and families. A
 * built-in choice starts as a program number or a choice id and ends in builtInInstrument, which
 * fills the same fields for drums and melodic sounds. Program numbers are clamped before they
 * index the family table or enter an id, while the drum kit carries -1 and so has to be recognised
 * before its program is used.
 */
#include "main/InstrumentSelection.h"

#include "app/foundation/L10n.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    struct GmCategory
    {
        const char* english;
        const char* japanese;
    };

    // The row number is the program divided by 8, so the order matters and there must be 16 rows.
    constexpr GmCategory kGmCategories[] = {
        { "Piano", "ピアノ" },
        { "Chromatic Percussion", "クロマチック打楽器" },
        { "Organ", "オルガン" },
        { "Guitar", "ギター" },
        { "Bass", "ベース" },
        { "Strings", "ストリングス" },
        { "Ensemble", "アンサンブル" },
        { "Brass", "ブラス" },
        { "Reed", "リード" },
        { "Pipe", "パイプ" },
        { "Synth Lead", "シンセリード" },
        { "Synth Pad", "シンセパッド" },
        { "Synth Effects", "シンセ効果音" },
        { "Ethnic", "民族楽器" },
        { "Percussive", "打楽器" },
        { "Sound Effects", "効果音" },
    };

    int clampProgram (int program)
    {
        return juce::jlimit (0, 127, program);
    }

    // Program 40 gives row 5, "Strings"; 127 gives row 15, the last. The clamp keeps any other
    // number inside the table.
    const GmCategory& categoryOf (int program)
    {
        return kGmCategories[clampProgram (program) / 8];
    }

    MusicInstrument builtInInstrument (const juce::String& preset, int channel, int program)
    {
        MusicInstrument instrument;
        instrument.kind = MusicInstrument::kBuiltInKind;
        instrument.preset = preset;
        instrument.midiChannel = channel;
        instrument.gmProgram = program;
        return instrument;
    }
}

namespace InstrumentSelection
{
    bool isVst2Format (const juce::String& formatName)
    {
        const auto name = formatName.trim().toLowerCase();
        return name.contains ("vst2") || (name.contains ("vst") && ! name.contains ("vst3"));
    }

    juce::String pluginKindForFormat (const juce::String& formatName)
    {
        return formatName.containsIgnoreCase ("VST3") ? "vst3" : "vst";
    }

    // Works on its own copy, so the caller's instrument stays as it was, and whatever neither
    // these lines nor changePlugin set carries over.
    MusicInstrument withPlugin (MusicInstrument instrument, const juce::PluginDescription& plugin)
    {
        instrument.kind = pluginKindForFormat (plugin.pluginFormatName);
        instrument.changePlugin (plugin.createIdentifierString());
        instrument.preset = plugin.name;
        instrument.pluginProgramName.clear();
        instrument.pluginProgramIndex = -1;
        instrument.midiChannel = 1;
        return instrument;
    }

    MusicInstrument makeBuiltInDrumChoice()
    {
        return builtInInstrument (kDrumPreset, kDrumChannel, -1);
    }

    MusicInstrument makeBuiltInInstrumentChoice (int program)
    {
        // Clamped once for both uses, so the preset name and the stored program agree: 200 becomes
        // 127 in each.
        const auto clamped = clampProgram (program);
        return builtInInstrument (gmProgramName (clamped), 1, clamped);
    }

    juce::String gmProgramName (int program)
    {
        // Numbers out of range are not clamped here, so -1 gets the fallback name and not that of
        // program 0.
        if (program >= 0 && program <= 127)
            if (const auto* name = juce::MidiMessage::getGMInstrumentName (program); name != nullptr && *name != 0)
                return name;
        return "Built-in Synth";
    }

    bool isDrumChoice (const MusicInstrument& instrument)
    {
        return instrument.midiChannel == kDrumChannel || instrument.preset.equalsIgnoreCase (kDrumPreset);
    }

    juce::String gmChoiceId (int program)
    {
        return kGmChoicePrefix + juce::String (clampProgram (program));
    }

    bool isBuiltInChoiceId (const juce::String& choiceId)
    {
        return choiceId.startsWith (kBuiltInChoicePrefix);
    }

    MusicInstrument decodeBuiltInChoiceId (const juce::String& choiceId)
    {
        if (choiceId == kDrumChoiceId)
            return makeBuiltInDrumChoice();
        // "builtin:gm:40" leaves "40" and so program 40; "builtin:gm:200" ends as 127 through the
        // clamp in makeBuiltInInstrumentChoice.
        return makeBuiltInInstrumentChoice (choiceId.fromLastOccurrenceOf (":", false, false).getIntValue());
    }

    juce::String gmCatEn (int program)
    {
        return categoryOf (program).english;
    }

    juce::String gmCatJa (int program)
    {
        // The table holds UTF-8 bytes, which juce::String's plain constructor from a char pointer
        // does not decode.
        return juce::String::fromUTF8 (categoryOf (program).japanese);
    }

    juce::String familyName (const MusicInstrument& builtInChoice)
    {
        // Must come before the family lookup: the drum choice's program of -1 would be clamped to
        // 0 and read as "Piano".
        if (isDrumChoice (builtInChoice))
            return L10n::text ("Drums", "ドラム");
        const auto& category = categoryOf (builtInChoice.gmProgram);
        return L10n::text (category.english, category.japanese);
    }
}
