/*
 * Checks how a track takes on a new instrument and when two instruments count as the same sound.
 * The first test builds a track and an instrument from each table row, passes them to assign and
 * compares role, name and stored instrument. The second changes one field of a copy at a time and
 * asks sameSound about the pair.
 */
#include "model/InstrumentAssignment.h"

#include <gtest/gtest.h>

TEST (InstrumentAssignment, GivesTheSoundAndFollowsWithRoleAndAutomaticName)
{
    using Role = InstrumentAssignment::Role;
    // trackName and trackRole are the state before assign, newRole and newName the state after it;
    // the fields between describe the instrument and the role choice.
    struct Case
    {
        const char* name;
        const char* trackName;
        const char* trackRole;
        const char* kind;
        const char* preset;
        int channel, program;
        Role role;
        const char* newRole;
        const char* newName;
    };
    // Programs count from 0 and the rows sit on the edges of the groups: 31 gives melody, 33 and
    // 35 bass, 95 pad, 96 melody again. Channel 10 comes before the program, so 40 still gives
    // drums.
    const Case cases[] = {
        { "a General MIDI bass makes a bass track", "Track 2", "melody", "builtin_synth", "Electric Bass", 1, 33, Role::followInstrument, "bass", "Electric Bass" },
        { "channel 10 makes a drum track whatever the program", "Track 1", "melody", "builtin_synth", "GM Drums", 10, 40, Role::followInstrument, "drums", "GM Drums" },
        { "the drum kit without a program", "New Track", "pad", "builtin_synth", "GM Drums", 10, -1, Role::followInstrument, "drums", "GM Drums" },
        { "the last synth pad", "Track 4", "melody", "builtin_synth", "Pad 8 (sweep)", 1, 95, Role::followInstrument, "pad", "Pad 8 (sweep)" },
        { "past the pads is a melody", "Track 4", "pad", "builtin_synth", "FX 1 (rain)", 1, 96, Role::followInstrument, "melody", "FX 1 (rain)" },
        { "below the basses is a melody", "Track 4", "bass", "builtin_synth", "Guitar harmonics", 1, 31, Role::followInstrument, "melody", "Guitar harmonics" },
        { "a plug-in on a drum track keeps the role and the user's name", "Beats", "drums", "vst3", "Sine Lead", 1, -1, Role::keep, "drums", "Beats" },
        { "a name that was the old preset follows the new one", "Grand Piano", "melody", "vst3", "Sine Lead", 1, -1, Role::keep, "melody", "Sine Lead" },
        { "a plug-in on channel 10 leaves the role when told to keep it", "Track 9", "melody", "vst3", "", 10, -1, Role::keep, "melody", "VST3 Instrument" },
        { "the user's name stays while the role follows", "My bass line", "melody", "builtin_synth", "Fretless Bass", 1, 35, Role::followInstrument, "bass", "My bass line" },
    };
    for (const auto& c : cases)
    {
        MusicTrack track;
        track.name = c.trackName;
        track.role = c.trackRole;
        // Each track starts with this preset, which is why the row named "Grand Piano" counts as
        // automatically named and is renamed, while "Beats" and "My bass line" stay.
        track.instrument.preset = "Grand Piano";
        track.instrument.gmProgram = 0;

        MusicInstrument instrument;
        instrument.kind = c.kind;
        instrument.preset = c.preset;
        instrument.midiChannel = c.channel;
        instrument.gmProgram = c.program;
        if (instrument.kind != MusicInstrument::kBuiltInKind)
            instrument.pluginId = "VST3-Sine-1";
        InstrumentAssignment::assign (track, instrument, c.role);

        EXPECT_EQ (track.role, c.newRole) << c.name;
        EXPECT_EQ (track.name, c.newName) << c.name;
        // Comparing the JSON text covers all that the instrument stores in one step, so a field
        // that assign failed to carry over would show up here.
        EXPECT_EQ (juce::JSON::toString (track.instrument.toVar()), juce::JSON::toString (instrument.toVar())) << c.name;
    }
}

TEST (InstrumentAssignment, SameSoundLooksAtTheSoundNotTheChannelOrState)
{
    MusicInstrument base;
    base.kind = "vst3";
    base.pluginId = "VST3-Sine-1";
    base.preset = "Sine Lead";
    base.pluginProgramIndex = 2;
    base.gmProgram = 5;

    // change is a plain function pointer, which a lambda without captures converts to. Each row
    // touches at most one field, so a failure points at that field.
    struct Case { const char* name; void (*change) (MusicInstrument&); bool same; };
    const Case cases[] = {
        { "unchanged", [] (MusicInstrument&) {}, true },
        { "another channel", [] (MusicInstrument& i) { i.midiChannel = 10; }, true },
        { "another kind", [] (MusicInstrument& i) { i.kind = "vst"; }, false },
        { "another plug-in", [] (MusicInstrument& i) { i.pluginId = "VST3-Saw-2"; }, false },
        { "another preset", [] (MusicInstrument& i) { i.preset = "Sine Pad"; }, false },
        { "another plug-in program", [] (MusicInstrument& i) { i.pluginProgramIndex = 3; }, false },
        { "another General MIDI program", [] (MusicInstrument& i) { i.gmProgram = 6; }, false },
    };
    for (const auto& c : cases)
    {
        auto other = base;
        c.change (other);
        // Asked in both directions, since the answer must not depend on which instrument comes
        // first.
        EXPECT_EQ (InstrumentAssignment::sameSound (base, other), c.same) << c.name;
        EXPECT_EQ (InstrumentAssignment::sameSound (other, base), c.same) << c.name;
    }
}
