/*
 * Collects note and pedal events during a take and writes them as notes of one clip, found again
 * by its indices at each write. beginTake arms the recorder; a note-on waits in heldNotes until a
 * release, a repeat of its key or endTake gives its end, and a release under the pedal moves it to
 * pedalNotes. Each write passes through appendNote, which stores the new id in takeNoteIds so that
 * eraseReplacedRegion can spare the take's own notes.
 */
#include "audio/MidiRecorder.h"

#include "model/NoteQuantize.h"
#include "model/TickMath.h"

#include <algorithm>

namespace
{
    MusicClip* findClip (MusicProject& project, int trackIndex, int clipIndex)
    {
        if (trackIndex < 0 || clipIndex < 0 || trackIndex >= (int) project.tracks.size())
            return nullptr;

        auto& clips = project.tracks[(size_t) trackIndex].clips;
        return clipIndex < (int) clips.size() ? &clips[(size_t) clipIndex] : nullptr;
    }
}

void MidiRecorder::beginTake (int trackIndex, int clipIndex, int startTick)
{
    // Clears first, so notes and ids of an unfinished take cannot leak into this one.
    reset();
    armed = true;
    targetTrack = trackIndex;
    targetClip = clipIndex;
    takeStartTick = std::max (0, startTick);
}

void MidiRecorder::reset()
{
    armed = false;
    targetTrack = -1;
    targetClip = -1;
    takeStartTick = 0;
    sustainDown = false;
    takeNoteIds.clear();
    heldNotes.clear();
    pedalNotes.clear();
}

int MidiRecorder::quantizeTickValue (int tick) const
{
    if (! quantizeEnabled)
        return tick;

    return TickMath::clampTick (NoteQuantize::nearestGridLine (tick, quantizeTicks));
}

bool MidiRecorder::appendNote (MusicProject& project, int trackIndex, int clipIndex, int startTick, int endTick,
                               int pitch, int velocity)
{
    auto* clip = findClip (project, trackIndex, clipIndex);
    if (clip == nullptr)
        return false;

    // From here ticks count from the clip's start, in 64 bits so the subtraction cannot overflow.
    // A note begun before the clip is cut to its start, and one tick is the shortest length.
    auto s = std::max<std::int64_t> (0, (std::int64_t) startTick - clip->startTick);
    auto e = std::max<std::int64_t> ((std::int64_t) endTick - clip->startTick, s + 1);

    if (quantizeEnabled)
    {
        // The length is taken before the start snaps, so the end moves along and is not snapped
        // itself. With a grid of 120 and a minimum of 60, 170..200 becomes 120..180.
        const auto length = std::max<std::int64_t> (1, e - s);
        s = quantizeTickValue (TickMath::clampTick (s));
        e = s + std::max<std::int64_t> (std::max (1, minNoteTicks), length);
    }

    MusicNote note;
    note.id = juce::Uuid().toString();
    note.pitch = MusicNote::kPitchRange.clamp (pitch);
    note.startTick = TickMath::clampTick (s);
    note.durationTick = TickMath::clampLength (e - s);
    note.velocity = MusicNote::kVelocityRange.clamp (velocity);

    clip->notes.push_back (note);
    takeNoteIds.insert (note.id);

    clip->lengthTick = std::max (clip->lengthTick, TickMath::clampLength ((std::int64_t) note.startTick + note.durationTick));
    clip->sortNotes();
    return true;
}

bool MidiRecorder::writeNote (MusicProject& project, const ActiveNote& note, int endTick)
{
    return appendNote (project, targetTrack, targetClip, note.startTick, endTick, note.pitch, note.velocity);
}

bool MidiRecorder::handleMidiMessage (MusicProject& project, const juce::MidiMessage& message, int tick)
{
    if (! armed || targetTrack < 0 || targetClip < 0 || ! message.isNoteOnOrOff())
        return false;

    // Keeps one pitch on two channels apart: note 60 is 60 on channel 1 and 316 on channel 2.
    const auto key = (juce::jlimit (1, 16, message.getChannel()) - 1) * 256 + message.getNoteNumber();
    tick = std::max (0, tick);

    // JUCE's isNoteOn is false at velocity 0, so such a note-on counts as a release.
    if (message.isNoteOn())
    {
        bool wrote = false;
        // A key struck again without a release ends its first note here, even with the pedal down;
        // overwriting the entry would lose it.
        if (const auto held = heldNotes.find (key); held != heldNotes.end())
        {
            const auto previous = held->second;
            heldNotes.erase (held);
            wrote = writeNote (project, previous, tick);
        }

        heldNotes[key] = { message.getNoteNumber(), juce::jlimit (1, 127, (int) message.getVelocity()), tick };
        return wrote;
    }

    const auto held = heldNotes.find (key);
    if (held == heldNotes.end())
        return false;

    const auto released = held->second;
    heldNotes.erase (held);

    if (sustainDown)
    {
        pedalNotes.push_back (released);
        return false;
    }
    return writeNote (project, released, tick);
}

bool MidiRecorder::handleSustainPedal (MusicProject& project, bool down, int tick)
{
    if (! armed)
        return false;

    sustainDown = down;
    if (down)
        return false;

    bool wrote = false;
    // writeNote stands left of the ||, so it runs for every note even after one has succeeded.
    for (const auto& note : pedalNotes)
        wrote = writeNote (project, note, std::max (0, tick)) || wrote;
    pedalNotes.clear();
    return wrote;
}

bool MidiRecorder::endTake (MusicProject& project, int endTick)
{
    if (! armed)
        return false;

    endTick = std::max (0, endTick);
    bool changed = false;

    for (const auto& [key, note] : heldNotes)
        changed = writeNote (project, note, endTick) || changed;
    for (const auto& note : pedalNotes)
        changed = writeNote (project, note, endTick) || changed;
    heldNotes.clear();
    pedalNotes.clear();

    // Must follow the writes above and precede clearing takeNoteIds, or the take would erase its
    // own notes.
    if (! overdub)
        changed = eraseReplacedRegion (project, endTick) || changed;

    armed = false;
    takeNoteIds.clear();
    return changed;
}

bool MidiRecorder::eraseReplacedRegion (MusicProject& project, int endTick)
{
    auto* clip = findClip (project, targetTrack, targetClip);
    if (clip == nullptr)
        return false;

    const auto from = std::max<std::int64_t> (0, (std::int64_t) takeStartTick - clip->startTick);
    const auto to = (std::int64_t) endTick - clip->startTick;
    if (from >= to)
        return false;

    auto& notes = clip->notes;
    const auto sizeBefore = notes.size();
    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const MusicNote& note)
    {
        // A note that only touches the span's edge stays; one that overlaps it goes whole, without
        // trimming.
        return takeNoteIds.count (note.id) == 0
               && note.startTick < to
               && (std::int64_t) note.startTick + note.durationTick > from;
    }), notes.end());

    return notes.size() != sizeBefore;
}
