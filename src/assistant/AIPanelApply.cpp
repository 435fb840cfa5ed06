// AIPanelComponent: a compose result applied to the active tab's tracks as one checked, backed-up
// undo step, and the track references the assistant writes.
#include "assistant/AIPanelComponent.h"

#include "ai/apply/SuggestionApplier.h"
#include "app/foundation/L10n.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/ComposeResultRules.h"
#include "main/MainComponent.h"

namespace
{
    /** The first problem of an applied scoped copy, or an empty text when it may be kept. */
    juce::String problemAfterApply (const MusicProject& scoped, int notesBefore, int firstNewTrack)
    {
        // A project with no tracks has no notes either, so this test comes first to give the user
        // the more exact reason.
        if (scoped.tracks.empty())
            return L10n::text ("AI apply was reverted because it left the project with no tracks.",
                               "トラックが0件になったためAI適用を元に戻しました。");

        // The count may stay equal or grow but not shrink, and it may not be zero: 40 notes before
        // and 40 after pass, 40 and 39 fail, and so do 0 and 0.
        const auto notesAfter = ComposeResultRules::countMidiNotes (scoped);
        if (notesAfter <= 0 || notesAfter < notesBefore)
            return L10n::text ("AI apply was reverted because it removed playable note content.",
                               "再生可能なノート内容が失われたためAI適用を元に戻しました。");

        // Only tracks from `firstNewTrack` on are checked, so a nameless track the song already
        // had does not block a result. This counts on new tracks being appended after the old
        // ones.
        for (size_t i = (size_t) std::max (0, firstNewTrack); i < scoped.tracks.size(); ++i)
        {
            if (scoped.tracks[i].name.trim().isEmpty())
                return L10n::text ("AI apply was reverted because it created a track without a name.",
                                   "名前のないトラックを作成したためAI適用を元に戻しました。");
            if (scoped.tracks[i].role.trim().isEmpty())
                return L10n::text ("AI apply was reverted because it created a track without a role.",
                                   "ロールのないトラックを作成したためAI適用を元に戻しました。");
        }
        return {};
    }
}

// Works on a copy of the active tab and touches the song's tracks only in the `edit` call near the
// end, so each `return fail` before it just drops the copy. Both output pointers may be null.
bool AIPanelComponent::applySuggestionsToProject (const std::vector<AISuggestion>& actions, const juce::String&, juce::var* summaryOut,
                                                  juce::String* messageOut, bool editInPlace, bool newSongFork)
{
    // Every refusal leaves through here, so the summary, the message and the chat line carry the
    // same reason.
    const auto fail = [&] (const juce::String& reason)
    {
        if (summaryOut != nullptr)
            *summaryOut = ComposeResultRules::makeFailureSummary (reason);
        if (messageOut != nullptr)
            *messageOut = reason;
        addChatMessage ("error", reason);
        return false;
    };

    juce::String reason;
    if (! ComposeResultRules::validate (actions, reason))
        return fail (reason);

    // Counted from the full list, before destructive actions are taken out of `work`; the
    // summaries at the end use these counts.
    const auto counts = ComposeResultRules::countActions (actions);
    auto work = actions;
    if (counts.destructive > 0)
    {
        work = ComposeResultRules::withoutDestructiveActions (actions);
        addChatMessage ("system", L10n::text ("Skipped destructive actions (delete/clear track) found in the generated result. "
                                              "Ask in chat to delete tracks explicitly.",
                                              "生成結果に含まれていた破壊的操作（トラック削除/クリア）はスキップしました。"
                                              "削除はチャットから明示的に指示してください。"));
    }

    // A reference to the live song, so the record target check after the edit looks at the song as
    // it is then.
    auto& song = mainComponent.getProject();
    song.ensureTabsExist();
    // The same list cuts the tab out of the song and later merges it back, so it must be taken
    // once and kept.
    const auto indices = song.getActiveTabTrackIndices();
    auto scoped = ActiveTabScope::makeActiveTabScopedProject (song, indices);
    const bool replaceExistingTracks = counts.addedTracks > 0 && scoped.tracks.empty();

    // The backup holds the song as it was; the undo step is pushed only once the result has
    // passed its checks, so that a revert leaves the song's history exactly as it was.
    lastAiBackupFile = mainComponent.captureAIPreApplyBackup ("ai-apply");

    // An edit in place brings the tab's clips anew, so the old ones leave the copy first and the
    // new notes do not pile up on them.
    if (editInPlace)
        ComposeResultRules::removeMidiClips (scoped);
    // Must be read after the copy is made and before the applier adds tracks: with 3 tracks here,
    // the checks for name and role start at index 3.
    const auto firstNewTrack = (int) scoped.tracks.size();

    SuggestionApplier::Libraries libraries;
    libraries.templateManager = &mainComponent.getTemplateManager();
    libraries.trackPresetManager = &mainComponent.getVstCollections();
    libraries.recentInstruments = mainComponent.getRecentInstruments().getEntries();
    SuggestionApplier applier (std::move (libraries), ! newSongFork);
    const auto result = applier.apply (scoped, work);

    // Resolved against the song before the merge, so a number means a position among the tracks
    // that were there when the result was made.
    const auto recordTarget = extractRequestedRecordTargetIndex (actions);

    // The song has not changed yet, so this is the tab as it was. It loses its clips just as the
    // copy did: a tab whose 100 notes all lie in clips counts 0, and an edit that brings 60 passes
    // instead of looking like a loss of 40.
    auto baseline = ActiveTabScope::makeActiveTabScopedProject (song, indices);
    if (editInPlace)
        ComposeResultRules::removeMidiClips (baseline);
    const auto notesBefore = ComposeResultRules::countMidiNotes (baseline);

    if (const auto problem = problemAfterApply (scoped, notesBefore, firstNewTrack); problem.isNotEmpty())
        return fail (problem);

    // Done on the copy, before the merge, so the instruments arrive in the same edit as the
    // tracks. The baseline shows which tracks the result gave instruments itself.
    const auto vstCount = mainComponent.autoAssignVstInstrumentsForAiTracks (scoped, ComposeResultRules::tracksGivenInstruments (baseline, scoped));
    // The function captures locals by reference and fills the caller's outputs, so it has to run
    // before `edit` returns.
    mainComponent.edit ("ai-apply", [&] (MusicProject& edited)
    {
        ActiveTabScope::mergeScopedActiveTabProject (edited, scoped, indices);

        // Read again after the merge, because the tab's tracks may have changed. A selection
        // outside the tab moves to the tab's first track.
        const auto tab = edited.getActiveTabTrackIndices();
        if (! tab.empty() && ! ActiveTabScope::isTrackIndexInActiveTab (edited, mainComponent.getSelectedTrackIndex()))
            mainComponent.setSelectedTrackIndex (tab.front());

        // The summaries describe the merged song before the fan-out goes on with it.
        if (messageOut != nullptr)
        {
            *messageOut = ComposeResultRules::applySummaryText (counts, result, (int) actions.size(), edited, scoped);
            if (vstCount > 0)
                *messageOut << "\n" << L10n::text ("Assigned VST instruments to ", "VST音源を割り当て: ") << vstCount
                            << L10n::text (" track(s) by role.", " トラック");
        }
        if (summaryOut != nullptr)
            *summaryOut = ComposeResultRules::makeAppliedSummary (counts, result, replaceExistingTracks, edited);
    });

    // Comes after the edit so that a requested record target wins over the fallback selection made
    // there. The index is older than the merge, hence the new range and tab checks; -1 means none
    // was asked for.
    if (recordTarget >= 0 && recordTarget < (int) song.tracks.size() && ActiveTabScope::isTrackIndexInActiveTab (song, recordTarget))
        mainComponent.setSelectedTrackIndex (recordTarget);
    return true;
}

