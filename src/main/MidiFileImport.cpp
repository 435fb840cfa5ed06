#include "main/MidiFileImport.h"

#include "app/foundation/BoundedText.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Utf8Text.h"
#include "main/InstrumentSelection.h"
#include "model/InstrumentAssignment.h"
#include "model/SongLimits.h"
#include "model/TickMath.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>

namespace
{
    constexpr int kGridPpq = 480;
    constexpr int kUnterminatedNoteMinTicks = 120;
    constexpr int kChannels = 16;
    constexpr int kPitches = 128;
    // Where the stages of an import end, as shares of the whole: the track chunks read (see
    // TrackChunks), the lanes collected, the song's tracks built.
    constexpr double kChunksEnd = 0.55;
    constexpr double kLanesEnd = 0.75;

    struct ImportedAbsoluteNote
    {
        std::int64_t startTick = 0;
        std::int64_t durationTicks = 1;
        int pitch = 60;
        int velocity = 100;
    };

    /** What one channel of one file track played, and its sound and mix settings. */
    struct ImportedLane
    {
        int fileTrack = 0;
        int channel = 1;
        int program = -1;
        int bankMsb = -1;
        int bankLsb = -1;
        int volume = 100;
        int expression = 127;
        int pan = 64;
        juce::String name;
        std::vector<ImportedAbsoluteNote> notes;
        std::int64_t smallestStart = std::numeric_limits<int>::max();
        std::int64_t largestEnd = 0;
    };

    //==========================================================================
    /** How far one import is, as stages that each take a share of the whole, and whether it is to
        stop: the watch is told and asked once per kUnitsPerCheck units of a stage's work. */
    class ImportProgress
    {
    public:
        explicit ImportProgress (const MidiImportWatch& watchToUse) : watch (watchToUse) {}

        /** Starts the stage that ends at `end` (0..1) of the whole import and has `units` of work. */
        void beginStage (double end, double units)
        {
            stageStart = stageEnd;
            stageEnd = end;
            stageUnits = std::max (1.0, units);
            done = 0.0;
            sinceCheck = 0.0;
        }

        /** Counts `units` more of the stage's work; true once the import is to stop. */
        bool advance (double units = 1.0)
        {
            done += units;
            sinceCheck += units;
            if (sinceCheck >= kUnitsPerCheck)
            {
                sinceCheck = 0.0;
                if (watch.onProgress)
                    watch.onProgress (stageStart + (stageEnd - stageStart) * std::min (1.0, done / stageUnits));
                stopRequested = stopRequested || (watch.shouldStop && watch.shouldStop());
            }
            return stopRequested;
        }

        /** True once an advance() heard that the import is to stop. */
        bool stopped() const noexcept { return stopRequested; }

    private:
        static constexpr double kUnitsPerCheck = 4096.0;

        const MidiImportWatch& watch;
        double stageStart = 0.0, stageEnd = 0.0, stageUnits = 1.0, done = 0.0, sinceCheck = 0.0;
        bool stopRequested = false;
    };

    //==========================================================================
    /** The file's track chunks, each read by the framework's Standard MIDI File reader on its own,
        so that a long file is read a chunk at a time: between chunks the import reports how far it
        is and may stop. The layout around the chunks is checked as the framework's reader checks a
        whole file (a RIFF wrapper, the header, the number of chunks it names, nothing after them),
        so a file is read or refused exactly as a whole read would. */
    class TrackChunks
    {
    public:
        enum class Outcome { read, malformed, stopped };

