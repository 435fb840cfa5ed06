#pragma once

#include "model/MusicProject.h"

// The small songs the headless self-checks save, load and render.
namespace SmokeTestSongs
{
    /** One melody track of four quarter notes (C E G C) in one clip, one tab. */
    MusicProject makeExportSmokeProject();

    /** The export song plus a second melody track; tab 0 holds both tracks, tab 1 the second. */
    MusicProject makeExportStemsProject();

    /** The export song plus a drum track with its own tab, EQ and compressor settings. */
    MusicProject makeProjectSmokeProject();
}
