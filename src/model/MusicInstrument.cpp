/*
 * Converts a track's instrument to and from the song's JSON and keeps its fields consistent.
 * toVar() writes the fields as they stand and leaves out optional ones that hold nothing;
 * fromVar() fills a default instrument from whatever the JSON holds and ends in sanitize(), so a
 * loaded instrument has passed the range checks. changePlugin() ties the saved state and program
 * to the plug-in identifier they belong to.
 */
#include "model/MusicInstrument.h"

#include "model/JsonKeys.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kPluginId;
    using JsonKeys::kPluginProgramIndex;
    using JsonKeys::kPluginProgramName;
    using JsonKeys::kState;
    const juce::Identifier kKind ("kind"), kPreset ("preset"),
        kMidiChannel ("midiChannel"), kGmProgram ("gmProgram"), kGmBankMsb ("gmBankMsb"),
        kGmBankLsb ("gmBankLsb");
}

bool MusicInstrument::isPlugin() const noexcept
{
    return kind == "vst3" || kind == "vst";
}

bool MusicInstrument::namesPlugin() const
{
    return isPlugin() && pluginId.trim().isNotEmpty();
}

bool MusicInstrument::changePlugin (const juce::String& newPluginId)
{
    // " Abc" and "abc" count as the same plug-in, so such a change keeps the saved state; the new
    // spelling is still stored below, untrimmed.
    const bool changed = ! pluginId.trim().equalsIgnoreCase (newPluginId.trim());
    pluginId = newPluginId;
    if (changed)
    {
        state.reset();
        pluginProgramName.clear();
        pluginProgramIndex = -1;
    }
    return changed;
}

void MusicInstrument::sanitize()
{
    if (kind.isEmpty())
        kind = kBuiltInKind;
    if (preset == "JUCE Synth")
        preset = "Built-in Synth";
    pluginProgramIndex = kPluginProgramIndexRange.clamp (pluginProgramIndex);
    midiChannel = kMidiChannelRange.clamp (midiChannel);
    gmProgram = kGmValueRange.clamp (gmProgram);
    gmBankMsb = kGmValueRange.clamp (gmBankMsb);
    gmBankLsb = kGmValueRange.clamp (gmBankLsb);
}

juce::var MusicInstrument::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kKind, kind);
    object->setProperty (kPreset, preset);
    // A key left out here reads back in fromVar() as the same empty text or -1, so nothing is
    // lost. Program 0 is a real program, which is why the numbers are tested with >= 0.
    if (pluginId.isNotEmpty())
        object->setProperty (kPluginId, pluginId);
    if (pluginProgramName.isNotEmpty())
        object->setProperty (kPluginProgramName, pluginProgramName);
    if (pluginProgramIndex >= 0)
        object->setProperty (kPluginProgramIndex, pluginProgramIndex);
    object->setProperty (kMidiChannel, midiChannel);
    if (gmProgram >= 0)
        object->setProperty (kGmProgram, gmProgram);
    if (gmBankMsb >= 0)
        object->setProperty (kGmBankMsb, gmBankMsb);
    if (gmBankLsb >= 0)
        object->setProperty (kGmBankLsb, gmBankLsb);
    if (! state.isEmpty())
        object->setProperty (kState, VarHelper::stateToBase64 (state));
    return object;
}

MusicInstrument MusicInstrument::fromVar (const juce::var& value)
{
    MusicInstrument instrument;
    // Anything but a JSON object gives the default instrument: the built-in synthesiser on channel
    // 1.
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return instrument;

    instrument.kind = VarHelper::getString (object, kKind, kBuiltInKind, BoundedText::kMaxNameLength);
    instrument.preset = VarHelper::getString (object, kPreset, {}, BoundedText::kMaxNameLength);
    instrument.pluginId = VarHelper::getString (object, kPluginId, {});
    instrument.pluginProgramName = VarHelper::getString (object, kPluginProgramName, {}, BoundedText::kMaxNameLength);
    instrument.pluginProgramIndex = VarHelper::getInt (object, kPluginProgramIndex, -1);
    instrument.midiChannel = VarHelper::getInt (object, kMidiChannel, 1);
    instrument.gmProgram = VarHelper::getInt (object, kGmProgram, -1);
    instrument.gmBankMsb = VarHelper::getInt (object, kGmBankMsb, -1);
    instrument.gmBankLsb = VarHelper::getInt (object, kGmBankLsb, -1);
    instrument.state = VarHelper::getStateBlock (object, kState);
    // Must follow the last read: the numbers above are taken as stored, and an empty kind or the
    // old preset name is only replaced here.
    instrument.sanitize();
    return instrument;
}