        Outcome read (const juce::MemoryBlock& bytes, ImportProgress& progress)
        {
            const auto* d = static_cast<const juce::uint8*> (bytes.getData());
            size_t remaining = bytes.getSize();
            progress.beginStage (kChunksEnd, (double) remaining);

            juce::uint32 chunkType = 0, length = 0;
            if (! read32 (d, remaining, chunkType))
                return Outcome::malformed;
            if (chunkType != juce::ByteOrder::bigEndianInt ("MThd"))
            {
                bool found = false;
                if (chunkType == juce::ByteOrder::bigEndianInt ("RIFF"))
                    for (int i = 0; i < 8 && ! found; ++i)
                    {
                        if (! read32 (d, remaining, chunkType))
                            return Outcome::malformed;
                        found = chunkType == juce::ByteOrder::bigEndianInt ("MThd");
                    }
                if (! found)
                    return Outcome::malformed;
            }
            juce::uint16 fileType = 0, numberOfTracks = 0;
            if (! read32 (d, remaining, length) || length > remaining || ! read16 (d, remaining, fileType) || fileType > 2
                || ! read16 (d, remaining, numberOfTracks) || (fileType == 0 && numberOfTracks != 1) || remaining < 2)
                return Outcome::malformed;
            const auto* timeFormatBytes = d;
            timeFormat = (short) juce::ByteOrder::bigEndianShort (d);
            d += 2;
            remaining -= 2;

            // The framework's reader takes the count as a signed 16-bit number.
            for (int track = 0; track < (short) numberOfTracks; ++track)
            {
                if (! read32 (d, remaining, chunkType) || ! read32 (d, remaining, length) || remaining < length)
                    return Outcome::malformed;
                if (chunkType == juce::ByteOrder::bigEndianInt ("MTrk") && ! readTrackChunk (timeFormatBytes, d, length))
                    return Outcome::malformed;
                d += length;
                remaining -= length;
                if (progress.advance (length + 8.0))
                    return Outcome::stopped;
            }
            return remaining == 0 ? Outcome::read : Outcome::malformed;
        }

        // What the rest of the import reads, named as the framework's MIDI file names it.
        short getTimeFormat() const noexcept { return timeFormat; }
        int getNumTracks() const noexcept { return (int) tracks.size(); }
        const juce::MidiMessageSequence* getTrack (int index) const { return tracks[(size_t) index]->getTrack (0); }

    private:
        static bool read32 (const juce::uint8*& d, size_t& remaining, juce::uint32& value)
        {
            if (remaining < 4)
                return false;
            value = juce::ByteOrder::bigEndianInt (d);
            d += 4;
            remaining -= 4;
            return true;
        }

        static bool read16 (const juce::uint8*& d, size_t& remaining, juce::uint16& value)
        {
            if (remaining < 2)
                return false;
            value = juce::ByteOrder::bigEndianShort (d);
            d += 2;
            remaining -= 2;
            return true;
        }

        /** Reads one track chunk as a file of that one track, in the file's time format. */
        bool readTrackChunk (const juce::uint8* timeFormatBytes, const juce::uint8* content, juce::uint32 length)
        {
            juce::MemoryOutputStream single ((size_t) length + 22);
            single.write ("MThd\x00\x00\x00\x06\x00\x01\x00\x01", 12);
            single.write (timeFormatBytes, 2);
            single.write ("MTrk", 4);
            single.writeIntBigEndian ((int) length);
            single.write (content, length);

            // The framework's matching of note-offs is left off: it cuts overlapping notes of one
            // pitch short and costs the square of a track's length. Notes are paired below, first
            // in, first out.
            auto midi = std::make_unique<juce::MidiFile>();
            juce::MemoryInputStream in (single.getData(), single.getDataSize(), false);
            if (! midi->readFrom (in, false) || midi->getNumTracks() != 1)
                return false;
            tracks.push_back (std::move (midi));
            return true;
        }

        short timeFormat = 0;
        std::vector<std::unique_ptr<juce::MidiFile>> tracks;   // one per track chunk, in file order
    };

    //==========================================================================
    /** The payload of a meta event when it holds at least `minimumBytes` bytes. A malformed file can
        carry a tempo or time signature too short for the framework's readers, which do not check. */
    const juce::uint8* metaPayload (const juce::MidiMessage& message, int minimumBytes)
    {
        return message.getMetaEventLength() >= minimumBytes ? message.getMetaEventData() : nullptr;
    }

    /** Seconds per quarter note of a tempo event; 0 for anything else. */
    double tempoSecondsPerQuarter (const juce::MidiMessage& message)
    {
        if (! message.isTempoMetaEvent())
            return 0.0;
        const auto* d = metaPayload (message, 3);
        return d == nullptr ? 0.0 : (double) ((d[0] << 16) | (d[1] << 8) | d[2]) / 1000000.0;
    }

