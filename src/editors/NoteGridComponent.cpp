/*
 * Translates between pixels and musical positions, finds clips and notes under a point, and keeps
 * the note selection consistent while the project changes. A selected note is held in three places
 * that have to change together: its reference, its id at the same position in a second list, and a
 * hash set for quick lookup. Indices go stale when notes are added or removed, so
 * purgeInvalidSelections uses the ids to find the notes again. Changes run through editNotes for a
 * single edit, or through changeInGesture for a series that shares one.
 */
#include "editors/NoteGridComponent.h"

#include "editors/PianoRollComponent.h"
#include "editors/TimelineGeometry.h"
#include "model/ClipPlacement.h"
#include "model/TickMath.h"
#include "model/TrackLookup.h"

#include <optional>

int g_pianoNoteHeight = 14;

NoteGridComponent::NoteGridComponent (EditContext& editContext) : context (editContext)
{
    // Without this the component would not take focus on a click, and keyPressed depends on focus.
    setWantsKeyboardFocus (true);
}

//==============================================================================
int NoteGridComponent::pitchToY (int pitch) const
{
    // Pitch 127 is the top row. With rows 14 pixels high and no scroll, pitch 60 starts at 67 * 14
    // = 938.
    return (127 - pitch) * context.getZoom().pianoNoteHeight - scrollY;
}

int NoteGridComponent::yToPitch (int y) const
{
    // Any pixel of a row gives its pitch: 938 to 951 all divide to 67 and return 60. Points above
    // or below the keyboard are held to 127 and 0.
    return juce::jlimit (0, 127, 127 - (y + scrollY) / juce::jmax (1, context.getZoom().pianoNoteHeight));
}

float NoteGridComponent::tickToX (int tick) const
{
    return (float) tick * pixelsPerTick - (float) scrollX;
}

int NoteGridComponent::xToTick (int x) const
{
    // Held to the int range: far right at the smallest zoom the float would not fit.
    const auto tick = (float) ((std::int64_t) x + scrollX) / juce::jmax (0.001f, pixelsPerTick);
    // 2147483520 is the largest float below the int limit. The limit itself would round up to
    // 2147483648 as a float, which does not fit an int.
    return (int) juce::jlimit (-2147483520.0f, 2147483520.0f, tick);
}

// Rounds down for ticks from 0 up: 170 on a grid of 120 gives 120. A negative tick moves towards
// zero instead, so -50 gives 0. A grid of 0 counts as 1 and leaves the tick alone.
int NoteGridComponent::snapTick (int tick, int grid)
{
    return tick - tick % juce::jmax (1, grid);
}

// Rounds to the nearest step, with halves going away from zero: on a step of 120, 59 gives 0, 60
// gives 120 and -60 gives -120. The step must not be 0, which snapDelta ensures by raising it to
// 1.
std::int64_t NoteGridComponent::roundToStep (std::int64_t delta, int step)
{
    return (std::int64_t) std::llround ((double) delta / step) * step;
}

int NoteGridComponent::snapDelta (int delta) const
{
    return (int) roundToStep (delta, juce::jmax (1, snapTicks));
}

// In a clip starting at 1920, absolute tick 2400 becomes 480, and clipRelativeToAbsTick turns it
// back. Both return the tick unchanged when the track or clip does not exist.
int NoteGridComponent::absTickToClipRelative (int tick, int track, int clip) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()) || ! juce::isPositiveAndBelow (clip, (int) tracks[(size_t) track].clips.size()))
        return tick;
    return tick - tracks[(size_t) track].clips[(size_t) clip].startTick;
}

int NoteGridComponent::clipRelativeToAbsTick (int tick, int track, int clip) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()) || ! juce::isPositiveAndBelow (clip, (int) tracks[(size_t) track].clips.size()))
        return tick;
    return tick + tracks[(size_t) track].clips[(size_t) clip].startTick;
}

//==============================================================================
int NoteGridComponent::findClipAtTick (int track, int tick) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()))
        return -1;
    const auto& clips = tracks[(size_t) track].clips;
    // The end is exclusive: a clip from 0 with length 1920 holds tick 1919 but not 1920, which
    // belongs to a clip starting there. Where clips overlap, the first in the list wins.
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].startTick <= tick && (std::int64_t) tick < (std::int64_t) clips[i].startTick + clips[i].lengthTick)
            return (int) i;
    return -1;
}

