/*
 * Checks when a change of instrument may rename its track. A blank name, a generic one such as
 * "Track 3", or one equal to the previous preset gives way to the new preset, or to a name for the
 * kind if the preset is blank. Other names count as the user's and stay.
 */
#include "model/TrackInstrumentNaming.h"

#include <gtest/gtest.h>

TEST (TrackInstrumentNaming, AutomaticNamesFollowTheNewInstrumentAndTheUsersNamesStay)
{
    struct Case
    {
        const char* name;
        // Compared with the whole track name, ignoring case and outer blanks: "Piano part" does
        // not match "Piano".
        const char* previousPreset;
        const char* kind;
        const char* newPreset;
        const char* expected;
    };
    const Case cases[] = {
        { "Track 3", "Piano", "builtin_synth", "Strings", "Strings" },
        { "  MIDI Track 12 ", "", "builtin_synth", "Strings", "Strings" },
        { "NEW TRACK", "", "vst3", " Sine Lead ", "Sine Lead" },
        { "instrument", "", "builtin_synth", "Organ", "Organ" },
        { "   ", "", "builtin_synth", "Organ", "Organ" },
        { " acoustic grand piano ", "Acoustic Grand Piano", "builtin_synth", "Violin", "Violin" },
        { "Piano part", "Piano", "builtin_synth", "Violin", "Piano part" },
        { "Tracker", "", "builtin_synth", "Violin", "Tracker" },
        { "Lead", "", "builtin_synth", "Violin", "Lead" },
        { "Lead", "  ", "builtin_synth", "Violin", "Lead" },   // a blank previous preset matches nothing
        // Without a preset the kind names the track.
        { "New Track", "", "builtin_synth", "", "Built-in Synth" },
        { "New Track", "", "vst3", "  ", "VST3 Instrument" },
        { "New Track", "", "vst", "", "VST Instrument" },
        { "New Track", "", "audio", "", "Instrument" },
    };

    for (const auto& c : cases)
    {
        MusicTrack track;
        track.name = c.name;
        track.instrument.kind = c.kind;
        track.instrument.preset = c.newPreset;
        // The track already holds the new instrument here, so the old preset has to be passed
        // separately.
        maybeRenameTrackForInstrumentChange (track, c.previousPreset);
        EXPECT_EQ (track.name, c.expected) << "'" << c.name << "' -> " << c.kind << " '" << c.newPreset << "'";
    }
}
