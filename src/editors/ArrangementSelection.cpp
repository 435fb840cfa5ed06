// ArrangementComponent: the edit snap, the multi-clip selection, batch moves between rows, the
// private clip clipboard, delete, nudge and the arrangement's keys.
#include "editors/ArrangementComponent.h"

#include "editors/TimelineGeometry.h"
#include "main/MainComponent.h"
#include "model/TickMath.h"

#include <algorithm>

namespace
{
    /** A copy of the clip under a new id, its notes with new ids too: the sequencer tells sounding
        notes apart by id, so no two notes of the song may share one. */
    MusicClip freshCopy (const MusicClip& source)
    {
        auto copy = source;
        copy.id = juce::Uuid().toString();
        for (auto& note : copy.notes)
            note.id = juce::Uuid().toString();
        return copy;
    }

    bool overlaps (std::int64_t start, std::int64_t length, const MusicClip& other)
    {
        return start < (std::int64_t) other.startTick + other.lengthTick && other.startTick < start + length;
    }
}

int ArrangementComponent::snapTick (int tick) const
{
    return TimelineGeometry::snapDown (mainComponent.getProject(), tick);
}

bool ArrangementComponent::isValidTrack (int track) const
{
    return track >= 0 && track < (int) mainComponent.getProject().tracks.size();
}

MusicClip* ArrangementComponent::findClip (int track, int clip)
{
    return const_cast<MusicClip*> (std::as_const (*this).findClip (track, clip));
}

int ArrangementComponent::visualRowOf (int track) const
{
    const auto shown = mainComponent.getProject().getActiveTabTrackIndices();
    const auto found = std::find (shown.begin(), shown.end(), track);
    return found != shown.end() ? (int) (found - shown.begin()) : -1;
}

void ArrangementComponent::changed()
{
    mainComponent.projectChanged();
}

//==============================================================================
void ArrangementComponent::selectAllClips()
{
    selectedClips.clear();
    const auto& song = mainComponent.getProject();
    auto shown = song.getActiveTabTrackIndices();
    std::sort (shown.begin(), shown.end());
    for (const auto track : shown)
        if (isValidTrack (track))
            for (int clip = 0; clip < (int) song.tracks[(size_t) track].clips.size(); ++clip)
                selectedClips.emplace_back (track, clip);
    repaint();
}

void ArrangementComponent::beginClipDragBatch (int track, int clip)
{
    dragOrigins.clear();
    const auto add = [this] (int t, int c)
    {
        const auto* found = findClip (t, c);
        const bool present = std::any_of (dragOrigins.begin(), dragOrigins.end(),
                                          [t, c] (const ClipDragOrigin& o) { return o.track == t && o.clip == c; });
        if (found != nullptr && ! present)
            dragOrigins.push_back ({ t, c, found->startTick, found->lengthTick });
    };

    if (selectedClips.empty())
        add (track, clip);
    else
        for (const auto& [t, c] : selectedClips)
            add (t, c);

    if (dragOrigins.empty())
        add (track, clip);
}

void ArrangementComponent::moveClipBatchToTrackRow (int targetTrack)
{
    if (! isValidTrack (targetTrack) || ! isValidTrack (dragTrack))
        return;
    const auto fromRow = visualRowOf (dragTrack), toRow = visualRowOf (targetTrack);
    const auto delta = toRow - fromRow;
    if (fromRow < 0 || toRow < 0 || delta == 0)
        return;

    struct PlannedMove
    {
        std::int32_t sourceTrack, clipIndex, targetTrack;
    };
    auto& song = mainComponent.getProject();
    const auto shown = song.getActiveTabTrackIndices();
    const auto inBatch = [this] (int t, int c)
    {
        return std::any_of (dragOrigins.begin(), dragOrigins.end(), [t, c] (const ClipDragOrigin& o) { return o.track == t && o.clip == c; });
    };

    std::vector<PlannedMove> plan;
    for (const auto& origin : dragOrigins)
    {
        const auto* clip = findClip (origin.track, origin.clip);
        const auto row = visualRowOf (origin.track);
        if (clip == nullptr || row < 0 || row + delta < 0 || row + delta >= (int) shown.size())
            return;
        const auto destination = shown[(size_t) (row + delta)];
        if (! isValidTrack (destination))
            return;

        const auto& others = song.tracks[(size_t) destination].clips;
        for (int i = 0; i < (int) others.size(); ++i)
            if (! inBatch (destination, i) && overlaps (clip->startTick, clip->lengthTick, others[(size_t) i]))
                return;
        for (const auto& earlier : plan)
            if (earlier.targetTrack == destination && earlier.sourceTrack != origin.track)
                return;
        plan.push_back ({ origin.track, origin.clip, destination });
    }
    if (plan.empty())
        return;

    pushUndoOnce ("move clips to track");
    std::sort (plan.begin(), plan.end(), [] (const PlannedMove& a, const PlannedMove& b)
    {
        return a.sourceTrack != b.sourceTrack ? a.sourceTrack > b.sourceTrack : a.clipIndex > b.clipIndex;
    });

    std::vector<MusicClip> moved;
    for (const auto& move : plan)
    {
        auto& clips = song.tracks[(size_t) move.sourceTrack].clips;
        moved.push_back (clips[(size_t) move.clipIndex]);
        clips.erase (clips.begin() + move.clipIndex);
    }

    selectedClips.clear();
    for (size_t i = 0; i < plan.size(); ++i)
    {
        auto& clips = song.tracks[(size_t) plan[i].targetTrack].clips;
        clips.push_back (std::move (moved[i]));
        selectedClips.emplace_back (plan[i].targetTrack, (int) clips.size() - 1);
    }

    mainComponent.setSelectedTrackIndex (targetTrack);
    for (const auto& [t, c] : selectedClips)
    {
        if (t == targetTrack)
        {
            mainComponent.setSelectedClipIndex (c);
            break;
        }
    }
    dragOrigins.clear();
    dragMoved = true;
}