int NoteGridComponent::findOrCreateClipForTick (int track, int tick)
{
    if (const auto found = findClipAtTick (track, tick); found >= 0)
        return found;
    const auto bar = TimelineGeometry::ticksPerBar (context.getProject());
    const auto start = snapTick (juce::jmax (0, tick), bar);
    return addClipForGesture (track, start, 4 * bar);
}

// Also makes the new clip the selected one in the context. The length is raised to at least one
// quarter note, and -1 comes back when the track does not exist.
int NoteGridComponent::addClipForGesture (int track, int startTick, int lengthTicks)
{
    auto& song = context.getProject();
    if (! juce::isPositiveAndBelow (track, (int) song.tracks.size()))
        return -1;
    // Optional because a grid outside a piano roll has no view to hold. When set, it lasts until
    // this method returns and so spans both selection changes below.
    std::optional<PianoRollComponent::ViewHold> hold;
    if (auto* roll = findParentComponentOfClass<PianoRollComponent>())
        hold.emplace (*roll);
    const auto clipIndex = ClipPlacement::addEmptyClip (song.tracks[(size_t) track], startTick, juce::jmax (lengthTicks, song.ppq), "Clip");
    context.setSelectedTrackIndex (track);
    context.setSelectedClipIndex (clipIndex);
    return clipIndex;
}

// Grows the clip to its last note end and does not shorten it. A note at 1800 lasting 240 takes a
// clip of 1920 to 2040.
int NoteGridComponent::ensureClipLength (MusicClip& clip)
{
    std::int64_t end = clip.lengthTick;
    for (const auto& note : clip.notes)
        end = std::max (end, (std::int64_t) note.startTick + note.durationTick);
    clip.lengthTick = TickMath::clampLength (end);
    return clip.lengthTick;
}

// Opens no edit itself, so the caller has to be inside one. On failure it returns false and leaves
// out untouched.
bool NoteGridComponent::placeNewNoteAt (int track, int tick, int pitch, NoteRef& out)
{
    auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()) || ! isTrackEditableInActiveTab (track))
        return false;
    const auto clipIndex = findOrCreateClipForTick (track, tick);
    if (! juce::isPositiveAndBelow (clipIndex, (int) tracks[(size_t) track].clips.size()))
        return false;

    // Taken after the clip lookup, which may have added a clip and moved the others in memory.
    auto& clip = tracks[(size_t) track].clips[(size_t) clipIndex];
    MusicNote note;
    note.id = juce::Uuid().toString();
    note.pitch = juce::jlimit (0, 127, pitch);
    // Snapping happens on the absolute tick, so notes follow the song's grid even in a clip that
    // starts off it. With a clip at 100 and a grid of 120, tick 130 snaps to 120 and is stored as
    // 20, while tick 110 snaps to 0 and is held to the clip's start.
    note.startTick = juce::jmax (0, TickMath::clampTick (snapTick (tick, snapTicks)) - clip.startTick);
    note.durationTick = TickMath::clampLength (lastNoteLength > 0 ? lastNoteLength : snapTicks);
    note.velocity = 100;
    clip.notes.push_back (note);
    out = { track, clipIndex, (int) clip.notes.size() - 1 };
    ensureClipLength (clip);
    return true;
}

//==============================================================================
int NoteGridComponent::getActiveTrackIndex() const
{
    return context.getSelectedTrackIndex();
}

bool NoteGridComponent::isTrackEditableInActiveTab (int track) const
{
    if (track < 0)
        return false;
    const auto listed = context.getProject().getActiveTabTrackIndices();
    return std::find (listed.begin(), listed.end(), track) != listed.end();
}

// Checks the ranges only. A reference can pass and still point at a different note after an erase,
// which is why purgeInvalidSelections compares ids as well.
bool NoteGridComponent::isValidRef (const NoteRef& ref) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (ref.trackIndex, (int) tracks.size()))
        return false;
    const auto& clips = tracks[(size_t) ref.trackIndex].clips;
    return juce::isPositiveAndBelow (ref.clipIndex, (int) clips.size())
        && juce::isPositiveAndBelow (ref.noteIndex, (int) clips[(size_t) ref.clipIndex].notes.size());
}

NoteGridComponent::NoteRef NoteGridComponent::findNoteAtTrack (int track, int x, int y) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()))
        return {};
    const auto pitch = yToPitch (y);
    const auto& clips = tracks[(size_t) track].clips;
    for (size_t c = 0; c < clips.size(); ++c)
    {
        const auto& notes = clips[c].notes;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            if (notes[n].pitch != pitch)
                continue;
            const auto nx = (float) ((std::int64_t) clips[c].startTick + notes[n].startTick) * pixelsPerTick - (float) scrollX;
            // Short notes count as 4 pixels wide so that they can still be hit. getNoteXBounds
            // uses the same minimum, which keeps the hit test and the resize handles in agreement.
            const auto w = juce::jmax (4.0f, (float) notes[n].durationTick * pixelsPerTick);
            if (nx <= (float) x && (float) x < nx + w)
                return { track, (int) c, (int) n };
        }
    }
    return {};
}

