#pragma once

#include "main/SongFileProgress.h"

/** While it exists, the box of a large song file's read or write shows once the read or write has
    run `ms` (0: at once). */
struct ProgressBoxTiming
{
    explicit ProgressBoxTiming (int ms) { SongFileProgress::setBoxAfterMs (ms); }
    ~ProgressBoxTiming() { SongFileProgress::setBoxAfterMs (SongFileProgress::kBoxAfterMs); }
};
