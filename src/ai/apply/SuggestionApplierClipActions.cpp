/*
 * Carries out the clip, note and drum pattern edits on the song it is given. Each handler looks up
 * its track, most then look up a clip in it, and a handler simply returns when a lookup finds
 * nothing. How strict the lookup is depends on the edit: adding or replacing notes may fall back
 * to another track or clip, while splitting, moving and muting need the exact clip id. Adding
 * clips and adding notes also share the placements record, so these two handlers must run inside
 * apply(). Numbers from the action are clamped on the way into clips, notes and drum rows.
 */
#include "ai/apply/SuggestionApplier.h"

#include "ai/apply/SuggestionApplierDetail.h"
#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/BoundedText.h"
#include "model/ClipMerge.h"
#include "model/ClipSplit.h"
#include "model/DrumPatternWriting.h"
#include "model/NoteQuantize.h"
#include "model/TickMath.h"

#include <algorithm>
#include <set>

using namespace SuggestionApplierDetail;

namespace
{
    // A clip holds at most this many notes from note actions; the rest of a list is dropped.
    constexpr size_t kMaxNotesPerClip = 20000;

    // Appends the "notes" of an action to the clip. Starts are relative to the clip unless every
    // start lies at or after a clip that does not begin at 0: then they are song positions.
    void addNotes (MusicClip& clip, const juce::var& details)
    {
        const auto* notes = details["notes"].getArray();
        if (! details.isObject() || notes == nullptr)
            return;

        // The first pass only finds the smallest start, because the choice between clip and song
        // positions is made once for the whole list. A note without a startTick reads as 0, which
        // makes the list relative.
        std::int64_t smallestStart = std::numeric_limits<std::int64_t>::max();
        auto anyObject = false;
        for (const auto& note : *notes)
        {
            if (! note.isObject())
                continue;
            anyObject = true;
            smallestStart = std::min<std::int64_t> (smallestStart, getInt (note, "startTick"));
        }
        // With a clip at 3840, starts of 3840 and 4320 are taken as song positions and stored as 0
        // and 480. Starts of 0 and 4320 are stored unchanged, since 0 lies before the clip.
        const auto absolute = clip.startTick > 0 && anyObject && smallestStart >= clip.startTick;
        const std::int64_t offset = absolute ? clip.startTick : 0;

        for (const auto& element : *notes)
        {
            // The limit counts the notes the clip already had, not just the ones from this action.
            if (clip.notes.size() >= kMaxNotesPerClip)
                break;
            if (! element.isObject())
                continue;

            MusicNote note;
            note.id = newId();
            note.pitch = MusicNote::kPitchRange.clamp (getInt (element, "pitch"));
            // The subtraction is done in 64 bits and clamped afterwards, so an extreme start
            // cannot overflow an int.
            note.startTick = TickMath::clampTick ((std::int64_t) getInt (element, "startTick") - offset);
            note.durationTick = TickMath::clampLength (getInt (element, "durationTick"));
            note.velocity = MusicNote::kVelocityRange.clamp (getInt (element, "velocity"));
            clip.notes.push_back (note);

            // The clip grows to cover its notes but never shrinks here. A note at 1800 lasting 240
            // stretches a clip of 1920 ticks to 2040, while a clip of 3840 ticks keeps its length.
            clip.lengthTick = std::max (clip.lengthTick, TickMath::clampLength ((std::int64_t) note.startTick + note.durationTick));
        }
    }

    // Returns the grid in ticks, where ppq is the length of a quarter note. An explicit gridTicks
    // wins over a named grid, and a missing or unknown name gives a quarter note. With a ppq of
    // 480, "eighth" gives 240 and "triplet" 160.
    int quantizeGrid (const juce::var& details, int ppq)
    {
        // A grid of zero or less becomes 1 tick, so the quantizer never receives an empty or
        // negative step from here.
        if (has (details, "gridTicks"))
            return std::max (1, getInt (details, "gridTicks"));
        if (! has (details, "grid"))
            return ppq;

        const auto grid = details["grid"].toString().toLowerCase();
        // A bar is four quarter notes here, whatever the song's time signature is.
        if (grid == "bar")                             return 4 * ppq;
        if (grid == "beat" || grid == "quarter")       return ppq;
        if (grid == "eighth" || grid == "1/8")         return ppq / 2;
        if (grid == "sixteenth" || grid == "1/16")     return ppq / 4;
        if (grid == "triplet")                         return ppq / 3;
        return ppq;
    }
}