// Searches just the active track, and only while the active tab lists it.
NoteGridComponent::NoteRef NoteGridComponent::findNoteAtMultiTrack (int x, int y) const
{
    const auto track = getActiveTrackIndex();
    if (track < 0 || ! isTrackEditableInActiveTab (track))
        return {};
    return findNoteAtTrack (track, x, y);
}

bool NoteGridComponent::getNoteXBounds (const NoteRef& ref, float& x, float& width) const
{
    if (! isValidRef (ref))
        return false;
    const auto& clip = context.getProject().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
    const auto& note = clip.notes[(size_t) ref.noteIndex];
    x = (float) ((std::int64_t) clip.startTick + note.startTick) * pixelsPerTick - (float) scrollX;
    width = juce::jmax (4.0f, (float) note.durationTick * pixelsPerTick);
    return true;
}

// A third of the note, held between 3 and 8 pixels: width 18 gives 6 and width 30 gives 8. Notes
// under 8 pixels get no handle, so they can still be grabbed to move.
float NoteGridComponent::resizeHandleWidth (float noteWidth)
{
    return noteWidth < 8.0f ? 0.0f : juce::jlimit (3.0f, 8.0f, noteWidth / 3.0f);
}

bool NoteGridComponent::isOnResizeHandle (const NoteRef& ref, int x) const
{
    float nx = 0, w = 0;
    if (! getNoteXBounds (ref, nx, w) || w < 8.0f)
        return false;
    const auto right = nx + w;
    return right - resizeHandleWidth (w) <= (float) x && (float) x <= right;
}

bool NoteGridComponent::isOnStartHandle (const NoteRef& ref, int x) const
{
    float nx = 0, w = 0;
    if (! getNoteXBounds (ref, nx, w) || w < 8.0f)
        return false;
    const auto h = resizeHandleWidth (w);
    // The start handle exists only if 5 pixels of body remain between the handles. Width 15 has
    // handles of 5 and leaves 5, so it qualifies; width 10 leaves about 3.3 and keeps just the end
    // handle.
    return w - 2.0f * h >= 5.0f && nx <= (float) x && (float) x <= nx + h;
}

//==============================================================================
size_t NoteGridComponent::RefHash::operator() (const NoteRef& ref) const noexcept
{
    // Multiplying between the fields makes their order count, so track 1 clip 2 and track 2 clip 1
    // mix differently. The final shift folds high bits into the low ones.
    auto key = (std::uint64_t) (std::uint32_t) ref.trackIndex;
    key = key * 0x9e3779b97f4a7c15ull ^ (std::uint32_t) ref.clipIndex;
    key = key * 0x9e3779b97f4a7c15ull ^ (std::uint32_t) ref.noteIndex;
    return (size_t) (key ^ (key >> 29));
}

bool NoteGridComponent::isNoteSelected (const NoteRef& ref) const
{
    return selectionIndex.count (ref) > 0;
}

// The set rejects a reference that is already selected, so the two lists get no duplicates. The
// note must exist by now, or an empty id is stored and the note cannot be found again once it
// moves.
void NoteGridComponent::addToSelection (const NoteRef& ref)
{
    if (! selectionIndex.insert (ref).second)
        return;
    selection.push_back (ref);
    selectionIds.push_back (noteIdAt (ref));
}

void NoteGridComponent::removeFromSelection (const NoteRef& ref)
{
    if (selectionIndex.erase (ref) == 0)
        return;
    const auto at = (size_t) (std::find (selection.begin(), selection.end(), ref) - selection.begin());
    selection.erase (selection.begin() + (std::ptrdiff_t) at);
    selectionIds.erase (selectionIds.begin() + (std::ptrdiff_t) at);
}

juce::String NoteGridComponent::noteIdAt (const NoteRef& ref) const
{
    if (! isValidRef (ref))
        return {};
    return context.getProject().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes[(size_t) ref.noteIndex].id;
}

