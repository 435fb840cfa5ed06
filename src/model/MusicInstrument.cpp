#include "model/MusicInstrument.h"

#include "model/VarHelper.h"

namespace
{
    const juce::Identifier kKind ("kind"), kPreset ("preset"), kPluginId ("pluginId"),
        kPluginProgramName ("pluginProgramName"), kPluginProgramIndex ("pluginProgramIndex"),
        kMidiChannel ("midiChannel"), kGmProgram ("gmProgram"), kGmBankMsb ("gmBankMsb"),
        kGmBankLsb ("gmBankLsb"), kState ("state");

    // -1 stands for "none"; every negative value means it.
    int optionalIndex (int value, int highest)
    {
        return value < 0 ? -1 : std::min (value, highest);
    }
}

juce::var MusicInstrument::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kKind, kind);
    object->setProperty (kPreset, preset);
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
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return instrument;

    instrument.kind = VarHelper::getString (object, kKind, "builtin_synth");
    if (instrument.kind.isEmpty())
        instrument.kind = "builtin_synth";
    instrument.preset = VarHelper::getString (object, kPreset, {});
    if (instrument.preset == "JUCE Synth")
        instrument.preset = "Built-in Synth";
    instrument.pluginId = VarHelper::getString (object, kPluginId, {});
    instrument.pluginProgramName = VarHelper::getString (object, kPluginProgramName, {});
    instrument.pluginProgramIndex = optionalIndex (VarHelper::getInt (object, kPluginProgramIndex, -1), 16383);
    instrument.midiChannel = juce::jlimit (1, 16, VarHelper::getInt (object, kMidiChannel, 1));
    instrument.gmProgram = optionalIndex (VarHelper::getInt (object, kGmProgram, -1), 127);
    instrument.gmBankMsb = optionalIndex (VarHelper::getInt (object, kGmBankMsb, -1), 127);
    instrument.gmBankLsb = optionalIndex (VarHelper::getInt (object, kGmBankLsb, -1), 127);
    instrument.state = VarHelper::getStateBlock (object, kState);
    return instrument;
}
