#include "model/InstrumentAssignment.h"

#include "model/TrackInstrumentNaming.h"

juce::String InstrumentAssignment::roleFor (const MusicInstrument& instrument)
{
    if (instrument.midiChannel == kDrumChannel)
        return "drums";
    if (instrument.gmProgram >= 88 && instrument.gmProgram <= 95)
        return "pad";
    if (instrument.gmProgram >= 32 && instrument.gmProgram <= 39)
        return "bass";
    return "melody";
}

bool InstrumentAssignment::sameSound (const MusicInstrument& a, const MusicInstrument& b)
{
    return a.kind == b.kind && a.pluginId == b.pluginId && a.preset == b.preset
        && a.pluginProgramIndex == b.pluginProgramIndex && a.gmProgram == b.gmProgram;
}

void InstrumentAssignment::assign (MusicTrack& track, const MusicInstrument& instrument, Role role)
{
    const auto previousPreset = track.instrument.preset;
    track.instrument = instrument;
    if (role == Role::followInstrument)
        track.role = roleFor (instrument);
    maybeRenameTrackForInstrumentChange (track, previousPreset);
}