void NoteGridComponent::purgeInvalidSelections()
{
    // A note without an id can be judged by its range alone.
    const auto current = [this] (size_t i)
    {
        return isValidRef (selection[i]) && (selectionIds[i].isEmpty() || noteIdAt (selection[i]) == selectionIds[i]);
    };
    // The usual case, where nothing has moved, ends here without building the lookup of the whole
    // song.
    size_t first = 0;
    while (first < selection.size() && current (first))
        ++first;
    if (first == selection.size())
        return;

    // Where each note of the song is now, looked up once for the whole selection.
    const auto placeOf = TrackLookup::notePlacesById (context.getProject());
    // Compacts both lists in place; kept does not pass i, so no unread entry is overwritten. With
    // A, B and C selected at 0, 1 and 2 and B deleted, B is dropped, C is found again at note 1
    // and two entries remain.
    size_t kept = first;
    for (auto i = first; i < selection.size(); ++i)
    {
        auto ref = selection[i];
        if (! current (i))
        {
            const auto found = selectionIds[i].isNotEmpty() ? placeOf.find (selectionIds[i]) : placeOf.end();
            if (found == placeOf.end())
                continue;   // the note is gone
            ref = { found->second.track, found->second.clip, found->second.note };
        }
        selection[kept] = ref;
        selectionIds[kept] = selectionIds[i];
        ++kept;
    }
    selection.resize (kept);
    selectionIds.resize (kept);
    rebuildSelectionIndex();
}

void NoteGridComponent::clearSelection()
{
    selection.clear();
    selectionIds.clear();
    selectionIndex.clear();
}

void NoteGridComponent::rebuildSelectionIndex()
{
    selectionIndex.clear();
    selectionIndex.insert (selection.begin(), selection.end());
}

//==============================================================================
void NoteGridComponent::updateMouseCursor (int x, int y)
{
    auto type = juce::MouseCursor::NormalCursor;
    if (currentTool == NoteEditTool::Eraser)
        type = juce::MouseCursor::PointingHandCursor;
    else if (currentTool == NoteEditTool::Pencil)
        type = juce::MouseCursor::CrosshairCursor;
    else if (const auto hit = findNoteAtMultiTrack (x, y); hit.trackIndex >= 0)
        type = isOnStartHandle (hit, x) || isOnResizeHandle (hit, x) ? juce::MouseCursor::LeftRightResizeCursor
                                                                        : juce::MouseCursor::DraggingHandCursor;
    setMouseCursor (type);
}

int NoteGridComponent::getSuggestedScrollYForAllTracks (int viewHeight) const
{
    int lowest = 128, highest = -1;
    for (const auto& track : context.getProject().tracks)
        for (const auto& clip : track.clips)
            for (const auto& note : clip.notes)
            {
                lowest = juce::jmin (lowest, note.pitch);
                highest = juce::jmax (highest, note.pitch);
            }
    // Centres the view halfway between the lowest and highest note of the song. Pitches 60 and 72
    // give row 61, which at 14 pixels a row and a view of 400 means 854 - 200 = 654. Without
    // notes, row 67 centres pitch 60.
    const auto row = highest < 0 ? 67 : juce::jlimit (0, 127, 127 - (lowest + highest) / 2);
    return juce::jmax (0, row * context.getZoom().pianoNoteHeight - viewHeight / 2);
}

void NoteGridComponent::growClipsOfSelection()
{
    // Only the clips of the notes the edit changed: a clip elsewhere whose notes run past its end
    // (played or imported so) keeps its length.
    auto& tracks = context.getProject().tracks;
    for (const auto& ref : selection)
        if (isValidRef (ref))
            ensureClipLength (tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex]);
}

// The gesture opens at the first real change, so a click that changes nothing opens none. The
// selection is saved just before that, and later calls reuse the open gesture.
MusicProject& NoteGridComponent::changeInGesture()
{
    if (! gesture)
    {
        selectionBeforeGesture = { selection, selectionIds };
        gesture.emplace (context, "edit");
    }
    return gesture->change();
}

void NoteGridComponent::editNotes (const std::function<void (MusicProject&)>& change)
{
    // Saved by value, because the change may clear or replace the selection. If the edit returns
    // false, the references to notes it would have made are replaced by these.
    const ChosenNotes before { selection, selectionIds };
    if (! context.edit ("edit", change))
        chooseNotes (before);
}

// The two lists have to be equally long and in the same order, since they are read by one index.
// Nothing is checked here; stale entries wait for the next purge.
void NoteGridComponent::chooseNotes (const ChosenNotes& chosen)
{
    selection = chosen.refs;
    selectionIds = chosen.ids;
    rebuildSelectionIndex();
}