    /** The file's own clock: file ticks to seconds through its tempo map (120 bpm before the first
        tempo event), or SMPTE frames. A table of tempo segments searched by halving, so a file full
        of tempo events costs no more than its length times a logarithm. */
    class FileClock
    {
    public:
        explicit FileClock (const TrackChunks& file)
        {
            const int timeFormat = file.getTimeFormat();
            if (timeFormat < 0)
            {
                const int framesPerSecond = -(timeFormat >> 8);
                const int ticksPerFrame = timeFormat & 0xff;
                if (framesPerSecond > 0 && ticksPerFrame > 0)
                    segments.push_back ({ 0.0, 0.0, 1.0 / (framesPerSecond * ticksPerFrame) });
                return;
            }
            if (timeFormat == 0)
                return;

            struct TempoChange
            {
                double tick;
                double secondsPerQuarter;
            };
            std::vector<TempoChange> changes;
            for (int t = 0; t < file.getNumTracks(); ++t)
                for (const auto* holder : *file.getTrack (t))
                    if (holder->message.isTempoMetaEvent() && metaPayload (holder->message, 3) != nullptr)
                        changes.push_back ({ holder->message.getTimeStamp(), tempoSecondsPerQuarter (holder->message) });
            std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

            const double ticksPerQuarter = timeFormat;
            segments.push_back ({ 0.0, 0.0, 0.5 / ticksPerQuarter });
            for (const auto& change : changes)
            {
                const auto& last = segments.back();
                segments.push_back ({ change.tick, last.seconds + (change.tick - last.tick) * last.secondsPerTick,
                                      change.secondsPerQuarter / ticksPerQuarter });
            }

            for (const auto& change : changes)
                if (change.secondsPerQuarter > 0.0 && ++positiveTempoEvents == 1)
                    firstTempoBpm = (float) (60.0 / change.secondsPerQuarter);
        }

        /** False when the file's time division cannot time anything (zero ticks or frames). */
        bool isUsable() const { return ! segments.empty(); }

        double secondsAt (double fileTick) const
        {
            // The last segment starting at or before the tick: at equal ticks the later tempo wins.
            auto next = std::upper_bound (segments.begin() + 1, segments.end(), fileTick,
                                          [] (double tick, const Segment& s) { return tick < s.tick; });
            const auto& segment = *(next - 1);
            return segment.seconds + (fileTick - segment.tick) * segment.secondsPerTick;
        }

        float firstTempoBpm = 120.0f;   // of the earliest tempo event with a positive tempo
        int positiveTempoEvents = 0;

    private:
        struct Segment
        {
            double tick;
            double seconds;
            double secondsPerTick;
        };
        std::vector<Segment> segments;
    };

    /** A tick on the import grid, in 64 bits: a file's absurd delta times or a tempo near zero give
        values far beyond any song, which are held below the int64 limit instead of overflowing. */
    std::int64_t gridTick (double ticks)
    {
        constexpr double kCeiling = 4.0e18;
        if (! (ticks > 0.0))   // also NaN from a broken time division
            return 0;
        return (std::int64_t) std::llround (std::min (ticks, kCeiling));
    }

    struct TimeSignature
    {
        int numerator = 4;
        int denominator = 4;
    };

