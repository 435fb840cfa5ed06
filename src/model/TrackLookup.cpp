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
}
