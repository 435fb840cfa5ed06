/*
 * Turns a compact, line-based music score into suggestions that add tracks, clips and notes. Lines
 * are read in order into a LaneScore: track and phrase lines set a current id that later lines
 * refer to, and lane lines fill the current phrase's notes column by column. Positions stay in
 * grid steps until emit() runs after the last line, so a header line may stand anywhere in the
 * reply. Tracks come out in the order of their first mention, with the track's own suggestion
 * ahead of its clips. Notes are limited while reading and again while emitting, because repeated
 * placements multiply them.
 */
#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "model/MusicProject.h"

#include <algorithm>
#include <map>

using namespace ReplyParsing;

namespace
{
    // The defaults stand for whatever no lane sets: a note made by an "r" lane alone gets pitch
    // 60, one grid step of length and velocity 100.
    struct LaneNote
    {
        int position = 0;    // grid steps from the phrase start
        int pitch = 60;
        int duration = 1;    // grid steps
        int velocity = 100;
    };

    // A pattern that can be placed several times. `length` sizes the clip and spaces repeated
    // copies; it comes from "len" or a copied phrase and is not worked out from the notes.
    struct LanePhrase
    {
        juce::String id;
        juce::String trackId;
        int length = 1;      // bars
        std::vector<LaneNote> notes;
    };

    // In midiChannel and gmProgram, -1 means the reply gave no value and emit() chooses. Zero
    // could not mark that, since 0 is a valid program.
    struct LaneTrack
    {
        juce::String id;
        juce::String role = "melody";
        juce::String name;
        juce::String kind = "builtin_synth";
        juce::String preset;
        juce::String templateName;
        juce::String collectionEntryId;
        juce::String pluginId;
        int midiChannel = -1;
        int gmProgram = -1;
    };

    // One placement of a phrase. startBar counts from 1, and `count` copies follow one another.
    // The transposition and velocity offset are applied to the emitted notes, so the stored phrase
    // stays unchanged for other placements.
    struct LaneUse
    {
        juce::String phraseId;
        juce::String trackId;
        int startBar = 1;
        int count = 1;
        int transpose = 0;
        int velocityOffset = 0;
    };

    // The value of `key` in token `index`: "key=value", "keyvalue", or "key" followed by the value
    // as the next token (which is then consumed). Empty when the token is not this key's.
    juce::String keyValue (const juce::StringArray& tokens, int& index, const juce::String& key)
    {
        // The key is matched against the lower-cased copy but the value is cut from the original,
        // so "BPM=120" is recognised and names or plugin ids keep their capitals.
        const auto token = tokens[index].trim();
        const auto lower = token.toLowerCase();

        // For the key "b", both "b=5" and "b5" give "5". A bare "b=" stays in the first branch and
        // yields an empty value, not "=".
        juce::String value;
        if (lower.startsWith (key + "="))
            value = token.substring (key.length() + 1).trim();
        else if (lower.startsWith (key) && token.length() > key.length())
            value = token.substring (key.length()).trim();

        // Advancing `index` makes the caller's loop step over the value, which might otherwise be
        // read as a key itself.
        if (value.isEmpty() && lower == key && index + 1 < tokens.size())
        {
            value = tokens[index + 1].trim();
            if (value.isNotEmpty())
                ++index;
        }
        return value;
    }

    // Tries `keys` in order on token `index`; the first one with a value takes the token.
    template <typename Apply>
    void readKeys (const juce::StringArray& tokens, int& index, std::initializer_list<const char*> keys, Apply&& apply)
    {
        // Order matters where one key begins another: "track" has to come before "tr", or
        // "track=lead" would be taken as "tr" with the value "ack=lead".
        for (auto* key : keys)
        {
            const auto value = keyValue (tokens, index, key);
            if (value.isNotEmpty())
            {
                apply (juce::String (key), value);
                return;
            }
        }
    }

    int drumNoteFor (const juce::String& lowerName)
    {
        static const std::pair<const char*, int> kDrumNames[] = {
            { "k", 36 }, { "kick", 36 }, { "bd", 36 },
            { "s", 38 }, { "sn", 38 }, { "snare", 38 },
            { "h", 42 }, { "hh", 42 }, { "hat", 42 },
            { "oh", 46 }, { "openhat", 46 }, { "open_hat", 46 },
            { "c", 49 }, { "cr", 49 }, { "crash", 49 },
            { "r", 51 }, { "ride", 51 },
            { "t", 45 }, { "tom", 45 },
            { "cl", 39 }, { "clap", 39 }
        };

        // Whole names are compared, so "c" (49) and "cl" (39) do not get in each other's way.
        for (const auto& [name, note] : kDrumNames)
            if (lowerName == name)
                return note;
        return -1;
    }

