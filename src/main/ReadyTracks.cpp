#include "main/ReadyTracks.h"

#include "app/foundation/Theme.h"

void ReadyTracks::add (MusicTrack& track)
{
    track.colour = Theme::settledTrackColour (track.colour, destination.firstIndex + (int) records.size());
    track.sanitize();
    records.push_back (std::make_shared<const MusicTrack> (track));
    // Nothing plays a strip before the engine takes it, so it may be prepared here.
    auto strip = std::make_shared<TrackProcessor> (track.id);
    strip->prepareToPlay (destination.sampleRate, destination.blockSize);
    strips.push_back (std::move (strip));
}
