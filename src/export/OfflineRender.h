#pragma once

#include "export/AudioExporter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

struct MusicTrack;

/** One note edge of a track on the render's time line. */
struct RenderEvent
{
    int sample = 0;       // output frame
    int channel = 1;      // 1..16
    int note = 60;        // 0..127
    int velocity = 0;     // 1..127 for a note-on, 0 for a note-off
    bool isNoteOn = false;
};

/** The seconds of decay rendered after the song (and kept after a range), the same for the mix and
    for every stem: the longest that a strip of any track (muted or not) says it rings for with the
    track's settings, and the master effect chain's; 2..30. */
double computeTailSeconds (const MusicProject& project);

/** Renders the song offline into a stereo buffer at the settings' rate with its own channel
    strips, plug-in instances and master bus (nothing of the live engine). Tracks render side by
    side on settings.renderThreads threads (the calling one among them); the mix is the same,
    sample for sample, whatever their number. Progress and cancellation are handled on the
    calling thread.

    Mix mode (trackIndex -1, honourMuteSolo true): the tracks that would be heard (mute and solo),
    then the master effect plug-ins and the master bus. Single-track mode (trackIndex 0 or more):
    that track alone whatever its mute and solo, without the master stage.

    The render covers the song (at least four quarter notes) plus computeTailSeconds, capped by
    maxSeconds; it always starts at tick 0. False when nothing is rendered (no track selected, a
    song too long to hold in memory, cancellation, a master plug-in that failed); `failure` (may be
    null) then receives the reason. Warning lines about plug-ins are appended to `warnings` (may be
    null).
    Progress runs from progressStart to progressEnd. */
bool renderBuffer (const MusicProject& project, juce::AudioBuffer<float>& output, const AudioExporter::Settings& settings,
                   PluginHost* host, int trackIndex, bool honourMuteSolo, std::function<void (double)> progress,
                   double progressStart, double progressEnd, juce::String* warnings, juce::String* failure);

/** The notes of the track's unmuted clips as note-on/note-off pairs within 0..totalSamples - 1 (see
    TrackNotes), ordered by frame, note-offs before note-ons at the same frame, then by note. */
std::vector<RenderEvent> buildTrackEvents (const MusicTrack& track, const MusicProject& project,
                                           double sampleRate, int totalSamples);