    // An absolute pitch token: a drum name, a number or a note name; anything else keeps `current`.
    int readPitch (const juce::String& token, int current)
    {
        const auto text = stripCompactQuotes (token);
        if (text.isEmpty())
            return current;

        // Drum names win over note names: "c" alone is 49, while "C4" matches no drum entry and
        // goes on to be read as a note.
        const auto drum = drumNoteFor (text.toLowerCase());
        if (drum >= 0)
            return drum;

        if (text.containsOnly ("0123456789+-"))
            return juce::jlimit (0, 127, readInt (text));

        // A note name needs a letter from A to G and an octave. "E" or "C#" alone has no octave,
        // so the current pitch stays.
        const auto upper = text.toUpperCase();
        const auto letter = upper[0];
        if (upper.length() < 2 || letter < 'A' || letter > 'G')
            return current;

        // Semitones above C, listed from A because the index is the letter minus 'A'.
        static const int kLetterClasses[] = { 9, 11, 0, 2, 4, 5, 7 };   // A to G
        // Upper-casing has turned a flat sign into 'B', so "Bb3" arrives as "BB3" and gives 11 +
        // 12 * 4 - 1 = 58. "C4" gives 0 + 12 * 5 = 60.
        const auto accidental = upper[1] == '#' ? 1 : (upper[1] == 'B' ? -1 : 0);
        const auto octaveText = upper.substring (accidental != 0 ? 2 : 1).trim();
        if (octaveText.isEmpty())
            return current;

        // The sum is 64-bit so that a huge octave number cannot overflow before the clamp to
        // 0..127.
        const auto pitch = kLetterClasses[letter - 'A'] + 12 * ((std::int64_t) readInt (octaveText) + 1) + accidental;
        return (int) juce::jlimit<std::int64_t> (0, 127, pitch);
    }

    // Collects the whole reply before anything is emitted. The two current ids carry context from
    // one line to the next, so the order in which track, phrase and lane lines are read decides
    // what belongs to what.
    struct LaneScore
    {
        ScoreHeader header { 0.0, 4, 4, {}, {} };   // 4/4 unless the reply says otherwise
        int declaredPpq = 480;
        int grid = 16;

        juce::String currentTrackId;
        juce::String currentPhraseId;
        std::map<juce::String, LaneTrack> tracks;
        juce::StringArray trackOrder;
        std::map<juce::String, LanePhrase> phrases;   // ordered by id, as placements without "U" lines need
        std::vector<LaneUse> uses;
        bool sawUseLine = false;
        int storedNotes = 0;   // events created or copied so far, against kMaxNotesPerReply

        // A new id goes into `tracks` and `trackOrder` together, which lets emit() look up the ids
        // in trackOrder without checking. A known id returns the existing entry with its settings,
        // and std::map keeps that reference valid while other tracks are added.
        LaneTrack& ensureTrack (const juce::String& id)
        {
            auto found = tracks.find (id);
            if (found != tracks.end())
                return found->second;

            LaneTrack track;
            track.id = id;
            track.name = normalizeCompactTextValue (id);
            trackOrder.add (id);
            return tracks.emplace (id, track).first->second;
        }

        void readHeader (const juce::StringArray& tokens)
        {
            for (int i = 0; i < tokens.size(); ++i)
            {
                readKeys (tokens, i, { "bpm", "ppq", "g", "ts", "key", "scale" },
                          [this] (const juce::String& key, const juce::String& value)
                {
                    if (key == "bpm")
                    {
                        header.tempo = readDecimal (value);
                    }
                    else if (key == "ppq")
                    {
                        declaredPpq = juce::jmax (1, readInt (value));
                    }
                    else if (key == "g")
                    {
                        // Grid steps per bar, not per quarter. emit() divides the bar length by
                        // this, hence the minimum of 1.
                        grid = juce::jmax (1, readInt (value));
                    }
                    else if (key == "ts")
                    {
                        const auto parts = juce::StringArray::fromTokens (value, "/", "");
                        // A value without "/" leaves the time signature as it was.
                        if (parts.size() >= 2)
                        {
                            header.numerator = juce::jmax (1, readInt (parts[0]));
                            header.denominator = juce::jmax (1, readInt (parts[1]));
                        }
                    }
                    else if (key == "key")
                    {
                        // "A:Minor" sets the key to "A" and the scale to "minor"; without a colon
                        // the scale is left alone.
                        if (value.containsChar (':'))
                        {
                            header.keyText = value.upToFirstOccurrenceOf (":", false, false);
                            header.scaleText = value.fromFirstOccurrenceOf (":", false, false).toLowerCase();
                        }
                        else
                        {
                            header.keyText = value;
                        }
                    }
                    else
                    {
                        header.scaleText = value.toLowerCase();
                    }
                });
            }
        }

