#include "audio/MidiSequencer.h"

#include "audio/TrackNotes.h"
#include "audio/TransportState.h"
#include "model/MusicProject.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
    constexpr int kMaxSetupEvents = 6;

    std::uint64_t hashText (const juce::String& text)
    {
        std::uint64_t hash = 14695981039346656037ull;   // FNV-1a
        for (auto* p = text.toRawUTF8(); *p != 0; ++p)
        {
            hash ^= static_cast<unsigned char> (*p);
            hash *= 1099511628211ull;
        }
        return hash;
    }

    /** A note's identity while it sounds: its id, or for a note without one its position, pitch
        and absolute start. */
    std::uint64_t noteKey (const MusicNote& note, int clipIndex, int noteIndex, int absoluteStart)
    {
        if (note.id.isNotEmpty())
            return hashText (note.id);

        return hashText (juce::String (clipIndex) + ":" + juce::String (noteIndex) + ":"
                         + juce::String (note.pitch) + ":" + juce::String (absoluteStart));
    }

    int toInt (std::int64_t tick)
    {
        return (int) std::clamp<std::int64_t> (tick, INT_MIN, INT_MAX);
    }
}

//==============================================================================
ReservedMidiBuffer* MidiSequencer::BlockMidi::forTrack (int trackIndex) noexcept
{
    if (buffers == nullptr || trackIndex < 0 || trackIndex >= numTracks)
        return nullptr;
    return &(*buffers)[(size_t) trackIndex];
}

void MidiSequencer::BlockMidi::clear() noexcept
{
    for (int i = 0; i < numTracks; ++i)
        (*buffers)[(size_t) i].clear();
}

//==============================================================================
MidiSequencer::MidiSequencer()
{
    block.buffers = &live.outputs;
}

MidiSequencer::~MidiSequencer() = default;

void MidiSequencer::addTrackSetupEvents (const MusicTrack& track, juce::MidiBuffer& buffer)
{
    const auto& instrument = track.instrument;
    if (instrument.isPlugin())
        return;

    const auto channel = TrackNotes::channelOf (track);
    const auto gmValue = [] (int value) { return MusicInstrument::kGmValueRange.clamp (value); };
    const auto midiValue = [] (int value) { return MusicTrack::kMidiValueRange.clamp (value); };

    if (instrument.gmBankMsb >= 0)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 0, gmValue (instrument.gmBankMsb)), 0);
    if (instrument.gmBankLsb >= 0)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 32, gmValue (instrument.gmBankLsb)), 0);
    if (instrument.gmProgram >= 0 && channel != 10)
        buffer.addEvent (juce::MidiMessage::programChange (channel, gmValue (instrument.gmProgram)), 0);

    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 7, midiValue (track.midiVolume)), 0);
    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 10, midiValue (track.midiPan)), 0);
    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 11, midiValue (track.midiExpression)), 0);
}

//==============================================================================
void MidiSequencer::planTrack (Plan& plan, PlannedTrack& planned, const MusicTrack& track)
{
    planned.channel = TrackNotes::channelOf (track);
    planned.firstNote = (int) plan.notes.size();
    addTrackSetupEvents (track, planned.setup);

    TrackNotes::forEach (track, [&] (const TrackNotes::Note& note)
    {
        // Playback never sounds a note without a length, where the render gives it one tick;
        // the songs the engine publishes are sanitised and hold none.
        const auto& source = track.clips[(size_t) note.clipIndex].notes[(size_t) note.noteIndex];
        if (source.durationTick <= 0)
            return;
        plan.notes.push_back ({ toInt (note.startTick), toInt (note.endTick),
                                noteKey (source, note.clipIndex, note.noteIndex, toInt (note.startTick)),
                                note.pitch, note.velocity });
    });

    // The notes come in the order the export gives notes of one frame: by start, then by pitch.
    planned.numNotes = (int) plan.notes.size() - planned.firstNote;
    for (auto i = planned.firstNote; i < (int) plan.notes.size(); ++i)
        plan.keys.emplace_back (plan.notes[(size_t) i].key, i);
    std::sort (plan.keys.begin() + planned.firstNote, plan.keys.end());
}

