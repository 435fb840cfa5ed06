/*
 * Finds places by id: a linear scan for one track, or one pass into a hash map for all notes. The
 * indices describe the song as it was then, and an edit can make them stale.
 */
#include "model/TrackLookup.h"

#include "model/MusicProject.h"

namespace TrackLookup
{
    int indexOfId (const MusicProject& song, const juce::String& trackId)
    {
        if (trackId.isEmpty())
            return -1;
        for (int i = 0; i < (int) song.tracks.size(); ++i)
            if (song.tracks[(size_t) i].id == trackId)
                return i;
        return -1;
    }

    std::unordered_map<juce::String, NotePlace> notePlacesById (const MusicProject& song)
    {
        std::unordered_map<juce::String, NotePlace> places;
        for (int t = 0; t < (int) song.tracks.size(); ++t)
        {
            const auto& clips = song.tracks[(size_t) t].clips;
            // emplace leaves a key already present alone, so the earliest note in this order keeps
            // a shared id.
            for (int c = 0; c < (int) clips.size(); ++c)
                for (int n = 0; n < (int) clips[(size_t) c].notes.size(); ++n)
                    places.emplace (clips[(size_t) c].notes[(size_t) n].id, NotePlace { t, c, n });
        }
        return places;
    }
}