        void readInstrument (LaneTrack& track, const juce::String& value)
        {
            const auto choice = stripCompactQuotes (value).trim();
            if (choice.isEmpty())
                return;

            const auto lower = choice.toLowerCase();
            // The substring offsets are the lengths of the prefixes. "gm:33" sets program 33 and
            // the preset "GM 33", while the template and collection forms leave the instrument
            // kind untouched.
            if (lower.startsWith ("template:"))
            {
                track.templateName = normalizeCompactTextValue (choice.substring (9));
            }
            else if (lower.startsWith ("collection:"))
            {
                track.collectionEntryId = normalizeCompactTextValue (choice.substring (11));
            }
            else if (lower.startsWith ("gm:"))
            {
                track.kind = "builtin_synth";
                track.gmProgram = juce::jlimit (0, 127, readInt (choice.substring (3)));
                track.preset = "GM " + juce::String (track.gmProgram);
            }
            else if (lower.startsWith ("vst3:"))
            {
                track.kind = "vst3";
                track.pluginId = choice.substring (5);
            }
            else if (lower.startsWith ("vst:"))
            {
                track.kind = "vst";
                track.pluginId = choice.substring (4);
            }
            else
            {
                track.preset = normalizeCompactTextValue (choice);
                track.kind = "builtin_synth";
            }
        }

        void readTrack (const juce::StringArray& tokens)
        {
            currentTrackId = tokens[0].trim();
            // A second line for the same id changes just the keys it names, because the existing
            // entry is reused.
            auto& track = ensureTrack (currentTrackId);

            for (int i = 1; i < tokens.size(); ++i)
            {
                readKeys (tokens, i, { "role", "name", "inst", "ch", "gm" },
                          [this, &track] (const juce::String& key, const juce::String& value)
                {
                    if (key == "role")        track.role = normalizeMusicRole (value);
                    else if (key == "name")   track.name = normalizeCompactTextValue (value);
                    else if (key == "inst")   readInstrument (track, value);
                    else if (key == "ch")     track.midiChannel = juce::jlimit (1, 16, readInt (value));
                    else                      track.gmProgram = juce::jlimit (0, 127, readInt (value));
                });
            }
        }

        // Starts a phrase, optionally from a copy: "P b = a len=2" takes over a's notes and
        // length, then sets the length to 2. Tokens apply from left to right, so keys written
        // before the "=" are overridden by the copy.
        void readPhrase (const juce::StringArray& tokens)
        {
            currentPhraseId = tokens[0].trim();

            LanePhrase phrase;
            phrase.id = currentPhraseId;
            phrase.trackId = currentTrackId.isNotEmpty() ? currentTrackId : juce::String ("track1");

            for (int i = 1; i < tokens.size(); ++i)
            {
                if (tokens[i] == "=" && i + 1 < tokens.size())
                {
                    const auto base = phrases.find (tokens[++i].trim());
                    // The copy is taken whole or not at all. When it would exceed the note limit,
                    // or the base id is unknown, the phrase starts without notes.
                    if (base != phrases.end() && storedNotes + (std::int64_t) base->second.notes.size() <= kMaxNotesPerReply)
                    {
                        storedNotes += (int) base->second.notes.size();
                        phrase.length = base->second.length;
                        phrase.notes = base->second.notes;
                        // Replaces the "track1" fallback: with no current track, a copy stays on
                        // its base's track.
                        phrase.trackId = currentTrackId.isNotEmpty() ? currentTrackId : base->second.trackId;
                    }
                    // The base's name must not reach readKeys: a phrase called "track2" would be
                    // read as the key "track" with the value "2".
                    continue;
                }

                readKeys (tokens, i, { "track", "len" }, [&phrase] (const juce::String& key, const juce::String& value)
                {
                    if (key == "track")
                        phrase.trackId = value;
                    else
                        phrase.length = juce::jmax (1, readInt (value));
                });
            }

            // Registers the track even if no track line ever names it, so that emit() finds it in
            // trackOrder.
            ensureTrack (phrase.trackId);
            // The id is still intact when it is used as the map index, as the move happens in the
            // assignment itself. Declaring an id again replaces the earlier phrase, and
            // storedNotes keeps counting the replaced notes.
            phrases[phrase.id] = std::move (phrase);
        }

