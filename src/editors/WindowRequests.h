#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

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
    /** The menu of the kinds of track to add (instrument, audio, drums, the dialog). */
    virtual void showTrackAddMenu() = 0;
    /** The question how to bring in a MIDI file (replace the song or add a tab), then the import. */
    virtual void showMidiImportDialogFromFile (const juce::File& file) = 0;
    /** The track's plug-in window; false when the track plays no plug-in that can show one. */
    virtual bool openPluginEditorForTrack (int trackIndex, bool showAlerts, bool allowRebuild) = 0;
    /** The collections to file the track's instrument in, at `screenPosition` or else at the mouse. */
    virtual void addTrackInstrumentToCollection (int trackIndex, std::optional<juce::Point<int>> screenPosition) = 0;
    /** The Quantize box for the notes of the clips drawn selected in the lanes, then the quantise
        as one undo step; false when nothing was quantised. */
    virtual bool quantizeSelectedClipNotes() = 0;
    /** The Quantize box for the notes of the clip the editors show, as the piano roll's Quantize
        takes it with no note selected; false when nothing was quantised. */
    virtual bool quantizeShownClipNotes() = 0;
};
