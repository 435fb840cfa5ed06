#pragma once

#include <juce_core/juce_core.h>

// The JSON keys that several of the song's and the libraries' records write, defined once.
namespace JsonKeys
{
    inline const juce::Identifier kClips ("clips"), kDrumPattern ("drumPattern"), kId ("id"),
        kInstrument ("instrument"), kName ("name"), kNotes ("notes"), kPitch ("pitch"),
        kPluginId ("pluginId"), kPluginProgramIndex ("pluginProgramIndex"),
        kPluginProgramName ("pluginProgramName"), kRows ("rows"), kState ("state"), kTick ("tick"),
        kTracks ("tracks"), kVelocity ("velocity"), kVersion ("version");
}