// Adds one empty clip. Without usable values it is called "Clip", starts at 0 and lasts four
// quarter notes; a requested place that is taken is swapped for a free one instead of dropping the
// action.
void SuggestionApplier::applyAddClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr)
        return;

    const auto& details = suggestion.details;
    MusicClip clip;
    clip.id = newId();
    clip.name = "Clip";
    clip.startTick = 0;
    clip.lengthTick = 4 * project.ppq;

    if (const auto name = getStringProp (details, "name"); name.isNotEmpty())
        clip.name = BoundedText::name (name);
    if (has (details, "startTick"))
        clip.startTick = TickMath::clampTick (getInt (details, "startTick"));
    // A zero or negative length counts as not given and keeps the default, where clamping would
    // turn it into a very short clip.
    if (const auto length = getInt (details, "lengthTick"); has (details, "lengthTick") && length > 0)
        clip.lengthTick = TickMath::clampLength (length);

    // The length must be final before this test, because both the overlap check and the search for
    // a free place depend on it.
    if (placements->wouldOverlap (*track, clip.startTick, clip.lengthTick))
        clip.startTick = track->findNextFreePosition (clip.startTick, clip.lengthTick);
    track->clips.push_back (clip);
    // Remembering the id lets a later add-notes action in the same call reach this clip through
    // findCreated. The clip must already be in the track when clipGrew runs, since that takes over
    // the new clip count.
    placements->rememberCreated (clip);
    placements->clipGrew (*track, track->clips.back());
}

void SuggestionApplier::applyAddNotes (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr)
        return;

    // Clips made earlier in this call are looked up first, by id alone. Otherwise resolveClip
    // decides, which falls back to the track's last clip and creates one only when the track has
    // none.
    auto* clip = placements->findCreated (*track, suggestion.clipId.trim());
    if (clip == nullptr)
        clip = resolveClip (project, *track, suggestion, true);
    if (clip != nullptr)
    {
        addNotes (*clip, suggestion.details);
        // The notes may have lengthened the clip, so its new end is reported for the overlap tests
        // of clips added later.
        placements->clipGrew (*track, *clip);
    }
}

// Swaps the clip's notes for those of the action, creating a track in an empty song and a clip in
// an empty track if needed. The clip's length stays at least what it was, since addNotes only
// extends it.
void SuggestionApplier::applyReplaceNotes (MusicProject& project, const AISuggestion& suggestion)
{
    if (auto* track = resolveTrack (project, suggestion, true))
    {
        if (auto* clip = resolveClip (project, *track, suggestion, true))
        {
            clip->notes.clear();
            addNotes (*clip, suggestion.details);
        }
    }
}

// Removes either every note or the notes whose ids are listed. Nothing is created here, and an
// "all" that is true wins over any id list.
void SuggestionApplier::applyDeleteNotes (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    auto* clip = track != nullptr ? resolveClip (project, *track, suggestion, false) : nullptr;
    if (clip == nullptr)
        return;

    const auto& details = suggestion.details;
    if (getBool (details, "all"))
    {
        clip->notes.clear();
        return;
    }

    const auto* ids = details["noteIds"].getArray();
    if (ids == nullptr)
        return;

    // Collecting the ids in a set allows one pass over the notes. Duplicate ids do no harm, and
    // ids the clip does not hold are ignored.
    std::set<juce::String> doomed;
    for (const auto& id : *ids)
        doomed.insert (id.toString());

    auto& notes = clip->notes;
    notes.erase (std::remove_if (notes.begin(), notes.end(),
                                 [&doomed] (const MusicNote& note) { return doomed.count (note.id) != 0; }),
                 notes.end());
}

void SuggestionApplier::applyTranspose (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    auto* clip = track != nullptr ? resolveClip (project, *track, suggestion, false) : nullptr;
    if (clip == nullptr)
        return;

    // The sum is formed in 64 bits, so a huge semitone count ends at the edge of the pitch range
    // instead of overflowing. Each note is clamped by itself: a chord pushed past the edge loses
    // its intervals, and transposing back does not restore them.
    const std::int64_t semitones = getInt (suggestion.details, "semitones");
    for (auto& note : clip->notes)
        note.pitch = (int) std::clamp<std::int64_t> (note.pitch + semitones, MusicNote::kPitchRange.min, MusicNote::kPitchRange.max);
}

void SuggestionApplier::applySplitClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    auto* clip = track != nullptr ? findExactClip (*track, suggestion.clipId) : nullptr;
    if (clip == nullptr || ! has (suggestion.details, "splitTick"))
        return;

    // A split point outside the clip changes nothing; the applier reports no failures.
    const auto split = getInt (suggestion.details, "splitTick");
    juce::String ignored;
    // The clip is passed as its index in the track, worked out from its address, so the pointer is
    // not needed once the split changes the clip list.
    ClipSplit::splitClip (*track, (int) (clip - track->clips.data()), split, ClipSplit::kAssistant, ignored);
}