//==============================================================================
void ArrangementComponent::copySelectedClip()
{
    if (const auto* clip = findClip (mainComponent.getSelectedTrackIndex(), mainComponent.getSelectedClipIndex()))
    {
        clipboardClip = *clip;
        hasClipboardClip = true;
    }
}

void ArrangementComponent::pasteClip()
{
    const auto track = mainComponent.getSelectedTrackIndex();
    if (! hasClipboardClip || ! isValidTrack (track))
        return;

    auto& song = mainComponent.getProject();
    song.pushUndoSnapshot();
    auto clip = freshCopy (clipboardClip);
    clip.lengthTick = TickMath::clampLength (clip.lengthTick);
    clip.startTick = TickMath::clampTick (snapTick (mainComponent.getTransport().getPlayheadTick()));
    auto& target = song.tracks[(size_t) track];
    if (target.wouldClipOverlap (clip.startTick, clip.lengthTick, -1))
        clip.startTick = TickMath::clampTick (target.findNextFreePosition (clip.startTick, clip.lengthTick));
    target.clips.push_back (std::move (clip));
    mainComponent.setSelectedClipIndex ((int) target.clips.size() - 1);
    changed();
}

void ArrangementComponent::deleteSelectedClips()
{
    auto pairs = selectedClips;
    if (pairs.empty())
    {
        const auto t = mainComponent.getSelectedTrackIndex(), c = mainComponent.getSelectedClipIndex();
        if (t >= 0 && c >= 0)
            pairs.emplace_back (t, c);
    }
    if (pairs.empty())
        return;

    auto& song = mainComponent.getProject();
    song.pushUndoSnapshot ("delete clips");
    std::sort (pairs.begin(), pairs.end(), std::greater<>());
    pairs.erase (std::unique (pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [t, c] : pairs)
        if (findClip (t, c) != nullptr)
            song.tracks[(size_t) t].clips.erase (song.tracks[(size_t) t].clips.begin() + c);

    selectedClips.clear();
    mainComponent.setSelectedClipIndex (-1);
    changed();
}

void ArrangementComponent::nudgeSelectedClips (int deltaTicks)
{
    if (deltaTicks == 0 || selectedClips.empty())
        return;

    auto& song = mainComponent.getProject();
    for (const auto& [t, c] : selectedClips)
    {
        const auto* clip = findClip (t, c);
        if (clip == nullptr)
            return;
        const auto start = (std::int64_t) clip->startTick + deltaTicks;
        if (start < 0 || start > TickMath::kMaxTick)
            return;
        const auto& clips = song.tracks[(size_t) t].clips;
        for (int i = 0; i < (int) clips.size(); ++i)
            if (! isClipInSelectionList (t, i) && overlaps (start, clip->lengthTick, clips[(size_t) i]))
                return;
    }

    song.pushUndoSnapshot ("nudge clips");
    for (const auto& [t, c] : selectedClips)
        findClip (t, c)->startTick += deltaTicks;
    changed();
    repaint();
}

//==============================================================================
void ArrangementComponent::moveSelectionByRows (int rows)
{
    const auto [track, clip] = selectedClips.front();
    const auto row = visualRowOf (track);
    if (row < 0)
        return;
    const auto shown = mainComponent.getProject().getActiveTabTrackIndices();
    const auto target = row + rows;
    if (target < 0 || target >= (int) shown.size())
        return;

    beginClipDragBatch (track, clip);
    dragTrack = track;
    dragMoved = false;
    dragUndoTaken = false;
    moveClipBatchToTrackRow (shown[(size_t) target]);
    dragOrigins.clear();
    dragTrack = -1;
    if (dragMoved)
        changed();
    dragMoved = false;
    dragUndoTaken = false;
    repaint();
}

bool ArrangementComponent::keyPressed (const juce::KeyPress& key)
{
    for (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr; focused = focused->getParentComponent())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
        {
            if (! editor->isReadOnly())
                return false;
            break;
        }
    }

    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const bool command = mods.isCommandDown();
    const auto is = [&] (int wanted) { return code == wanted || (command && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) == wanted); };

    if (command && is ('C'))
    {
        copySelectedClip();
        return true;
    }
    // A paste or delete while the mouse still holds a gesture would act on clips it is moving.
    if (command && is ('V'))
    {
        if (! isGestureActive())
            pasteClip();
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (! isGestureActive())
            deleteSelectedClips();
        return true;
    }
    if (command && is ('A'))
    {
        selectAllClips();
        return true;
    }

    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (! horizontal && ! vertical)
        return false;
    if (selectedClips.empty() || isDragActive())
        return false;

    if (horizontal)
    {
        const auto& song = mainComponent.getProject();
        const auto bar = TimelineGeometry::ticksPerBar (song);
        const auto step = mods.isShiftDown() ? bar
                        : song.snapGridTicks > 0 ? song.snapGridTicks
                        : song.snapGridTicks == 0 ? bar
                        : juce::jmax (1, song.ppq / 4);
        nudgeSelectedClips (code == juce::KeyPress::leftKey ? -step : step);
    }
    else
    {
        moveSelectionByRows (code == juce::KeyPress::upKey ? -1 : 1);
    }
    return true;
}
