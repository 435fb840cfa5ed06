#pragma once

#include "model/MusicTrack.h"

// Giving a track an instrument.
namespace InstrumentAssignment
{
    inline constexpr int kDrumChannel = 10;   // the General MIDI percussion channel

    enum class Role
    {
        keep,              // a picked plug-in or a sound from the browser: the track's role stays
        followInstrument   // a built-in choice or a template: the role follows the sound (roleFor)
    };

    /** The role of a track playing General MIDI `program` on `midiChannel`: "drums" on channel 10
        (whatever the program), "pad" for the synth pads (88..95), "bass" for the basses (32..39),
        else "melody". */
    juce::String roleFor (int midiChannel, int program);

    /** roleFor the instrument's channel and General MIDI program. */
    juce::String roleFor (const MusicInstrument& instrument);

    /** True when two instruments make the same sound: kind, plug-in, preset, plug-in program and
        General MIDI program all equal (channel, banks and saved state aside). */
    bool sameSound (const MusicInstrument& a, const MusicInstrument& b);

    /** Gives the track `instrument`; with Role::followInstrument its role follows the sound; an
        automatic track name follows the new preset (maybeRenameTrackForInstrumentChange). */
    void assign (MusicTrack& track, const MusicInstrument& instrument, Role role);
}
