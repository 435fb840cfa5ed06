/*
 * Wraps a change of the song in one undo step, checks the result, and undoes the whole step when
 * clips would run together. The one-call edit() does this around a function, while a gesture
 * spreads the same sequence over a drag: its first change opens the step and its end closes it.
 * Both note the selected track and clip before the snapshot, so that a refused edit can put them
 * back.
 */
#include "editors/EditContext.h"

#include "app/foundation/L10n.h"
#include "model/ClipOverlapRule.h"
#include "model/ProjectUndoManager.h"

bool EditContext::edit (const juce::String& name, const std::function<void (MusicProject&)>& change)
{
    auto& song = getProject();
    // Read before the change runs, because the change itself may select another track or clip.
    const auto chosen = chosenNow();
    song.pushUndoSnapshot (name);
    change (song);
    const auto kept = endEdit (chosen);
    // Runs for a refused edit too, since the song was changed and put back in between.
    projectChanged();
    return kept;
}

bool EditContext::endEdit (const ChosenBefore& before)
{
    auto& song = getProject();
    const auto kept = keepSongRules (song, before);
    // The next edit compares only the tracks written from here on.
    song.tracks.forgetWrites();
    return kept;
}

bool EditContext::keepSongRules (MusicProject& song, const ChosenBefore& before)
{
    auto* history = song.getUndoManager();
    // Without an undo history there are no earlier copies to compare with, so the edit is kept
    // unchecked.
    if (history == nullptr)
        return true;
    // Only the tracks the edit changed are checked, against the step's copies of them.
    const auto changed = history->tracksChangedByCurrentStep();
    if (! changed.has_value())
        return true;
    if (changed->empty())
    {
        history->dropStepIfUnchanged();
        return true;
    }
    if (! ClipOverlapRule::runsClipsTogether (song, *changed))
        return true;
    takeBackEdit (before);
    setStatusMessage (L10n::text ("The notes would run into the next clip of their track: nothing was changed.",
                                  "ノートが同じトラックの次のクリップに重なるため、変更しませんでした。"));
    return false;
}

void EditContext::takeBackEdit (const ChosenBefore& before)
{
    if (auto* history = getProject().getUndoManager())
        history->takeBackCurrentStep();
    // The track goes first and the clip is read after it, so a clip selection altered by the track
    // setter is put right too.
    if (getSelectedTrackIndex() != before.track)
        setSelectedTrackIndex (before.track);
    if (getSelectedClipIndex() != before.clip)
        setSelectedClipIndex (before.clip);
}

//==============================================================================
EditGesture::EditGesture (EditContext& owner, juce::String description)
    : context (owner), name (std::move (description))
{
}

MusicProject& EditGesture::change()
{
    auto& song = context.getProject();
    if (ended)
        changed = ended = false;   // a change after the end is a step of its own, never one without undo
    // In a drag with three calls only the first takes a snapshot, so one undo covers all three
    // changes.
    if (! changed)
    {
        chosen = context.chosenNow();
        song.pushUndoSnapshot (name);
        changed = true;
    }
    return song;
}

bool EditGesture::end()
{
    // A repeated call answers true even when the first returned false, so a refusal shows only in
    // the first result.
    if (ended)
        return true;
    // Set before the fan-out, so that an end() or takeBack() reached from inside it returns at
    // once.
    ended = true;
    if (! changed)
        return true;
    const auto kept = context.endEdit (chosen);
    context.projectChanged();
    return kept;
}

void EditGesture::takeBack()
{
    if (ended)
        return;
    ended = true;
    if (! changed)
        return;
    context.takeBackEdit (chosen);
    context.projectChanged();
}
