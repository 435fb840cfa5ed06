/*
 * Turns an attached MIDI file into a compact text listing for a prompt: a header, then for each
 * track a summary line and its notes as onset, pitch, velocity and length. The bytes are read
 * under a size limit and parsed in memory; a failure there, or a file without tracks, gives an
 * empty string. A first pass counts the sounding notes so that the second can divide a fixed
 * number of note lines among the tracks that play. Notes left out are reported as a total, and the
 * text then passes a final length cap.
 */
#include "ai/AISuggestionEngine.h"

#include "app/foundation/BoundedText.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Utf8Text.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    constexpr juce::int64 kMaxAttachedMidiBytes = 64 << 20;   // as the MIDI import takes
    // Note lines for the whole file, not for each track.
    constexpr int kNoteLineBudget = 2000;
    constexpr int kSummaryCap = 100000;

    // Counting, channel lookup and listing all use this one test; if they differed, the omitted
    // total would no longer match the notes written.
    bool isSoundingNoteOn (const juce::MidiMessage& message)
    {
        return message.isNoteOn() && message.getVelocity() > 0;
    }

    int countNoteOns (const juce::MidiMessageSequence& track)
    {
        int count = 0;
        for (const auto* event : track)
            if (isSoundingNoteOn (event->message))
                ++count;
        return count;
    }

    // Only the first tempo event counts; later changes are not shown. Half a second per quarter
    // gives 120, which is also the fallback.
    double firstTempoBpm (const juce::MidiFile& file)
    {
        juce::MidiMessageSequence tempos;
        file.findAllTempoEvents (tempos);
        if (tempos.getNumEvents() > 0)
        {
            const auto secondsPerQuarter = tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
            if (secondsPerQuarter > 0.0 && 60.0 / secondsPerQuarter > 0.0)
                return 60.0 / secondsPerQuarter;
        }
        return 120.0;
    }

    // Name events with empty text are passed over, so a later one can still supply the name.
    juce::String trackName (const juce::MidiMessageSequence& track)
    {
        for (const auto* event : track)
            if (event->message.isTrackNameEvent())
                if (auto name = Utf8Text::fromBytes (event->message.getMetaEventData(), (size_t) event->message.getMetaEventLength());
                    name.isNotEmpty())
                    return BoundedText::name (name);
        return {};
    }

    int firstProgram (const juce::MidiMessageSequence& track)
    {
        for (const auto* event : track)
            if (event->message.isProgramChange())
                return event->message.getProgramChangeNumber();
        // Program numbers start at 0, so -1 is free to mean that the track sets none.
        return -1;
    }

    int firstNoteChannel (const juce::MidiMessageSequence& track)
    {
        for (const auto* event : track)
            if (isSoundingNoteOn (event->message))
                return event->message.getChannel();
        // Channels run from 1 to 16, so 0 means that no note sounds.
        return 0;
    }

    juce::int64 nearestTick (double time)
    {
        return (juce::int64) std::llround (time);
    }
}

juce::String AISuggestionEngine::describeMidiFileForPrompt (const juce::File& midiFile)
{
    // An attachment is whatever the user named: a pipe would block, a huge file take the memory.
    juce::MemoryBlock bytes;
    // Reading one byte past the limit tells a file of exactly 64 MiB, which is accepted, from a
    // larger one.
    if (! RegularFile::readBounded (midiFile, kMaxAttachedMidiBytes + 1, bytes) || (juce::int64) bytes.getSize() > kMaxAttachedMidiBytes)
        return {};
    // The stream refers to the block without copying it, so bytes must outlive it.
    juce::MemoryInputStream stream (bytes, false);

    juce::MidiFile file;
    int formatNumber = 0;
    // The true argument has JUCE pair note-ons with note-offs, which sets the noteOffObject used
    // for lengths below.
    if (! file.readFrom (stream, true, &formatNumber) || file.getNumTracks() == 0)
        return {};

    const int trackCount = file.getNumTracks();
    const auto timeFormat = file.getTimeFormat();

    juce::String summary;
    summary << "MIDI FILE: " << midiFile.getFileName() << "\n"
            << "format=" << formatNumber << " tracks=" << trackCount << " "
            << (timeFormat > 0 ? "ppq=" + juce::String (timeFormat) : juce::String ("ppq=smpte"))
            << " tempo=" << juce::String (firstTempoBpm (file), 1) << "\n";

    // The note lines are shared evenly by the tracks that play; the remainder goes to the first ones.
    std::vector<int> noteCounts;
    int tracksWithNotes = 0;
    for (int i = 0; i < trackCount; ++i)
    {
        noteCounts.push_back (countNoteOns (*file.getTrack (i)));
        if (noteCounts.back() > 0)
            ++tracksWithNotes;
    }
    // At least 1, so that a file without notes does not divide by zero.
    const int sharers = std::max (1, tracksWithNotes);
    int extraLines = kNoteLineBudget % sharers;

    int omitted = 0;
    for (int i = 0; i < trackCount; ++i)
    {
        const auto& track = *file.getTrack (i);
        summary << "TRACK " << (i + 1) << " name=\"" << trackName (track) << "\" channel=" << firstNoteChannel (track)
                << " program=" << firstProgram (track) << " notes=" << noteCounts[(size_t) i] << "\n";
        if (noteCounts[(size_t) i] == 0)
            continue;

        // With three playing tracks each gets 666 lines and the first two one more, 2000 in all.
        // Lines a short track leaves unused are not passed on.
        int budget = kNoteLineBudget / sharers;
        if (extraLines > 0)
        {
            ++budget;
            --extraLines;
        }

        int written = 0;
        for (int e = 0; e < track.getNumEvents() && written < budget; ++e)
        {
            const auto* event = track.getEventPointer (e);
            if (! isSoundingNoteOn (event->message))
                continue;

            const auto onTime = event->message.getTimeStamp();
            // Times are still in ticks here. A note without a note-off gets length 0.
            const auto length = event->noteOffObject != nullptr
                                  ? std::max<juce::int64> (0, nearestTick (event->noteOffObject->message.getTimeStamp() - onTime))
                                  : 0;
            summary << "n " << nearestTick (onTime) << " " << event->message.getNoteNumber() << " " << (int) event->message.getVelocity()
                    << " " << length << "\n";
            ++written;
        }
        omitted += noteCounts[(size_t) i] - written;
    }

    if (omitted > 0)
        summary << "(+" << omitted << " more notes omitted)\n";

    return truncateForPromptCap (summary, kSummaryCap);
}