// Tries the exact id, then a position, then a name, and gives the first match or -1. An id made of
// digits therefore wins over the position it would spell.
int AIPanelComponent::findTrackIndexByRef (const juce::String& reference) const
{
    const auto ref = reference.trim();
    if (ref.isEmpty())
        return -1;

    const auto& song = mainComponent.getProject();
    const auto trackCount = (int) song.tracks.size();
    for (int i = 0; i < trackCount; ++i)
        if (song.tracks[(size_t) i].id == ref)
            return i;

    const auto tab = song.getActiveTabTrackIndices();
    // The sign is set aside only for the digit test; a sign alone is not a number and goes on to
    // the names.
    const auto digits = ref.startsWithChar ('+') || ref.startsWithChar ('-') ? ref.substring (1) : ref;
    if (digits.isNotEmpty() && digits.containsOnly ("0123456789"))
    {
        // A run of digits longer than an int reads as no number the song could hold.
        const auto value = digits.length() > 9 ? (ref.startsWithChar ('-') ? -1 : trackCount + 1) : ref.getIntValue();
        // Positions count from 1, first in the active tab, then in the song. With tab tracks {4,
        // 7} in a song of 9, "2" gives index 7, while "3" is past the tab and gives index 2.
        if (value >= 1)
        {
            if (value <= (int) tab.size())
                return tab[(size_t) value - 1];
            if (value <= trackCount)
                return value - 1;
        }
        else if (value == 0)
        {
            // Zero is taken as the first track. Negative numbers and those past the song's end
            // fall through to the names, so a track called "808" can still be found.
            if (! tab.empty())
                return tab.front();
            if (trackCount > 0)
                return 0;
        }
    }

    const auto lower = ref.toLowerCase();
    const auto matches = [&] (int index)
    {
        const auto& name = song.tracks[(size_t) index].name;
        return name.equalsIgnoreCase (ref) || name.toLowerCase().contains (lower);
    };
    // The active tab is searched before the whole song, so of two tracks with a matching name the
    // one in the tab is taken.
    for (auto index : tab)
        if (matches (index))
            return index;
    for (int i = 0; i < trackCount; ++i)
        if (matches (i))
            return i;
    return -1;
}

int AIPanelComponent::extractRequestedRecordTargetIndex (const std::vector<AISuggestion>& actions) const
{
    // The last action that names a record target with a reference wins; a later one without a
    // reference does not clear it.
    juce::String reference;
    for (const auto& action : actions)
        if (ComposeResultRules::namesRecordTarget (action))
            if (const auto ref = ComposeResultRules::trackRef (action); ref.isNotEmpty())
                reference = ref;
    return reference.isEmpty() ? -1 : findTrackIndexByRef (reference);
}
