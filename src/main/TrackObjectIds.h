#pragma once

#include "model/MusicTrack.h"

/** Gives the track, each of its MIDI clips and each note of those clips a fresh UUID string id, so
    that tracks made from another project never share ids with the open one. */
void regenerateTrackObjectIds (MusicTrack& track);
