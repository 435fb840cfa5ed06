#pragma once

#include "model/MusicProject.h"

#include <initializer_list>

// Small songs built in code for the engine tests.
namespace SongBuilders
{
    struct NoteSpec
    {
        int pitch;
        int startTick;      // relative to the clip
        int durationTick;
        int velocity = 100;
        const char* id = "";
    };

    /** A song without tracks or tabs at 120 bpm and 480 ticks per quarter note. */
    MusicProject emptySong();

    /** A built-in-synthesiser track on channel 1 with one clip at clipStart holding the notes. */
    MusicTrack track (std::initializer_list<NoteSpec> notes, int clipStart = 0);

    /** The track with its instrument switched to a plug-in kind ("vst3"). */
    MusicTrack pluginTrack (MusicTrack t);
}
