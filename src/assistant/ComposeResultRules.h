#pragma once

#include "ai/AISuggestion.h"
#include "ai/apply/SuggestionApplier.h"
#include "model/MusicProject.h"

#include <vector>

// The rules a compose result meets on its way to the song: the checks before it may be applied,
// what it adds, the texts that report it and the look of its card. Numbers in the actions are
// read with saturating conversions, and tick sums are formed in 64 bits.
namespace ComposeResultRules
{
    /** What a list of actions adds, counted from the actions themselves. */
    struct Counts
    {
        int addedTracks = 0;   // ADD_TRACK
        int addedClips = 0;    // ADD_CLIP
        int addedNotes = 0;    // entries of the note lists of ADD_NOTES and REPLACE_NOTES
        int destructive = 0;   // DELETE_TRACK and CLEAR_TRACK
    };
    Counts countActions (const std::vector<AISuggestion>& actions);

    /** How many tracks the actions give notes or drum steps: new tracks and existing ones alike
        (an action naming no track writes to the track added before it, else to one track the
        applier chooses). */
    int tracksWithMusic (const std::vector<AISuggestion>& actions);

    /** Whether the result holds playable, well-formed music; on false `reason` says why. */
    bool validate (const std::vector<AISuggestion>& actions, juce::String& reason);

    /** The summary object of a refused or reverted result: "success" false and "reason". */
    juce::var makeFailureSummary (const juce::String& reason);

    /** The actions without DELETE_TRACK and CLEAR_TRACK, in order. */
    std::vector<AISuggestion> withoutDestructiveActions (const std::vector<AISuggestion>& actions);

    /** The trimmed text of `key` in the action's details; empty when there is none. */
    juce::String detailString (const AISuggestion& action, const juce::Identifier& key);
    /** The track an action names: its trackId, else the details' "trackId", "trackName" or "track". */
    juce::String trackRef (const AISuggestion& action);
    /** Whether an action asks for its track to become the record target. */
    bool namesRecordTarget (const AISuggestion& action);

    /** The notes in every MIDI clip of the song. */
    int countMidiNotes (const MusicProject& song);
    /** Removes every MIDI clip of every track; everything else of the tracks stays. */
    void removeMidiClips (MusicProject& song);
    /** The ids of the tracks of `after` that applying a result added to `before` or whose
        instrument it changed: the only tracks the assistant may give plug-ins. */
    juce::StringArray tracksGivenInstruments (const MusicProject& before, const MusicProject& after);
    /** A note in some MIDI clip, an audio or video clip, or a drum pattern. */
    bool hasPlayableContent (const MusicTrack& track);

    /** The apply summary text: what was parsed and applied, then the song and the tab's tracks, in
        the interface language. */
    juce::String applySummaryText (const Counts& counts, const SuggestionApplier::ApplyResult& result, int actionCount,
                                   const MusicProject& song, const MusicProject& scoped);

    /** The success object of a kept apply. */
    juce::var makeAppliedSummary (const Counts& counts, const SuggestionApplier::ApplyResult& result,
                                  bool replaceExistingTracks, const MusicProject& song);

    //==============================================================================
    // Cards.
    static constexpr int kProfileBins = 54;

    /** Where in time the notes lie: kProfileBins values in 0..1, the fullest bin 1. */
    std::vector<float> activityProfile (const std::vector<AISuggestion>& actions);

    /** "120 BPM | C major | 0:08 | 1 tracks / 48 notes", from the song (tempo, key, length), with
        the tracks and notes the candidate holds; the key and the counts' words in the interface language. */
    juce::String summaryLine (const MusicProject& song, int tracks, int notes);

    /** The card's summary line for a candidate's actions on the song as it is now: the tempo and key
        as Apply leaves them (the candidate's own where it sets them, else the song's), the song's
        length at that tempo, and the tracks and notes the candidate holds. */
    juce::String candidateSummary (const MusicProject& song, const std::vector<AISuggestion>& actions);

    /** A key as the interface names it: "C major", "F# minor pentatonic"; "Cメジャー" in Japanese. */
    juce::String keyName (int root, const juce::String& scale);

    /** What applying the actions to the song changes of its tempo, key and metre, read as the
        applier reads them: "Apply changes: 120 → 90 BPM, C major → D minor" in the
        interface language; empty when they change none of them. */
    juce::String songChanges (const MusicProject& song, const std::vector<AISuggestion>& actions);
    /** What an edit in place removes before its result goes in: "Apply removes 5 clips" for the
        MIDI clips of those tracks, in the interface language; empty when they have none. */
    juce::String removedClipsWarning (const MusicProject& song, const std::vector<int>& trackIndices);
    /** What an apply changed of the song's tempo, key and metre: "Changed: 100 → 120 BPM" in the
        interface language; empty when it changed none of them. */
    juce::String appliedSongChanges (const MusicProjectSongFields& before, const MusicProjectSongFields& after);

    /** "Candidate A" … "Candidate Z", then "Candidate 27" on; "Offline Pattern …" for offline results. */
    juce::String candidateTitle (int counter, bool offline);

    /** Whether a result starts a new song rather than editing the open one. */
    bool isNewSongFork (int modeId, bool editInPlace, const juce::String& declaredIntent, const juce::String& prompt);

    /** The number of empty lines that leave room for a card under its line, for the chat font size. */
    int cardReserveLines (float chatFontSize);
}