        // Token j of a lane describes note j, so the lanes of a phrase line up by column. With "r
        // 0 4 8" and "p 60 62", the third note starts at step 8 and keeps its default pitch. Lane
        // lines before a phrase has been declared are ignored.
        void readLane (juce::juce_wchar lane, const juce::StringArray& tokens)
        {
            auto found = phrases.find (currentPhraseId);
            if (found == phrases.end())
                return;

            auto& notes = found->second.notes;
            // The longest lane decides the number of notes, and "." tokens count too. Once the
            // reply's note limit is reached, surplus tokens have no note and are passed over
            // below.
            while ((int) notes.size() < tokens.size() && storedNotes < kMaxNotesPerReply)
            {
                notes.emplace_back();
                ++storedNotes;
            }

            for (int j = 0; j < tokens.size() && j < (int) notes.size(); ++j)
            {
                const auto& token = tokens[j];
                if (token == ".")
                    continue;

                auto& note = notes[(size_t) j];
                // A signed token changes the value the note already has, not the previous note's
                // value. This is how a copied phrase is varied: "+2" moves a copied position of 4
                // to 6, while "2" sets it to 2.
                const auto isOffset = token.startsWithChar ('+') || token.startsWithChar ('-');
                // 64-bit, so that adding to a stored value cannot overflow before the result is
                // limited.
                const std::int64_t number = readInt (token);

                switch (lane)
                {
                    case 'r': note.position = TickMath::saturateToInt (juce::jmax<std::int64_t> (0, (isOffset ? note.position : 0) + number)); break;
                    case 'd': note.duration = TickMath::saturateToInt (juce::jmax<std::int64_t> (1, (isOffset ? note.duration : 0) + number)); break;
                    case 'v': note.velocity = (int) juce::jlimit<std::int64_t> (1, 127, (isOffset ? note.velocity : 0) + number); break;
                    default:
                        note.pitch = isOffset ? (int) juce::jlimit<std::int64_t> (0, 127, note.pitch + number)
                                              : readPitch (token, note.pitch);
                        break;
                }
            }
        }

        void readUse (const juce::StringArray& tokens)
        {
            LaneUse use;
            use.phraseId = tokens[0].trim();

            const auto phrase = phrases.find (use.phraseId);
            // The phrase's track is inherited only if the phrase was declared above this line;
            // otherwise the current track applies. A "track" key overrides either.
            use.trackId = phrase != phrases.end() ? phrase->second.trackId : currentTrackId;

            for (int i = 1; i < tokens.size(); ++i)
            {
                readKeys (tokens, i, { "track", "b", "x", "tr", "v" }, [&use] (const juce::String& key, const juce::String& value)
                {
                    // With "tr =2" the value is the separate token "=2", so its leading "=" is
                    // dropped before the number is read.
                    const auto offset = [&value] { return readInt (value.startsWithChar ('=') ? value.substring (1) : value); };

                    if (key == "track")      use.trackId = value;
                    else if (key == "b")     use.startBar = juce::jmax (1, readInt (value));
                    else if (key == "x")     use.count = juce::jmax (1, readInt (value));
                    else if (key == "tr")    use.transpose = offset();
                    else                     use.velocityOffset = offset();
                });
            }

            uses.push_back (use);
            sawUseLine = true;
        }

        void readLine (const juce::String& line)
        {
            // Quoted text stays in one token, so a name may contain spaces.
            auto restAfter = [&line] (int markLength)
            {
                juce::StringArray tokens;
                tokens.addTokens (line.substring (markLength).trim(), " ", "\"'");
                return tokens;
            };

            if (line.startsWithChar ('@'))
            {
                readHeader (restAfter (1));
                return;
            }

            // Marks are one character followed by a space, which lets ordinary prose lines mostly
            // fall through here.
            if (line.length() < 2 || line[1] != ' ')
                return;

            // Case matters: "P" opens a phrase, "p" is its pitch lane.
            switch (line[0])
            {
                case 'T': readTrack (restAfter (2)); break;
                case 'P': readPhrase (restAfter (2)); break;
                case 'r': case 'p': case 'd': case 'v': readLane (line[0], restAfter (2)); break;
                case 'U': readUse (restAfter (2)); break;
                default: break;
            }
        }

