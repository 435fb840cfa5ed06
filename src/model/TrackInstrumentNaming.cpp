/*
 * Renames a track after an instrument change, but only when its present name looks automatic.
 */
#include "model/TrackInstrumentNaming.h"

namespace
{
    bool isAutomaticName (const juce::String& name, const juce::String& previousPreset)
    {
        const auto current = name.trim();
        const auto previous = previousPreset.trim();
        if (previous.isNotEmpty() && current.equalsIgnoreCase (previous))
            return true;

        // The name is already trimmed, so "Track 3" matches "track " while a bare "Track" does
        // not.
        const auto lower = current.toLowerCase();
        return lower.isEmpty() || lower.startsWith ("track ") || lower.startsWith ("midi track")
            || lower == "new track" || lower == "instrument";
    }

    juce::String nameForKind (const juce::String& kind)
    {
        if (kind == MusicInstrument::kBuiltInKind)
            return "Built-in Synth";
        if (kind == "vst3")
            return "VST3 Instrument";
        if (kind == "vst")
            return "VST Instrument";
        return "Instrument";
    }
}

// Call this once the track holds its new instrument: the new preset is read from the track, and
// the old one is known only through previousPreset.
void maybeRenameTrackForInstrumentChange (MusicTrack& track, const juce::String& previousPreset)
{
    if (! isAutomaticName (track.name, previousPreset))
        return;

    const auto preset = track.instrument.preset.trim();
    track.name = preset.isNotEmpty() ? preset : nameForKind (track.instrument.kind);
}