// Merges the clips named in a comma-separated "clipIds" into the one that starts first. Without
// any ids, all clips of the track are merged.
void SuggestionApplier::applyMergeClips (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr || track->clips.size() < 2)
        return;

    juce::StringArray givenIds;
    givenIds.addTokens (getStringProp (suggestion.details, "clipIds"), ",", "");
    givenIds.trim();
    givenIds.removeEmptyStrings();

    std::set<juce::String> ids (givenIds.begin(), givenIds.end());
    if (ids.empty())
        for (const auto& clip : track->clips)
            ids.insert (clip.id);
    // A single given id names nothing to merge with, so it must not be mistaken for the case
    // without ids.
    if (givenIds.size() == 1)
        return;

    std::vector<size_t> selected;
    for (size_t i = 0; i < track->clips.size(); ++i)
        if (ids.count (track->clips[i].id) != 0)
            selected.push_back (i);
    // Counts the clips really found: unknown ids drop out, and an id given twice still selects one
    // clip.
    if (selected.size() < 2)
        return;

    // Of clips with the same start, the earlier one in the track becomes the target.
    std::stable_sort (selected.begin(), selected.end(),
                      [track] (size_t a, size_t b) { return track->clips[a].startTick < track->clips[b].startTick; });

    // The sorted list holds indices into the track, not clips. For clips starting at 3840, 0 and 0
    // it reads 1, 2, 0, so clip 1 is the target and clips 2 and 0 are merged into it.
    const std::vector<int> others (selected.begin() + 1, selected.end());
    juce::String ignored;
    ClipMerge::mergeInto (*track, (int) selected.front(), others, ClipMerge::NoteIds::fresh, ignored);
}

void SuggestionApplier::applyMoveClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    auto* clip = track != nullptr ? findExactClip (*track, suggestion.clipId) : nullptr;
    if (clip == nullptr || ! has (suggestion.details, "startTick"))
        return;

    const auto requested = getInt (suggestion.details, "startTick");
    // A negative start is refused rather than clamped, so it does not drag the clip to another
    // place.
    if (requested < 0)
        return;

    // The free place is searched with the moved clip still at its old place.
    auto start = TickMath::clampTick (requested);
    // The clip's own index goes along so that it is not tested against itself; otherwise a small
    // shift would count as a collision with its old place.
    if (track->wouldClipOverlap (start, clip->lengthTick, (int) (clip - track->clips.data())))
        start = track->findNextFreePosition (start, clip->lengthTick);
    clip->startTick = start;
}

void SuggestionApplier::applyMuteClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    // Without a "mute" value the action toggles, so sending it twice restores the old state. With
    // one, repeating it changes nothing.
    if (auto* clip = track != nullptr ? findExactClip (*track, suggestion.clipId) : nullptr)
        clip->clipMuted = has (suggestion.details, "mute") ? getBool (suggestion.details, "mute") : ! clip->clipMuted;
}

void SuggestionApplier::applyDeleteClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    if (track == nullptr)
        return;

    auto& clips = track->clips;
    const auto& details = suggestion.details;
    auto reference = suggestion.clipId.trim();
    // The action's own clipId has priority, and the details are read only when it is blank.
    if (reference.isEmpty() && details.isObject())
        reference = getStringProp (details, "clipId");

    // "all" and "clipIndex" count only when no clip is named, so a stray "all" cannot clear the
    // track when the action names a clip.
    if (reference.isEmpty() && details.isObject())
    {
        if (getBool (details, "all"))
        {
            clips.clear();
            return;
        }
        // Positions count from 0 here, unlike clip references by number.
        if (has (details, "clipIndex"))
        {
            if (const auto index = getInt (details, "clipIndex"); index >= 0 && (size_t) index < clips.size())
            {
                clips.erase (clips.begin() + index);
                return;
            }
        }
    }

    if (reference.isEmpty())
        return;

    // The lookup has no fallback. resolveClip would return the last clip for a reference that
    // matches nothing, and that clip would then be deleted.
    const auto found = std::find_if (clips.begin(), clips.end(), [&reference] (const MusicClip& clip)
                                     { return clip.id == reference || clip.name.equalsIgnoreCase (reference); });
    // Only the first match goes, so of two clips with the same name the later one stays.
    if (found != clips.end())
        clips.erase (found);
}

void SuggestionApplier::applyQuantizeNotes (MusicProject& project, const AISuggestion& suggestion)
{
    // The strict lookup never picks a substitute track, so a wrong reference moves no notes
    // elsewhere.
    auto* track = resolveTrackStrict (project, suggestion);
    if (track == nullptr)
        return;

    if (! project.tabs.empty())
    {
        // In a song with tabs, only a track of the active tab is quantized. The track's index is
        // worked out from its address, which requires that it points into project.tracks.
        const auto inView = project.getActiveTabTrackIndices();
        if (std::find (inView.begin(), inView.end(), (int) (track - project.tracks.data())) == inView.end())
            return;
    }

    auto* clip = resolveClip (project, *track, suggestion, false);
    if (clip == nullptr)
        return;

    const NoteQuantize::Settings settings { quantizeGrid (suggestion.details, project.ppq), 100, false,
                                           NoteQuantize::Policy::clipGrid };
    for (auto& note : clip->notes)
        NoteQuantize::quantizeNote (note, clip->startTick, settings);
}