    /** The earliest time signature of the file, held to the song's range; 4/4 without one. */
    TimeSignature firstTimeSignature (const TrackChunks& file)
    {
        TimeSignature found;
        double earliest = std::numeric_limits<double>::infinity();
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack (t))
                if (holder->message.isTimeSignatureMetaEvent() && holder->message.getTimeStamp() < earliest)
                    if (const auto* d = metaPayload (holder->message, 2))
                    {
                        earliest = holder->message.getTimeStamp();
                        found.numerator = MusicProjectFields::kTimeSigValueRange.clamp (d[0]);
                        found.denominator = 1 << std::min<int> (d[1], 5);   // 2^5 = 32, the largest a song keeps
                        break;
                    }
        return found;
    }

    //==========================================================================
    /** Counts the note-ons (velocity above 0) of a Standard MIDI File's track chunks without
        building its events: the framework's reader takes about a hundred bytes per event, so a
        file of too many notes is refused before it is read. Damaged chunks end the count early. */
    class NoteOnCounter
    {
    public:
        static std::int64_t count (const juce::MemoryBlock& bytes)
        {
            const auto* data = static_cast<const juce::uint8*> (bytes.getData());
            const auto size = bytes.getSize();
            std::int64_t notes = 0;
            for (size_t chunk = 0; chunk + 8 <= size;)
            {
                const auto length = (size_t) juce::ByteOrder::bigEndianInt (data + chunk + 4);
                const auto start = chunk + 8;
                const auto end = std::min (size, start + std::min (length, size));
                if (std::memcmp (data + chunk, "MTrk", 4) == 0)
                    notes += countTrack (data + start, data + end);
                chunk = start + length;
            }
            return notes;
        }

    private:
        static bool readVariableLength (const juce::uint8*& p, const juce::uint8* end, size_t& value)
        {
            value = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (p == end)
                    return false;
                const auto byte = *p++;
                value = (value << 7) | (byte & 0x7f);
                if ((byte & 0x80) == 0)
                    return true;
            }
            return true;
        }

        static std::int64_t countTrack (const juce::uint8* p, const juce::uint8* end)
        {
            std::int64_t notes = 0;
            juce::uint8 runningStatus = 0;
            size_t skip = 0;
            while (p != end && readVariableLength (p, end, skip) && p != end)
            {
                auto status = *p;
                if (status >= 0x80)
                    ++p;
                else if (runningStatus != 0)
                    status = runningStatus;
                else
                    break;

                if (status == 0xff || status == 0xf0 || status == 0xf7)
                {
                    if (status == 0xff && p++ == end)
                        break;
                    if (! readVariableLength (p, end, skip) || skip > (size_t) (end - p))
                        break;
                    p += skip;
                    continue;
                }
                if (status >= 0xf0)
                    continue;

                runningStatus = status;
                const auto dataBytes = (size_t) ((status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 1 : 2);
                if (dataBytes > (size_t) (end - p))
                    break;
                if ((status & 0xf0) == 0x90 && p[1] != 0)
                    ++notes;
                p += dataBytes;
            }
            return notes;
        }
    };

    //==========================================================================
    /** Note-ons waiting for their note-off, one first-in-first-out queue per channel and pitch. */
    class PendingNoteOns
    {
    public:
        struct Entry
        {
            std::int64_t tick;
            int velocity;
        };

        void push (int channel, int pitch, Entry entry)
        {
            auto& queue = queues[slot (channel, pitch)];
            if (queue.entries.empty())
                touched.push_back ((int) slot (channel, pitch));
            queue.entries.push_back (entry);
        }

        bool popOldest (int channel, int pitch, Entry& entry)
        {
            auto& queue = queues[slot (channel, pitch)];
            if (queue.head >= queue.entries.size())
                return false;
            entry = queue.entries[queue.head++];
            if (queue.head * 2 > queue.entries.size())
            {
                queue.entries.erase (queue.entries.begin(), queue.entries.begin() + (std::ptrdiff_t) queue.head);
                queue.head = 0;
            }
            return true;
        }

        /** Calls fn (channel, pitch, entry) for every waiting note-on, in channel then pitch order,
            oldest first, and empties every queue. */
        template <typename Fn>
        void drain (Fn&& fn)
        {
            std::sort (touched.begin(), touched.end());
            touched.erase (std::unique (touched.begin(), touched.end()), touched.end());
            for (const int s : touched)
            {
                auto& queue = queues[(size_t) s];
                for (auto i = queue.head; i < queue.entries.size(); ++i)
                    fn (s / kPitches + 1, s % kPitches, queue.entries[i]);
                queue.entries.clear();
                queue.head = 0;
            }
            touched.clear();
        }

    private:
        static size_t slot (int channel, int pitch) { return (size_t) ((channel - 1) * kPitches + pitch); }

        struct Queue
        {
            std::vector<Entry> entries;
            size_t head = 0;
        };
        std::array<Queue, kChannels * kPitches> queues;
        std::vector<int> touched;   // slots that received an entry since the last drain
    };

    //==========================================================================
    /** Turns the events of the file's tracks into lanes of notes. */
    class LaneCollector
    {
    public:
        LaneCollector (const FileClock& clockToUse, double gridTicksPerSecond)
            : clock (clockToUse), ticksPerSecond (gridTicksPerSecond) {}

        enum class Outcome { read, tooManyLanes, stopped };

        /** Reads one file track's events into lanes; tooManyLanes when the lanes that play notes
            outnumber the tracks a song may hold. */
        Outcome readTrack (int fileTrack, const juce::MidiMessageSequence& events, ImportProgress& progress)
        {
            std::array<int, kChannels> currentProgram;
            currentProgram.fill (-1);
            std::int64_t lastEventTick = 0;
            juce::String trackName;

            auto laneFor = [&] (int channel) -> ImportedLane&
            {
                auto& lane = lanes[{ fileTrack, channel }];
                lane.fileTrack = fileTrack;
                lane.channel = channel;
                if (currentProgram[(size_t) channel - 1] >= 0)
                    lane.program = currentProgram[(size_t) channel - 1];
                return lane;
            };

            for (const auto* holder : events)
            {
                if (progress.advance())
                    return Outcome::stopped;
                const auto& message = holder->message;
                const auto tick = gridTick (clock.secondsAt (message.getTimeStamp()) * ticksPerSecond);
                lastEventTick = std::max (lastEventTick, tick);

                if (message.isTrackNameEvent())
                {
                    // The file's bytes repaired as UTF-8: the framework's reader takes them unchecked,
                    // and a stray continuation byte becomes a character (even a NUL) that the saved
                    // song cannot load back.
                    const auto name = Utf8Text::fromBytes (message.getMetaEventData(), (size_t) message.getMetaEventLength()).trim();
                    if (name.isNotEmpty())
                        trackName = name;
                    continue;
                }
                if (message.isMetaEvent() || message.isSysEx() || message.getChannel() == 0)
                    continue;

                const int channel = juce::jlimit (1, kChannels, message.getChannel());
                if (message.isProgramChange())
                {
                    currentProgram[(size_t) channel - 1] = juce::jlimit (0, 127, message.getProgramChangeNumber());
                    laneFor (channel);
                }
                else if (message.isController())
                {
                    auto& lane = laneFor (channel);
                    const int value = juce::jlimit (0, 127, message.getControllerValue());
                    switch (juce::jlimit (0, 127, message.getControllerNumber()))
                    {
                        case 0:  lane.bankMsb = value; break;
                        case 32: lane.bankLsb = value; break;
                        case 7:  lane.volume = value; break;
                        case 11: lane.expression = value; break;
                        case 10: lane.pan = value; break;
                        default: break;
                    }
                }
                else if (message.isNoteOn())
                {
                    pending.push (channel, juce::jlimit (0, 127, message.getNoteNumber()),
                                  { tick, juce::jlimit (1, 127, (int) message.getVelocity()) });
                }
                else if (message.isNoteOff())   // a note-on with velocity 0 counts as one
                {
                    const int pitch = juce::jlimit (0, 127, message.getNoteNumber());
                    PendingNoteOns::Entry on;
                    if (pending.popOldest (channel, pitch, on))
                        addNote (laneFor (channel), on.tick, tick, pitch, on.velocity);
                }
            }

            // A note never switched off lasts to the track's last event, or 120 ticks when that is sooner.
            pending.drain ([&] (int channel, int pitch, const PendingNoteOns::Entry& on)
            {
                addNote (laneFor (channel), on.tick, std::max (on.tick + kUnterminatedNoteMinTicks, lastEventTick), pitch, on.velocity);
            });

            // Lanes that played nothing make no track: they go, so that a file of many silent tracks
            // costs no memory.
            for (auto it = lanes.lower_bound ({ fileTrack, 1 }); it != lanes.end() && it->first.first == fileTrack;)
            {
                if (it->second.notes.empty())
                {
                    it = lanes.erase (it);
                    continue;
                }
                if (it->second.name.isEmpty())
                    it->second.name = trackName;
                ++it;
            }

            return lanesWithNotes <= MusicProject::kMaxTracks ? Outcome::read : Outcome::tooManyLanes;
        }

        /** The lanes that played notes, ordered by file track, then channel. */
        std::map<std::pair<int, int>, ImportedLane> lanes;
        int noteCount = 0;
        int lanesWithNotes = 0;

    private:
        void addNote (ImportedLane& lane, std::int64_t start, std::int64_t end, int pitch, int velocity)
        {
            // Past the song's last tick a note has nowhere to start; one running past it ends there.
            if (start >= TickMath::kMaxTick)
                return;
            end = std::min<std::int64_t> (end, TickMath::kMaxTick);
            const auto duration = std::max<std::int64_t> (1, end - start);

            if (lane.notes.empty())
                ++lanesWithNotes;
            lane.notes.push_back ({ start, duration, pitch, velocity });
            lane.smallestStart = std::min (lane.smallestStart, start);
            lane.largestEnd = std::max (lane.largestEnd, start + duration);
            ++noteCount;
        }

        const FileClock& clock;
        const double ticksPerSecond;
        PendingNoteOns pending;
    };

    //==========================================================================
    juce::String gmName (const ImportedLane& lane)
    {
        return lane.channel == InstrumentAssignment::kDrumChannel ? juce::String (InstrumentSelection::kDrumPreset)
                                            : InstrumentSelection::gmProgramName (lane.program);
    }

    /** Names files give tracks by default say nothing: the instrument's name says more. */
    bool isPlaceholderName (const juce::String& name)
    {
        const auto lower = name.toLowerCase();
        return lower.isEmpty() || lower.startsWith ("midi track") || lower.startsWith ("track ")
            || lower == "untitled" || lower == "new track";
    }

    MusicClip clipFor (const ImportedLane& lane, ImportProgress& progress)
    {
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = "Imported MIDI";
        clip.startTick = (int) lane.smallestStart;
        clip.lengthTick = (int) std::max<std::int64_t> (kGridPpq, lane.largestEnd - lane.smallestStart);
        clip.notes.reserve (lane.notes.size());
        for (const auto& imported : lane.notes)
        {
            if (progress.advance())
                return clip;   // the import stops: the clip is dropped with its song
            MusicNote note;
            note.id = juce::Uuid().toString();
            note.pitch = juce::jlimit (0, 127, imported.pitch);
            note.startTick = (int) std::max<std::int64_t> (0, imported.startTick - lane.smallestStart);
            note.durationTick = TickMath::clampLength (imported.durationTicks);
            note.velocity = juce::jlimit (1, 127, imported.velocity);
            clip.notes.push_back (note);
        }
        clip.sortNotes();
        return clip;
    }

    MusicTrack trackFor (const ImportedLane& lane, bool sharesFileTrack, ImportProgress& progress)
    {
        MusicTrack track;
        track.id = juce::Uuid().toString();

        const auto instrumentName = gmName (lane);
        track.name = lane.name.trim();
        if (isPlaceholderName (track.name))
            track.name = instrumentName;
        if (sharesFileTrack)
            track.name << " Ch" << lane.channel;
        track.name = BoundedText::name (track.name);
        track.role = InstrumentAssignment::roleFor (lane.channel, lane.program);

        track.instrument.kind = MusicInstrument::kBuiltInKind;
        track.instrument.preset = instrumentName;
        track.instrument.midiChannel = lane.channel;
        track.instrument.gmProgram = lane.program;
        track.instrument.gmBankMsb = lane.bankMsb;
        track.instrument.gmBankLsb = lane.bankLsb;

        track.midiVolume = MusicTrack::kMidiValueRange.clamp (lane.volume);
        track.midiExpression = MusicTrack::kMidiValueRange.clamp (lane.expression);
        track.midiPan = MusicTrack::kMidiValueRange.clamp (lane.pan);
        // A file's channel at the General MIDI default level (volume 100, full expression) plays at
        // a new track's volume; louder and softer channels keep their distance from it.
        track.volume = MusicTrack::kVolumeRange.clamp (MusicTrack::kNewVolume * (float) track.midiVolume / 100.0f
                                                       * ((float) track.midiExpression / 127.0f));
        track.pan = juce::jlimit (-1.0f, 1.0f, (float) (track.midiPan - 64) / 63.0f);

        track.clips.push_back (clipFor (lane, progress));
        return track;
    }

    juce::String summaryText (int tracks, int notes, int tempoEvents)
    {
        juce::String summary = L10n::isJapanese()
                                   ? juce::String (tracks) + juce::String::fromUTF8 ("トラック / ") + juce::String (notes)
                                         + juce::String::fromUTF8 ("ノートをインポートしました")
                                   : "Imported " + juce::String (tracks) + " tracks / " + juce::String (notes) + " notes";
        if (tempoEvents >= 2)
            summary << (L10n::isJapanese() ? juce::String::fromUTF8 ("（") + juce::String (tempoEvents)
                                                 + juce::String::fromUTF8 ("件のテンポイベントのタイミングを保持）")
                                           : " (preserved " + juce::String (tempoEvents) + " tempo events timing)");
        return summary;
    }
}