void MidiSequencer::buildPlan (Plan& plan, const std::vector<SharedSongState::TrackRecord>& tracks, const Plan* previous)
{
    plan.tracks.clear();
    plan.notes.clear();
    plan.keys.clear();
    plan.tracks.resize (tracks.size());

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        auto& planned = plan.tracks[t];
        planned.source = tracks[t];

        // A track the plan before was made from, unchanged: its notes and keys are taken over as
        // they are, only moved to where they start in this plan.
        const auto* before = previous != nullptr && t < previous->tracks.size() ? &previous->tracks[t] : nullptr;
        if (before != nullptr && before->source == tracks[t])
        {
            planned.channel = before->channel;
            planned.setup = before->setup;
            planned.firstNote = (int) plan.notes.size();
            planned.numNotes = before->numNotes;
            const auto from = previous->notes.begin() + before->firstNote;
            plan.notes.insert (plan.notes.end(), from, from + before->numNotes);
            const auto shift = planned.firstNote - before->firstNote;
            const auto keys = previous->keys.begin() + before->firstNote;
            for (auto key = keys; key != keys + before->numNotes; ++key)
                plan.keys.emplace_back (key->first, key->second + shift);
            continue;
        }
        planTrack (plan, planned, *tracks[t]);
    }

    // Requirements: what this plan needs, and never less than the plan before needed.
    const auto numTracks = plan.tracks.size();
    plan.soundingCapacity = std::max (plan.notes.size(), previous != nullptr ? previous->soundingCapacity : 0);
    plan.noteBound.assign (std::max (numTracks, previous != nullptr ? previous->noteBound.size() : 0), 0);
    plan.outputEvents.assign (numTracks, 0);

    for (size_t t = 0; t < plan.noteBound.size(); ++t)
    {
        const auto notes = t < numTracks ? plan.tracks[t].numNotes : 0;
        const auto before = previous != nullptr && t < previous->noteBound.size() ? previous->noteBound[t] : 0;
        plan.noteBound[t] = std::max (notes, before);

        // Set-up, an on and an off per note, an off per note still sounding from before, live input.
        if (t < numTracks)
            plan.outputEvents[t] = (size_t) (kMaxSetupEvents + 2 * notes + plan.noteBound[t] + liveEventReserve);
    }

    auto& spare = plan.spare;
    spare.sounding.clear();
    spare.next.clear();
    spare.sounding.reserve (plan.soundingCapacity);
    spare.next.reserve (plan.soundingCapacity);
    spare.outputs.clear();
    spare.outputs.resize (numTracks);
    for (size_t t = 0; t < numTracks; ++t)
        spare.outputs[t].reserve (plan.outputEvents[t]);
    spare.setupSent.assign (numTracks, 0);
    spare.continuing.assign (plan.notes.size(), 0);
}

void MidiSequencer::updateProjectSnapshot (const MusicProject& project)
{
    updateTracks (SharedSongState::of (project, plannedTracks, false).tracks, project.getIdentity());
}

void MidiSequencer::updateTracks (const std::vector<SharedSongState::TrackRecord>& tracks, std::uint64_t song)
{
    plannedTracks = tracks;
    planner.post ([this, tracks, song]
    {
        plans.publish ([&] (Plan& plan, const Plan* current) { buildPlan (plan, tracks, current); });
        // The plans before keep none of their tracks: a song that left is not held in memory by
        // the plan it played from until later plans take its place.
        plans.clearStaleSlots ([] (Plan& stale)
        {
            for (auto& planned : stale.tracks)
                planned.source = nullptr;
        });
        plannedSong.store (song);
    });
}

void MidiSequencer::waitUntilPlanned()
{
    planner.waitUntilIdle();
}

void MidiSequencer::setActiveTrackIndices (const std::vector<int>& trackIndices)
{
    audibleTracks.publish ([&] (AudibleTracks& slot, const AudibleTracks*) { slot = AudibleTracks::fromIndices (trackIndices); });
}

