#pragma once

#include "model/MusicProject.h"

// The measures of a song that the assistant's prompts and checks state. Bars follow the time
// signature here, unlike the offline composer's bars of four quarters.
namespace PromptMeasures
{
    /** ppq × max(4 × numerator ÷ denominator, 0.25), rounded half away from zero; a numerator,
        denominator or ppq below 2 counts as 1; at least 1 tick. */
    int barTicks (int ppq, int numerator, int denominator);

    /** barTicks of the song's ppq and time signature. */
    int barTicks (const MusicProject& project);

    /** The song end (MusicProject::getSongEndTick) in bars, rounded up, at least 1. */
    int songBars (const MusicProject& project);

    /** Whether any track holds a MIDI or audio clip: only then does the song have a length of its
        own (getSongEndTick never reports less than one bar). */
    bool holdsClips (const MusicProject& project);

    /** The latest MIDI clip start + length of a track; 0 without clips. */
    std::int64_t latestClipEnd (const MusicTrack& track);

    /** Notes over all of a track's MIDI clips. */
    int noteCount (const MusicTrack& track);

    /** Notes over every track of a song. */
    int noteCount (const MusicProject& project);
}
