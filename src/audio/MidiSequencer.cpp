#include "audio/MidiSequencer.h"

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

    bool isPluginInstrument (const MusicInstrument& instrument)
    {
        return instrument.kind == "vst3" || instrument.kind == "vst";
    }

    int sampleOffset (std::int64_t tick, int startTick, double ticksPerSample, int numSamples)
    {
        const auto offset = static_cast<std::int64_t> ((double) (tick - startTick) / ticksPerSample);
        return (int) std::clamp<std::int64_t> (offset, 0, numSamples - 1);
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

int MidiSequencer::trackChannel (const MusicTrack& track)
{
    return isPluginInstrument (track.instrument) ? 1 : std::clamp (track.instrument.midiChannel, 1, 16);
}

void MidiSequencer::addTrackSetupEvents (const MusicTrack& track, juce::MidiBuffer& buffer)
{
    const auto& instrument = track.instrument;
    if (isPluginInstrument (instrument))
        return;

    const auto channel = std::clamp (instrument.midiChannel, 1, 16);

    if (instrument.gmBankMsb >= 0)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 0, std::min (instrument.gmBankMsb, 127)), 0);
    if (instrument.gmBankLsb >= 0)
        buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 32, std::min (instrument.gmBankLsb, 127)), 0);
    if (instrument.gmProgram >= 0 && channel != 10)
        buffer.addEvent (juce::MidiMessage::programChange (channel, std::min (instrument.gmProgram, 127)), 0);

    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 7, std::clamp (track.midiVolume, 0, 127)), 0);
    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 10, std::clamp (track.midiPan, 0, 127)), 0);
    buffer.addEvent (juce::MidiMessage::controllerEvent (channel, 11, std::clamp (track.midiExpression, 0, 127)), 0);
}

//==============================================================================
void MidiSequencer::buildPlan (Plan& plan, const MusicProject& project, const Plan* previous)
{
    plan.tracks.clear();
    plan.notes.clear();
    plan.keys.clear();
    plan.tracks.resize (project.tracks.size());

    for (size_t t = 0; t < project.tracks.size(); ++t)
    {
        const auto& track = project.tracks[t];
        auto& planned = plan.tracks[t];
        planned.channel = trackChannel (track);
        planned.firstNote = (int) plan.notes.size();
        addTrackSetupEvents (track, planned.setup);

        for (size_t c = 0; c < track.clips.size(); ++c)
        {
            const auto& clip = track.clips[c];
            if (clip.clipMuted)
                continue;

            for (size_t n = 0; n < clip.notes.size(); ++n)
            {
                const auto& note = clip.notes[n];
                if (note.durationTick <= 0)
                    continue;

                const auto start = (std::int64_t) clip.startTick + note.startTick;
                const auto end = start + note.durationTick;
                plan.notes.push_back ({ (int) std::clamp<std::int64_t> (start, INT_MIN, INT_MAX),
                                        (int) std::clamp<std::int64_t> (end, INT_MIN, INT_MAX),
                                        noteKey (note, (int) c, (int) n, (int) start),
                                        note.pitch & 127, note.velocity });
                plan.keys.emplace_back (plan.notes.back().key, (int) plan.notes.size() - 1);
            }
        }

        planned.numNotes = (int) plan.notes.size() - planned.firstNote;
        std::sort (plan.keys.begin() + planned.firstNote, plan.keys.end());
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
    plans.publish ([&] (Plan& plan, const Plan* current) { buildPlan (plan, project, current); });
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

    // A block that the loop will wrap plays nothing past the loop end.
    const std::int64_t loopStart = clock->getLoopStartTick(), loopEnd = clock->getLoopEndTick();
    if (clock->isLoopEnabled() && loopEnd > loopStart && endTick >= loopEnd)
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

        generateTrack (*plan.get(), t, startTick, blockEnd, ticksPerSample, numSamples, cursor);
    }

    std::swap (live.sounding, live.next);
    live.next.clear();

    lastBlockStartTick = startTick;
    lastBlockEndTick = blockEnd;
    return block;
}

void MidiSequencer::generateTrack (const Plan& plan, int t, int startTick, int blockEnd, double ticksPerSample,
                                   int numSamples, size_t& cursor)
{
    auto& out = live.outputs[(size_t) t];
    const auto& track = plan.tracks[(size_t) t];
    const auto channel = track.channel;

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
            carriesOn = note.pitch == sounding.pitch && channel == sounding.channel
                         && note.start < startTick && startTick <= note.end;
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

    const auto startsHere = [&] (const PlannedNote& note, size_t index)
    {
        const bool chased = note.start < startTick && startTick < note.end && ! live.continuing[index];
        return chased || (startTick <= note.start && note.start < blockEnd);
    };

    const auto onOffset = [&] (const PlannedNote& note)
    {
        return note.start < startTick ? 0 : sampleOffset (note.start, startTick, ticksPerSample, numSamples);
    };

    // Note-offs first, so that at one offset a note ending never silences a note starting. A note
    // that starts and ends at the same offset gets its note-off after its note-on, below.
    for (auto i = first; i < last; ++i)
    {
        const auto& note = plan.notes[i];
        if (note.end < startTick || note.end > blockEnd)
            continue;

        const auto offset = sampleOffset (note.end, startTick, ticksPerSample, numSamples);
        if (! (startsHere (note, i) && onOffset (note) == offset))
            out.noteOff (channel, note.pitch, offset);
    }

    for (auto i = first; i < last; ++i)
    {
        const auto& note = plan.notes[i];

        if (startsHere (note, i))
        {
            const auto offset = onOffset (note);
            out.noteOn (channel, note.pitch, note.velocity, offset);

            if (startTick <= note.end && note.end <= blockEnd
                 && sampleOffset (note.end, startTick, ticksPerSample, numSamples) == offset)
                out.noteOff (channel, note.pitch, offset);
        }

        if (note.start < blockEnd && blockEnd < note.end && live.next.size() < live.next.capacity())
            live.next.push_back ({ t, note.key, note.pitch, channel });

        live.continuing[i] = 0;
    }
}
