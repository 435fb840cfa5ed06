#pragma once

#include <juce_core/juce_core.h>

/** The "open that window" requests an editor or a card may make; the main component opens the
    window (or brings it to the front when it is open already). Message thread only. */
class WindowRequests
{
public:
    virtual ~WindowRequests() = default;

    /** The floating MIDI editor, scrolled to show the tick. */
    virtual void showMidiEditorWindow (int focusTick) = 0;
    virtual void showDrumSequencerWindow (int trackIndex) = 0;
    virtual void showResponsivePianoRollWindow() = 0;
    virtual void showMidiReferenceGeneratorWindow() = 0;
    virtual void showVideoPreviewWindow (const juce::String& path) = 0;
    /** The instrument chooser of a track; with `newTrack`, of a track the choice adds, whose index
        `trackIndex` will be (the song's track count). */
    virtual void showChangeInstrumentDialog (int trackIndex, bool newTrack) = 0;
    virtual void showAddTrackDialog() = 0;
};