void SuggestionApplier::applySetDrumPattern (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    const auto& details = suggestion.details;
    if (track == nullptr || ! details.isObject())
        return;

    if (track->role != "drums")
        track->role = "drums";

    // The pattern goes where it was written, while its clip still holds it and the pattern made
    // that clip; any other clip (the user's, or one edited since) stays as it is.
    auto before = track->hasDrumPattern ? track->drumPattern : DrumPattern {};
    const auto written = DrumPatternWriting::findWrittenClip (*track, project.ppq);
    if (written >= 0 && before.madeClip)
        before.clipId = track->clips[(size_t) written].id;
    else
        before.clipId = {};

    // The new pattern starts as a copy of the old one, so the name, rows and step count carry over
    // when the action leaves them out. Swing does not: it is reset each time.
    auto pattern = before;
    if (! track->hasDrumPattern)
        pattern.name = "Drum Pattern";
    pattern.swing = 0.0f;
    if (has (details, "numSteps"))
        pattern.numSteps = DrumRow::kNumStepsRange.clamp (getInt (details, "numSteps"));

    if (const auto* rows = details["rows"].getArray())
    {
        // A "rows" list replaces all old rows; it is not merged with them by name or pitch.
        pattern.rows.clear();
        for (const auto& element : *rows)
        {
            // A song file holds at most MusicProject::kMaxDrumRows rows per track.
            if (pattern.rows.size() >= (size_t) MusicProject::kMaxDrumRows)
                break;
            if (! element.isObject())
                continue;

            DrumRow row;
            if (has (element, "name"))
                row.name = BoundedText::name (element["name"].toString());
            row.pitch = has (element, "pitch") ? DrumRow::kPitchRange.clamp (getInt (element, "pitch")) : DrumRow {}.pitch;
            row.numSteps = pattern.numSteps;
            const auto velocity = has (element, "velocity") ? DrumStep::kVelocityRange.clamp (getInt (element, "velocity")) : DrumStep {}.velocity;
            // Silent steps get the row's velocity too, so a step switched on later already has it.
            for (auto& step : row.steps)
                step = { false, velocity };

            // A "steps" list wins over a "pattern" text. A step sounds when its value is true or a
            // number above 0, and steps beyond the list stay silent.
            if (const auto* steps = element["steps"].getArray())
            {
                for (int i = 0; i < std::min (steps->size(), DrumRow::kMaxSteps); ++i)
                {
                    const auto& value = steps->getReference (i);
                    row.steps[(size_t) i].active = (value.isBool() && (bool) value) || toInt (value) > 0;
                }
            }
            else if (has (element, "pattern"))
            {
                const auto text = element["pattern"].toString();
                auto p = text.getCharPointer();
                for (int i = 0; i < DrumRow::kMaxSteps && ! p.isEmpty(); ++i)
                {
                    // Each character takes one step, so "x..x" sounds on the first and fourth. A
                    // space or bar line used as a separator also takes a step and shifts the rest.
                    const auto c = p.getAndAdvance();
                    row.steps[(size_t) i].active = c == 'x' || c == 'X' || c == '1';
                }
            }
            pattern.rows.push_back (row);
        }
    }

    // Rows kept from the old pattern still carry the old step count, so it is set again here for
    // all rows.
    for (auto& row : pattern.rows)
        row.numSteps = pattern.numSteps;
    // Without rows there is nothing to play, and the track's stored pattern and clips stay
    // untouched.
    if (pattern.rows.empty())
        return;
    DrumPatternWriting::write (*track, before, std::move (pattern), project.ppq, PromptMeasures::barTicks (project));
}

void SuggestionApplier::applyResizeClip (MusicProject& project, const AISuggestion& suggestion)
{
    auto* track = resolveTrack (project, suggestion, false);
    auto* clip = track != nullptr ? resolveClip (project, *track, suggestion, false) : nullptr;
    if (clip == nullptr)
        return;

    // Length and start are set independently, and a missing value stays as it is. The notes are
    // not edited: since their starts are relative to the clip, they move along with a new start,
    // and those beyond a shorter end are kept.
    if (has (suggestion.details, "lengthTick"))
        clip->lengthTick = TickMath::clampLength (getInt (suggestion.details, "lengthTick"));
    if (has (suggestion.details, "startTick"))
        clip->startTick = TickMath::clampTick (getInt (suggestion.details, "startTick"));
}
