// AIPanelComponent: which track of the open song a reference from the assistant names.
#include "assistant/AIPanelComponent.h"

#include "main/MainComponent.h"

namespace
{
    bool nameMatches (const MusicTrack& track, const juce::String& reference)
    {
        // Part of a name is enough: "bass" matches "Sub Bass". An empty reference would match
        // every track, so the caller rules it out first.
        return track.name.equalsIgnoreCase (reference) || track.name.toLowerCase().contains (reference.toLowerCase());
    }
}

// Tries the exact id, then a number, then names in the active tab, then names in the whole song;
// -1 means no match.
int AIPanelComponent::findTrackIndexByRef (const juce::String& reference) const
{
    const auto ref = reference.trim();
    if (ref.isEmpty())
        return -1;

    const auto& song = mainComponent.getProject();
    const auto trackCount = (int) song.tracks.size();
    for (int i = 0; i < trackCount; ++i)
        if (song.tracks[(size_t) i].id == ref)
            return i;

    const auto tab = song.getActiveTabTrackIndices();
    // Nine digits always fit an int.
    if (ref.containsOnly ("0123456789") && ref.length() <= 9)
    {
        const auto value = ref.getIntValue();
        // Numbers count from 1 within the tab: with tab tracks 4 and 7, "2" gives 7.
        if (value >= 1 && value <= (int) tab.size())
            return tab[(size_t) value - 1];
        if (value >= 1 && value <= trackCount)
            return value - 1;
    }

    for (auto index : tab)
        if (nameMatches (song.tracks[(size_t) index], ref))
            return index;
    for (int i = 0; i < trackCount; ++i)
        if (nameMatches (song.tracks[(size_t) i], ref))
            return i;
    return -1;
}
