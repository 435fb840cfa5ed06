#pragma once

#include "editors/TimelineComponent.h"
#include "support/ui/HeadlessMain.h"

// The real main component in a window of its own, holding a song, with the timeline's shared zoom
// at its start values. The timeline lies at (250, 58) of the window, 970 x 562; its lanes are
// 960 x 462.
struct TimelineRig
{
    explicit TimelineRig (MusicProject song);

    /** The fixture song, its media read from the committed folder. */
    static MusicProject fixtureSong();
    /** `count` tracks "Track 1"... each with one clip of `bars` bars from 0 (empty clips). */
    static MusicProject songOf (int count, int bars);

    MainComponent& main()              { return hub.main(); }
    MusicProject& song()               { return hub->getProject(); }
    TimelineComponent& timeline()      { return *hub->getTimeline(); }
    ArrangementComponent& lanes()      { return timeline().getArrangement(); }

    UiTestSupport::HeadlessMain hub;
};