//==============================================================================
void MidiSequencer::adoptStorage (Plan& plan)
{
    const auto numTracks = plan.tracks.size();
    bool fits = live.sounding.capacity() >= plan.soundingCapacity && live.next.capacity() >= plan.soundingCapacity
             && live.outputs.size() >= numTracks && live.setupSent.size() >= numTracks
             && live.continuing.size() >= plan.notes.size();

    for (size_t t = 0; fits && t < numTracks; ++t)
        fits = live.outputs[t].getCapacity() >= plan.outputEvents[t] * ReservedMidiBuffer::bytesPerEvent;

    if (! fits)
    {
        // Carry the playback state over into the plan's storage, then take it (the old storage
        // stays in the plan's slot and is freed by the message thread).
        auto& spare = plan.spare;
        for (const auto& note : live.sounding)
            if (spare.sounding.size() < spare.sounding.capacity())
                spare.sounding.push_back (note);

        for (size_t t = 0; t < std::min (live.setupSent.size(), spare.setupSent.size()); ++t)
            spare.setupSent[t] = live.setupSent[t];

        std::swap (live, spare);
    }

    block.numTracks = (int) numTracks;
}

void MidiSequencer::endAllSounding()
{
    for (const auto& note : live.sounding)
        if (auto* buffer = block.forTrack (note.track))
            buffer->noteOff (note.channel, note.pitch, 0);

    live.sounding.clear();
}

void MidiSequencer::resetPlaybackState()
{
    live.sounding.clear();
    std::fill (live.setupSent.begin(), live.setupSent.end(), 0);
    lastBlockStartTick = lastBlockEndTick = -1;
}

int MidiSequencer::findNote (const Plan& plan, int track, std::uint64_t key) const
{
    const auto& planned = plan.tracks[(size_t) track];
    const auto first = plan.keys.begin() + planned.firstNote;
    const auto last = first + planned.numNotes;
    const auto found = std::lower_bound (first, last, std::make_pair (key, INT_MIN));
    return found != last && found->first == key ? found->second : -1;
}

MidiSequencer::BlockMidi& MidiSequencer::generateBlock (int startTick, int numSamples, double sampleRate)
{
    RealtimeSnapshot<Plan>::ReadScope plan (plans);
    RealtimeSnapshot<AudibleTracks>::ReadScope audible (audibleTracks);

    if (! plan)
    {
        block.numTracks = 0;
        resetPlaybackState();
        return block;
    }

    adoptStorage (*plan.get());
    block.clear();

    auto* clock = transport.load();
    const bool playing = clock != nullptr && clock->isPlaying() && ! clock->isPlayheadHeld();
    const auto ticksPerSample = clock != nullptr ? clock->ticksPerSample (sampleRate) : 0.0;

    if (! playing || ticksPerSample <= 0.0 || numSamples <= 0)
    {
        // Playback ended: every sounding note gets its note-off once.
        endAllSounding();
        resetPlaybackState();
        return block;
    }

    auto endTick = (std::int64_t) startTick + clock->wholeTicksInBlock (numSamples, sampleRate);

    // A block that the loop will wrap plays nothing from the loop end on.
    const std::int64_t loopStart = clock->getLoopStartTick(), loopEnd = clock->getLoopEndTick();
    const bool wraps = clock->isLoopEnabled() && loopEnd > loopStart && endTick >= loopEnd;
    if (wraps)
        endTick = std::max<std::int64_t> (startTick, loopEnd);

    const auto blockEnd = (int) std::min<std::int64_t> (endTick, INT_MAX);

    const bool jumped = lastBlockStartTick >= 0
                         && (startTick < lastBlockStartTick
                              || std::abs ((std::int64_t) startTick - lastBlockEndTick) > 4 * (std::int64_t) clock->getPpq());
    if (jumped)
    {
        endAllSounding();
        std::fill (live.setupSent.begin(), live.setupSent.end(), 0);
    }

    // Events go on the frames the export puts them on: the block starts on the frame of the
    // playhead's exact position (its tick and the part of a tick carried from the block before),
    // and each note edge on its own tick's nearest frame, counted from there.
    const auto time = clock->getTickTime();
    const auto startFrame = time.frameAt (startTick + clock->getStartFraction(), sampleRate);
    Window window;
    window.startFrame = startFrame;
    window.numSamples = numSamples;
    window.limit = wraps ? (int) std::clamp<std::int64_t> (time.frameAt ((double) loopEnd, sampleRate) - startFrame, 0, numSamples)
                         : numSamples;
    window.wraps = wraps;
    window.firstTick = (std::int64_t) startTick - 2 - (std::int64_t) std::ceil (ticksPerSample);
    window.lastTick = (std::int64_t) blockEnd + 1;

    size_t cursor = 0;
    for (int t = 0; t < block.numTracks; ++t)
    {
        if (audible && ! audible->allows (t))
        {
            while (cursor < live.sounding.size() && live.sounding[cursor].track <= t)
                ++cursor;
            live.setupSent[(size_t) t] = 0;
            continue;
        }

        generateTrack (*plan.get(), t, window, time, sampleRate, cursor);
    }

    std::swap (live.sounding, live.next);
    live.next.clear();

    lastBlockStartTick = startTick;
    lastBlockEndTick = blockEnd;
    return block;
}