bool importMidiAsProject (const juce::File& file, MusicProject& project, juce::String& summary, juce::String& error,
                          const MidiImportWatch& watch)
{
    if (! file.existsAsFile())
    {
        error = L10n::text ("File not found.", "ファイルが見つかりません。");
        return false;
    }

    const auto tooLarge = L10n::text ("This MIDI file is larger than 64 MiB and was not read.",
                                      "このMIDIファイルは64 MiBを超えるため、読み込みませんでした。");
    if (file.getSize() > kMaxMidiImportFileBytes)
    {
        error = tooLarge;
        return false;
    }

    // Read without trusting what the file is: a pipe or device named like a MIDI file would block
    // for ever, and a file that grew since its size was taken stops one byte past the limit.
    juce::MemoryBlock bytes;
    if (! RegularFile::readBounded (file, kMaxMidiImportFileBytes + 1, bytes))
    {
        error = RegularFile::isRegular (file)
                    ? L10n::text ("Could not open MIDI file.", "MIDIファイルを開けませんでした。")
                    : L10n::text ("This is not a MIDI file but a folder, pipe or device.",
                                  "これはMIDIファイルではなく、フォルダ、パイプまたはデバイスです。");
        return false;
    }
    if ((juce::int64) bytes.getSize() > kMaxMidiImportFileBytes)
    {
        error = tooLarge;
        return false;
    }

    if (const auto notes = NoteOnCounter::count (bytes); notes > SongLimits::kMaxNotes)
    {
        error = L10n::isJapanese()
                    ? juce::String::fromUTF8 ("このMIDIファイルには") + juce::String (notes)
                          + juce::String::fromUTF8 ("個のノートがあります。1つの曲に入るのは最大")
                          + juce::String (SongLimits::kMaxNotes) + juce::String::fromUTF8 ("ノートまでのため、読み込みませんでした。")
                    : "This MIDI file has " + juce::String (notes) + " notes; a song holds at most "
                          + juce::String (SongLimits::kMaxNotes) + " notes, so it was not read.";
        return false;
    }

    ImportProgress progress (watch);
    const auto parseFailed = L10n::text ("MIDI parse failed.", "MIDIファイルを解析できませんでした。");
    TrackChunks midi;
    if (const auto outcome = midi.read (bytes, progress); outcome != TrackChunks::Outcome::read)
    {
        if (outcome == TrackChunks::Outcome::malformed)
            error = parseFailed;
        return false;
    }
    bytes.reset();
    const FileClock clock (midi);
    if (! clock.isUsable())
    {
        error = parseFailed;
        return false;
    }

    const float bpm = MusicProjectFields::kTempoBpmRange.clamp (clock.firstTempoBpm);
    LaneCollector collector (clock, (double) bpm / 60.0 * kGridPpq);
    int events = 0;
    for (int t = 0; t < midi.getNumTracks(); ++t)
        events += midi.getTrack (t)->getNumEvents();
    progress.beginStage (kLanesEnd, events);
    for (int t = 0; t < midi.getNumTracks(); ++t)
        if (const auto outcome = collector.readTrack (t, *midi.getTrack (t), progress); outcome != LaneCollector::Outcome::read)
        {
            if (outcome == LaneCollector::Outcome::stopped)
                return false;
            error = L10n::text ("This MIDI file would make more than 10000 tracks, more than a song can hold.",
                                "このMIDIファイルからは10000を超えるトラックができるため、1つの曲に収まりません。");
            return false;
        }

    if (collector.noteCount == 0)
    {
        error = L10n::text ("No MIDI notes were found.", "MIDIノートが見つかりませんでした。");
        return false;
    }

    const auto timeSignature = firstTimeSignature (midi);
    MusicProject imported;
    imported.version = "1.0.0";
    imported.ppq = kGridPpq;
    imported.tempoBpm = bpm;
    imported.masterVolume = MusicProject::kNewMasterVolume;
    imported.timeSigNumerator = timeSignature.numerator;
    imported.timeSigDenominator = timeSignature.denominator;
    imported.tracks.clear();
    imported.tabs.clear();

    progress.beginStage (1.0, collector.noteCount);
    int previousFileTrack = -1;
    for (const auto& [key, lane] : collector.lanes)
    {
        imported.tracks.push_back (trackFor (lane, lane.fileTrack == previousFileTrack, progress));
        if (progress.stopped())
            return false;
        previousFileTrack = lane.fileTrack;
    }
    imported.ensureTabsExist();

    summary = summaryText ((int) imported.tracks.size(), collector.noteCount, clock.positiveTempoEvents);
    project = std::move (imported);
    return true;
}
