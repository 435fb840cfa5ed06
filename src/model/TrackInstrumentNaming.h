#pragma once

#include "model/MusicTrack.h"

/** After a track's instrument changed: a track whose name was automatic ("Track 3", "MIDI Track",
    "New Track", "Instrument", empty, or the previous instrument's preset in any case) takes the
    new instrument's preset as its name, or a name for its kind when the preset is empty
    ("Built-in Synth", "VST3 Instrument", "VST Instrument", "Instrument"). A name the user gave
    stays. */
void maybeRenameTrackForInstrumentChange (MusicTrack& track, const juce::String& previousPreset);
