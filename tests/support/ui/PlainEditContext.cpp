/*
 * Keeps a song and its selection in plain fields and answers the heavier editor commands with
 * counts and lines of text a test can read. Selecting a track also resets the clip, so choose the
 * track before the clip. In both indices -1 means nothing is selected, which is also what an index
 * out of range gives.
 */
#include "support/ui/PlainEditContext.h"

#include "model/ProjectUndoManager.h"

namespace UiTestSupport
{
    PlainEditContext::PlainEditContext (MusicProject startSong) : song (std::move (startSong))
    {
        song.ensureTabsExist();
        if (! song.tracks.empty())
            setSelectedTrackIndex (0);
    }

    void PlainEditContext::setSelectedTrackIndex (int index)
    {
        selectedTrack = juce::isPositiveAndBelow (index, (int) song.tracks.size()) ? index : -1;
        // Starts on the track's first clip, or on none if it has no clips. With three tracks,
        // index 3 leaves both selections at -1.
        selectedClip = selectedTrack >= 0 && ! song.tracks[(size_t) selectedTrack].clips.empty() ? 0 : -1;
    }

    void PlainEditContext::setSelectedClipIndex (int index)
    {
        const auto clips = selectedTrack >= 0 ? (int) song.tracks[(size_t) selectedTrack].clips.size() : 0;
        selectedClip = juce::isPositiveAndBelow (index, clips) ? index : -1;
    }

    void PlainEditContext::projectChanged()
    {
        ++fanOuts;
        if (onFanOut)
            onFanOut();
    }

    void PlainEditContext::applyLiveTrackVolume (int trackIndex, float volume)
    {
        if (juce::isPositiveAndBelow (trackIndex, (int) song.tracks.size()))
            song.tracks[(size_t) trackIndex].volume = volume;
    }

    void PlainEditContext::applyInstrumentToTrack (int trackIndex, const MusicInstrument& instrument)
    {
        instrumentRequests.add ("track " + juce::String (trackIndex) + " " + instrument.preset);
    }

    void PlainEditContext::deleteTab (int index, bool removeExclusiveTracks, bool pushUndo)
    {
        // Index 2 with only pushUndo set writes "delete 2 undo"; the song's tabs stay untouched.
        tabRequests.add ("delete " + juce::String (index) + (removeExclusiveTracks ? " own-tracks" : "") + (pushUndo ? " undo" : ""));
    }

    int PlainEditContext::undoSteps() const
    {
        const auto* undo = song.getUndoManager();
        // A song without an undo manager counts as zero steps.
        return undo != nullptr ? undo->getHistory().getUndoDescriptions().size() : 0;
    }
}