void MidiSequencer::generateTrack (const Plan& plan, int t, const Window& window, const TickTime& time, double sampleRate,
                                   size_t& cursor)
{
    auto& out = live.outputs[(size_t) t];
    const auto& track = plan.tracks[(size_t) t];
    const auto channel = track.channel;

    // A note's edges as offsets from the block's first frame (each may lie outside the block).
    struct Offsets { std::int64_t on, off; };
    const auto offsetsOf = [&] (const PlannedNote& note)
    {
        const auto frames = TrackNotes::framesOf ({ note.start, note.end, note.pitch, note.velocity, 0, 0 }, time, sampleRate);
        return Offsets { frames.on - window.startFrame, frames.off - window.startFrame };
    };
    const auto mayMeetBlock = [&] (const PlannedNote& note)
    {
        return note.end >= window.firstTick && note.start <= window.lastTick;
    };

    // Notes sounding at the end of the previous block: those still part of the song and still
    // sounding here carry on; every other one (deleted, moved, shortened, muted, re-pitched or on
    // another channel) ends now, before anything else at offset 0.
    while (cursor < live.sounding.size() && live.sounding[cursor].track < t)
        ++cursor;

    for (; cursor < live.sounding.size() && live.sounding[cursor].track == t; ++cursor)
    {
        const auto& sounding = live.sounding[cursor];
        const auto index = findNote (plan, t, sounding.key);
        bool carriesOn = false;

        if (index >= 0)
        {
            const auto& note = plan.notes[(size_t) index];
            if (note.pitch == sounding.pitch && channel == sounding.channel && mayMeetBlock (note))
            {
                const auto offsets = offsetsOf (note);
                carriesOn = offsets.on < 0 && offsets.off >= 0;
            }
        }

        if (carriesOn)
            live.continuing[(size_t) index] = 1;
        else
            out.noteOff (sounding.channel, sounding.pitch, 0);
    }

    if (! live.setupSent[(size_t) t])
    {
        out.addAll (track.setup);
        live.setupSent[(size_t) t] = 1;
    }

    const auto first = (size_t) track.firstNote;
    const auto last = first + (size_t) track.numNotes;
    const auto lastOffset = (std::int64_t) window.numSamples - 1;

    // Note-offs first, so that at one offset a note ending never silences a note starting. The
    // block that the loop wraps ends its notes up to and at the loop end.
    for (auto i = first; i < last; ++i)
    {
        const auto& note = plan.notes[i];
        if (! mayMeetBlock (note))
            continue;

        const auto off = offsetsOf (note).off;
        if (off >= 0 && (off < window.limit || (window.wraps && off == window.limit)))
            out.noteOff (channel, note.pitch, (int) std::min (off, lastOffset));
    }

    for (auto i = first; i < last; ++i)
    {
        const auto& note = plan.notes[i];
        if (mayMeetBlock (note))
        {
            const auto offsets = offsetsOf (note);
            const bool chased = offsets.on < 0 && offsets.off > 0 && ! live.continuing[i];
            if (chased || (offsets.on >= 0 && offsets.on < window.limit))
                out.noteOn (channel, note.pitch, note.velocity, (int) std::max<std::int64_t> (0, offsets.on));

            const bool sustains = offsets.on < window.limit
                                  && (offsets.off > window.limit || (! window.wraps && offsets.off == window.limit));
            if (sustains && live.next.size() < live.next.capacity())
                live.next.push_back ({ t, note.key, note.pitch, channel });
        }

        live.continuing[i] = 0;
    }
}
