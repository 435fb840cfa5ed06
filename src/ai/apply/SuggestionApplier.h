#pragma once

#include "ai/AISuggestion.h"
#include "model/InstrumentTemplateManager.h"
#include "model/MusicProject.h"
#include "model/RecentInstrumentsManager.h"
#include "model/VstCollectionManager.h"

#include <vector>

/** Applies the assistant's edit actions to a song, in place.

    Every compose result reaches the song through here: the assistant panel runs it on a copy of
    the song scoped to the active tab, for a preview and for applying, then checks and merges the
    copy. It pushes no undo step, writes no backup or log and notifies nobody: the caller does.
    Values from an action are clamped into the song's ranges, so the song stays valid whatever the
    actions hold. One applier and its song are used by one thread at a time. */
class SuggestionApplier
{
public:
    struct ApplyResult
    {
        int applied = 0;   // actions that reached their handler, whether or not they changed anything
        int skipped = 0;   // unknown actions, failed preconditions and actions that threw
    };

    /** The user's libraries that actions may name; the managers are not owned, only read, and
        outlive the applier. */
    struct Libraries
    {
        /** Templates that ADD_TRACK and UPDATE_TRACK may name; may be null. */
        const InstrumentTemplateManager* templateManager = nullptr;
        /** Collections whose entries ADD_TRACK may name; may be null. */
        const VstCollectionManager* trackPresetManager = nullptr;
        /** The user's recent instruments, newest first: ADD_TRACK takes a plug-in from here by preset. */
        std::vector<RecentInstrumentEntry> recentInstruments;
    };

    /** With reuseTracksByRole, an ADD_TRACK may take an existing track of the same role that has
        clips (one not added by this call) instead of adding a track. */
    SuggestionApplier (Libraries libraries, bool reuseTracksByRole);
    /** No libraries; tracks are reused by role. */
    SuggestionApplier();

    /** The names of every action the applier knows, upper case (the aliases included). */
    static juce::StringArray actionNames();

    /** Works through the actions in order and changes the song in place. Never throws. */
    ApplyResult apply (MusicProject& project, const std::vector<AISuggestion>& suggestions);

    /** What one apply() call knows of the clips it adds; defined and used by the applier's own
        files (SuggestionApplierDetail.h). */
    struct Placements;

private:
    struct ActionRow;
    static const std::vector<ActionRow>& actionRows();

    const Libraries libraries;
    const bool reuseTracksByRole;
    Placements* placements = nullptr;   // during apply() only

    // Song, track, clip and note actions (SuggestionApplierTrackActions.cpp). Each receives the
    // action with its track and clip references already carried and mapped.
    void applySetTempo (MusicProject&, const AISuggestion&);
    void applySetTimeSignature (MusicProject&, const AISuggestion&);
    void applySetKeyScale (MusicProject&, const AISuggestion&);
    void applyAddTrack (MusicProject&, const AISuggestion&);
    /** The instrument of a new track from a collection entry, a template or a recent plug-in the
        details name; false when they name none. */
    bool takeInstrumentFromLibraries (const juce::var& details, MusicInstrument& instrument) const;
    void applyDeleteTrack (MusicProject&, const AISuggestion&);
    void applyClearTrack (MusicProject&, const AISuggestion&);
    void applyUpdateTrack (MusicProject&, const AISuggestion&);
    void applySetActiveTracks (MusicProject&, const AISuggestion&);
    void applySetTrackVolume (MusicProject&, const AISuggestion&);
    void applyRenameTrack (MusicProject&, const AISuggestion&);

    // Clip and note actions (SuggestionApplierClipActions.cpp).
    void applyAddClip (MusicProject&, const AISuggestion&);
    void applyAddNotes (MusicProject&, const AISuggestion&);
    void applyReplaceNotes (MusicProject&, const AISuggestion&);
    void applyDeleteNotes (MusicProject&, const AISuggestion&);
    void applyTranspose (MusicProject&, const AISuggestion&);
    void applySplitClip (MusicProject&, const AISuggestion&);
    void applyMergeClips (MusicProject&, const AISuggestion&);
    void applyMoveClip (MusicProject&, const AISuggestion&);
    void applyMuteClip (MusicProject&, const AISuggestion&);
    void applyDeleteClip (MusicProject&, const AISuggestion&);
    void applyQuantizeNotes (MusicProject&, const AISuggestion&);
    void applySetDrumPattern (MusicProject&, const AISuggestion&);
    void applyResizeClip (MusicProject&, const AISuggestion&);

    // Mix and effect actions (SuggestionApplierMixActions.cpp).
    void applySetTrackEQ (MusicProject&, const AISuggestion&);
    void applySetTrackCompressor (MusicProject&, const AISuggestion&);
    void applySetTrackReverb (MusicProject&, const AISuggestion&);
    void applySetTrackDelay (MusicProject&, const AISuggestion&);
    void applySetMasterEQ (MusicProject&, const AISuggestion&);
    void applySetMasterCompressor (MusicProject&, const AISuggestion&);
    void applySetMasterLimiter (MusicProject&, const AISuggestion&);
    void applySetMasterStereo (MusicProject&, const AISuggestion&);
    void applySetMasterSaturation (MusicProject&, const AISuggestion&);
    void applySetMasterVolume (MusicProject&, const AISuggestion&);
};