        std::vector<AISuggestion> emit (int projectPpq) const;
    };

    std::vector<AISuggestion> LaneScore::emit (int projectPpq) const
    {
        std::vector<AISuggestion> result;
        // A reply with just a header yields nothing, not even its tempo or key.
        if (tracks.empty() || phrases.empty())
            return result;

        // The project's resolution wins and the declared one is a fallback. Notes are stored in
        // grid steps, so no stored value needs converting.
        const auto targetPpq = MusicProject::kPpqRange.clamp (projectPpq >= 1 ? projectPpq : declaredPpq);
        if (declaredPpq != targetPpq)
            juce::Logger::writeToLog ("[AI] Lane score declared ppq" + juce::String (declaredPpq)
                                      + ", rescaled onto the project's ppq" + juce::String (targetPpq));

        // Bar length in quarter notes: 4/4 gives 4, 6/8 gives 3. At 480 ticks per quarter and a
        // grid of 16, a 4/4 bar is 1920 ticks and a step 120.
        const auto barQuarters = juce::jmax (0.25, header.numerator * 4.0 / juce::jmax (1, header.denominator));
        const auto ticksPerBar = (std::int64_t) TickMath::clampLength (roundTicks (targetPpq * barQuarters));
        const auto ticksPerStep = juce::jmax<std::int64_t> (1, ticksPerBar / juce::jmax (1, grid));

        auto placements = uses;
        // Without "U" lines, each phrase is placed once at bar 1 on its own track. A single "U"
        // line turns this off, even if it names an unknown phrase.
        if (! sawUseLine)
        {
            for (const auto& [id, phrase] : phrases)
            {
                LaneUse use;
                use.phraseId = id;
                use.trackId = phrase.trackId;
                placements.push_back (use);
            }
        }

        appendHeaderActions (result, header);

        // Each placement belongs to its own track, or else to its phrase's track.
        std::map<juce::String, std::vector<const LaneUse*>> placementsByTrack;
        // The map stores pointers into `placements`, so that vector must not change from here on.
        // Placements of unknown phrases are dropped, which is why phrases.at() below cannot fail.
        for (const auto& use : placements)
        {
            const auto phrase = phrases.find (use.phraseId);
            if (phrase != phrases.end())
                placementsByTrack[use.trackId.isNotEmpty() ? use.trackId : phrase->second.trackId].push_back (&use);
        }

        int emittedPlacements = 0;
        int emittedNotes = 0;
        int emittedTracks = 0;

        for (const auto& trackId : trackOrder)
        {
            if (emittedTracks >= kMaxTracksPerReply)
                break;

            const auto trackUses = placementsByTrack.find (trackId);
            if (trackUses == placementsByTrack.end())
                continue;

            // A track whose placements hold no note at all is left out, clips and all.
            const auto holdsNotes = std::any_of (trackUses->second.begin(), trackUses->second.end(),
                                                 [this] (const LaneUse* use) { return ! phrases.at (use->phraseId).notes.empty(); });
            if (! holdsNotes)
                continue;

            // Clips are held back until the track is known to have notes, so that its ADD_TRACK
            // can precede them or the whole track can be dropped.
            std::vector<AISuggestion> clips;
            auto trackPlacements = 0;
            auto trackNotes = 0;

            for (const auto* use : trackUses->second)
            {
                const auto& phrase = phrases.at (use->phraseId);
                const auto& notes = phrase.notes;
                const auto lengthBars = (std::int64_t) phrase.length;

                for (std::int64_t copy = 0; copy < use->count; ++copy)
                {
                    // Zero-based bar of this copy: a two-bar phrase starting at bar 5 has its
                    // second copy at 5 - 1 + 2 * 1 = 6, tick 11520 with 1920 ticks per bar.
                    const auto bar = (std::int64_t) use->startBar - 1 + lengthBars * copy;
                    // Comparing by division keeps the start tick within kMaxTick, so the cast to
                    // int below holds. Later copies would lie further on, so this placement ends
                    // here, but the track's next one is still tried.
                    if (bar > TickMath::kMaxTick / ticksPerBar
                        || emittedPlacements + trackPlacements >= kMaxPlacementsPerReply
                        || emittedNotes + trackNotes + (std::int64_t) notes.size() > kMaxNotesPerReply)
                        break;

                    clips.push_back ({ "ADD_CLIP",
                                       makeDetails ({ { "name", use->phraseId },
                                                      { "startTick", (int) (bar * ticksPerBar) },
                                                      { "lengthTick", TickMath::clampLength (lengthBars * ticksPerBar) } }),
                                       trackId, {} });

                    juce::Array<juce::var> noteList;
                    for (const auto& note : notes)
                    {
                        noteList.add (makeDetails ({
                            { "pitch", (int) juce::jlimit<std::int64_t> (0, 127, (std::int64_t) note.pitch + use->transpose) },
                            { "startTick", TickMath::clampTick (note.position * ticksPerStep) },
                            { "durationTick", TickMath::clampLength (note.duration * ticksPerStep) },
                            { "velocity", (int) juce::jlimit<std::int64_t> (1, 127, (std::int64_t) note.velocity + use->velocityOffset) } }));
                    }
                    clips.push_back ({ "ADD_NOTES", makeDetails ({ { "notes", noteList } }), trackId, {} });

                    ++trackPlacements;
                    trackNotes += (int) notes.size();
                }
            }

            // Reached when the phrases with notes did not fit the limits and at most empty clips
            // were made. The running totals have not been touched yet, so the dropped track uses
            // up none of them.
            if (trackNotes == 0)
                continue;

            const auto& track = tracks.at (trackId);
            const auto role = normalizeMusicRole (track.role);
            const auto isDrums = role == "drums";

            // Channel 10 is kept for drums, which get it whatever "ch" says; another track that
            // asks for 10 is moved to 1.
            int channel;
            if (isDrums)
                channel = 10;
            else if (track.midiChannel >= 1)
                channel = track.midiChannel == 10 ? 1 : track.midiChannel;
            else
            {
                // The automatic channel is the number of suggestions already in the result plus
                // one, at most 16: two entries ahead of the track give channel 3.
                channel = (int) juce::jlimit<std::int64_t> (1, 16, (std::int64_t) result.size() + 1);
                if (channel == 10)
                    channel = 1;
            }

            auto details = makeDetails ({ { "name", track.name.isNotEmpty() ? track.name : normalizeCompactTextValue (track.id) },
                                          { "role", role },
                                          { "midiChannel", channel },
                                          { "instrumentKind", track.kind.isNotEmpty() ? track.kind : juce::String ("builtin_synth") } });
            // The pointer refers to the object owned by `details`, so the properties set below
            // become part of the suggestion.
            auto* object = details.getDynamicObject();

            const auto preset = track.preset.isNotEmpty() ? track.preset : (isDrums ? juce::String ("GM Drums") : juce::String());
            if (preset.isNotEmpty())                   object->setProperty ("instrumentPreset", preset);
            if (track.templateName.isNotEmpty())       object->setProperty ("templateName", track.templateName);
            if (track.collectionEntryId.isNotEmpty())  object->setProperty ("collectionEntryId", track.collectionEntryId);
            if (track.pluginId.isNotEmpty())           object->setProperty ("pluginId", track.pluginId);

            // A program given in the reply wins, for drums as well. Otherwise the role decides,
            // for example 33 for bass, and -1 is written for roles without a default; drums get no
            // property.
            if (track.gmProgram >= 0)
                object->setProperty ("gmProgram", track.gmProgram);
            else if (! isDrums)
                object->setProperty ("gmProgram", role == "bass" ? 33 : role == "chords" ? 4 : role == "pad" ? 89 : role == "melody" ? 80 : -1);

            result.push_back ({ "ADD_TRACK", details, trackId, {} });
            for (auto& clip : clips)
                result.push_back (std::move (clip));

            emittedPlacements += trackPlacements;
            emittedNotes += trackNotes;
            ++emittedTracks;
        }

        return result;
    }
}

std::vector<AISuggestion> ReplyParsers::parseLaneScoreFormat (const juce::String& text, int projectPpq)
{
    LaneScore score;

    // The lines must be fed in reply order, since a line may depend on the track or phrase opened
    // before it.
    for (const auto& line : scoreLines (text))
        score.readLine (line);

    return score.emit (projectPpq);
}
