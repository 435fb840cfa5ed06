/*
 * Starts a windowed main component, hands it a song and waits until it is ready for simulated
 * clicks; it also builds the songs such tests use.
 */
#include "editors/TimelineTestRig.h"

#include "editors/TimelineGeometry.h"
#include "support/FixtureSong.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"

TimelineRig::TimelineRig (MusicProject song) : hub (UiTestSupport::HeadlessMain::inWindow())
{
    // The zoom outlives a rig, so without this a test would start at the zoom the last one left.
    TimelineGeometry::resetZoom();
    hub->getProject() = std::move (song);
    hub->projectChanged();
    // The processors are rebuilt behind an overlay that would swallow the clicks.
    TestSupport::pumpMessagesUntil ([this] { return ! hub->isRebuildInProgress(); }, 30000);
    timeline().syncZoomSlider();
    timeline().syncVZoomSlider();
    timeline().refresh();
}

MusicProject TimelineRig::fixtureSong()
{
    return FixtureSong::build (FixtureSong::committedFolder());
}

MusicProject TimelineRig::songOf (int count, int bars)
{
    auto song = SongBuilders::emptySong();
    // Two bars make a clip of 3840 ticks.
    for (int i = 0; i < count; ++i)
        song.tracks.push_back (SongBuilders::trackWithClip ("Track " + juce::String (i + 1), "melody", 0, bars * 1920, 0));
    return song;
}
