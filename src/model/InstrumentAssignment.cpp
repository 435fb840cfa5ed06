/*
 * Derives a track's role from its instrument, compares instruments by sound, and swaps a track's
 * instrument while keeping role and name in step.
 */
#include "model/InstrumentAssignment.h"

#include "model/TrackInstrumentNaming.h"

juce::String InstrumentAssignment::roleFor (int midiChannel, int program)
{
    // Tested first, so program 33 on channel 10 gives "drums" and not "bass".
    if (midiChannel == kDrumChannel)
        return "drums";
    if (program >= 88 && program <= 95)
        return "pad";
    if (program >= 32 && program <= 39)
        return "bass";
    return "melody";
}

juce::String InstrumentAssignment::roleFor (const MusicInstrument& instrument)
{
    return roleFor (instrument.midiChannel, instrument.gmProgram);
}

bool InstrumentAssignment::sameSound (const MusicInstrument& a, const MusicInstrument& b)
{
    return a.kind == b.kind && a.pluginId == b.pluginId && a.preset == b.preset
        && a.pluginProgramIndex == b.pluginProgramIndex && a.gmProgram == b.gmProgram;
}

void InstrumentAssignment::assign (MusicTrack& track, const MusicInstrument& instrument, Role role)
{
    // Copied before the instrument is overwritten; the renaming below needs the old preset to
    // compare with the track's name.
    const auto previousPreset = track.instrument.preset;
    track.instrument = instrument;
    if (role == Role::followInstrument)
        track.role = roleFor (instrument);
    maybeRenameTrackForInstrumentChange (track, previousPreset);
}
