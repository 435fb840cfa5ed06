/*
 * Checks that soloing leaves no more than one track soloed, and that an index outside the list
 * changes nothing. Each case spells the solo flags as a string, turns it into tracks, applies one
 * operation and spells the result again.
 */
#include "model/TrackSolo.h"

#include <gtest/gtest.h>

namespace
{
    /** One character per track: 's' soloed, '-' not. */
    std::vector<MusicTrack> tracksOf (const std::string& solos)
    {
        std::vector<MusicTrack> tracks (solos.size());
        for (size_t i = 0; i < solos.size(); ++i)
            tracks[i].solo = solos[i] == 's';
        return tracks;
    }

    std::string solosOf (const std::vector<MusicTrack>& tracks)
    {
        std::string text;
        for (const auto& track : tracks)
            text += track.solo ? 's' : '-';
        return text;
    }
}

TEST (TrackSolo, AtMostOneTrackIsSoloed)
{
    // With "-s-s" and index 1, a toggle gives "----", while setting solo gives "-s--".
    struct Case { const char* name; const char* before; int index; int set; const char* after; };   // set: 1 solo, 0 unsolo, -1 toggle
    const Case cases[] = {
        { "toggling a track solos it alone", "-s--", 2, -1, "--s-" },
        { "toggling the soloed track un-solos every track", "-s-s", 1, -1, "----" },
        { "toggling with none soloed", "----", 0, -1, "s---" },
        { "soloing a track clears the others", "ss-s", 2, 1, "--s-" },
        { "soloing the soloed track keeps it alone", "-s-s", 1, 1, "-s--" },
        { "un-soloing clears every track", "-s-s", 0, 0, "----" },
        { "an index past the list changes nothing", "-s-s", 4, 1, "-s-s" },
        { "a negative index changes nothing on a toggle", "-s-s", -1, -1, "-s-s" },
        { "an empty song", "", 0, -1, "" },
    };
    for (const auto& c : cases)
    {
        auto tracks = tracksOf (c.before);
        // A negative value selects the toggle. Otherwise 1 asks for solo and 0 for un-solo, which
        // clears every track whichever valid index is given.
        if (c.set < 0)
            TrackSolo::toggleExclusiveSolo (tracks, c.index);
        else
            TrackSolo::soloExclusively (tracks, c.index, c.set == 1);
        EXPECT_EQ (solosOf (tracks), c.after) << c.name;
    }
}
