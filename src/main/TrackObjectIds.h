#pragma once

#include "model/MusicTrack.h"

/** Gives the track, each of its MIDI clips, each note of those clips and each of its audio and
    video clips a fresh UUID string id, so that tracks made from another project never share ids
    with the open one (adding the same song twice leaves no id used twice). */
void regenerateTrackObjectIds (MusicTrack& track);
