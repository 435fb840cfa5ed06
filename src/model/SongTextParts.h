#pragma once

#include "model/MusicProject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/** The song file's text (what MusicProject::toJson gives) held in parts: the text around the
    tracks, and the text of each track made once and shared by every later text that holds the
    track unchanged. Making the text of an edited song then costs the tracks the edit changed. Any
    thread. */
namespace SongTextParts
{
    /** One part: its bytes, and what it adds to the song-text hash (BackupManager::hashOfSongText). */
    struct Part
    {
        std::shared_ptr<const std::string> bytes;
        std::uint64_t hash = 0;    // the hash of these bytes alone
        std::uint64_t power = 1;   // what a hash before these bytes is multiplied by
    };

    /** The song's text as parts in order, with the hash of the whole. */
    struct Text
    {
        std::vector<std::shared_ptr<const std::string>> parts;
        juce::int64 hash = 0;
    };

    /** The text of one track, held to the ranges of the song file already. */
    Part ofTrack (const MusicTrack& track);
    /** The song of `fields` with the tracks whose texts are `tracks`, in their order. */
    Text assemble (const MusicProjectSongFields& fields, const std::vector<Part>& tracks);

    /** The song-text hash of `text` (the member of the tab shown left out where `skipShownTab`)
        as one part. */
    Part hashOf (std::string_view text, bool skipShownTab);
}
