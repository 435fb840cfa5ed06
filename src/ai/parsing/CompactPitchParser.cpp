/*
 * Turns a line-based score reply into edit actions for the project. Reading and emitting are
 * separate passes: readLine gathers header values, track details, phrases and placements into one
 * CompactScore, then emit walks the tracks in ascending number order. Because placements are
 * resolved in the second pass, a USE or REP line may come before the phrase it names. Ticks stay
 * in the reply's own resolution until PlacementEmitter rescales them, so a PPQ line counts
 * wherever it stands. In the result, a track's ADD_TRACK comes first, then its clips, each
 * directly followed by its notes if it has some.
 */
#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "model/MusicProject.h"

#include <cmath>
#include <map>
#include <optional>
#include <set>

using namespace ReplyParsing;

namespace
{
    // What TR lines said about one track. An empty string or -1 means "not given", which lets emit
    // tell a missing value from a real one such as program 0.
    struct TrackMeta
    {
        juce::String role;
        juce::String name;
        juce::String instrumentKind;
        juce::String instrumentPreset;
        juce::String templateName;
        juce::String pluginId;
        juce::String pluginProgramName;
        int midiChannel = -1;
        int gmProgram = -1;
    };

    // Content of one phrase, independent of where it is placed; note starts count from the
    // phrase's own beginning.
    struct PhraseData
    {
        juce::Array<juce::var> notes;   // note objects in reply ticks
        std::int64_t length = 0;        // reply ticks
    };

    // One accepted USE or REP line. It holds the phrase by id, so the id is looked up at emit time
    // and the last definition of that id wins.
    struct TrackCommand
    {
        bool repeat = false;   // "REP" (count copies back to back from tick 0), else "USE" (one copy at start)
        int trackNumber = 1;
        juce::String phraseId;
        int value = 0;         // start tick for USE, count for REP
    };

    // Records which track a phrase was defined under, in reply order, so that emit can place
    // phrases that no command mentions.
    struct PhraseTrackInfo
    {
        int trackNumber = 1;
        juce::String phraseId;
    };

    // With keepQuoted, a quoted value containing spaces stays in one token, quotes included, so
    // name="Soft Lead" is not torn apart. Doubled spaces produce empty tokens, which callers have
    // to tolerate.
    juce::StringArray splitAtSpaces (const juce::String& text, bool keepQuoted)
    {
        juce::StringArray tokens;
        tokens.addTokens (text.trim(), " ", keepQuoted ? "\"'" : "");
        return tokens;
    }

    // "t12", "p-1": a letter, then a digit or "-".
    bool isLetterNumber (const juce::String& token, juce::juce_wchar letter)
    {
        return token.length() >= 2
            && juce::CharacterFunctions::toLowerCase (token[0]) == letter
            && (juce::CharacterFunctions::isDigit (token[1]) || token[1] == '-');
    }

    // Maps aliases to the canonical role, so "Keys" gives "chords". An unknown word gives an empty
    // string, which readTrack takes as a reason to keep the role it already has.
    juce::String canonicalTrackRole (const juce::String& value)
    {
        auto role = value.toLowerCase();
        if (role == "drum")                         role = "drums";
        else if (role == "lead")                    role = "melody";
        else if (role == "keys" || role == "harmony") role = "chords";

        for (auto* canonical : { "melody", "drums", "bass", "chords", "pad", "other" })
            if (role == canonical)
                return role;
        return {};
    }

    // State gathered while reading. The current track and the open phrase are a cursor: TR, PH, N,
    // USE and REP lines act relative to them, so lines must be fed in reply order.
    struct CompactScore
    {
        ScoreHeader header;   // no metre unless the reply gives one
        // Stays at 480 when the reply gives no value or one below 1, since TickScale divides by
        // it.
        int declaredPpq = 480;

        int currentTrack = 1;
        bool phraseOpen = false;
        juce::String openId;
        PhraseData openPhrase;
        int storedNotes = 0;   // against kMaxNotesPerReply

        std::map<juce::String, PhraseData> phrases;
        std::map<int, TrackMeta> trackMeta;
        std::map<int, juce::StringArray> phraseIdsByTrack;   // named by PH, USE and REP, repeats kept
        std::vector<TrackCommand> commands;
        std::vector<PhraseTrackInfo> phraseDefinitions;
        std::set<int> trackNumbers;

        void closePhrase()
        {
            // A phrase without an id stays open with its notes.
            if (! phraseOpen || openId.isEmpty())
                return;

            // Defining the same id again replaces the earlier phrase as a whole; notes are not
            // merged.
            phrases[openId] = std::move (openPhrase);
            openPhrase = {};
            openId.clear();
            phraseOpen = false;
        }

        // Keeps duplicates on purpose: emit weighs a phrase by how often it is named when it has
        // to guess the track's role.
        void recordUnderCurrentTrack (const juce::String& phraseId)
        {
            phraseIdsByTrack[currentTrack].add (phraseId);
            trackNumbers.insert (currentTrack);
        }

        // Reads key=value pairs. Keys that are missing or empty leave the header as it was, so
        // META can be combined with separate BPM, TS and PPQ lines, and the later line wins.
        void readMeta (const juce::String& rest)
        {
            const auto values = parseCompactKvTokens (splitAtSpaces (rest, true), 0);

            if (const auto bpm = lookupCompactKey (values, "bpm"); bpm.isNotEmpty())
                header.tempo = readDecimal (bpm);

            auto signature = lookupCompactKey (values, "ts");
            if (signature.isEmpty())
                signature = lookupCompactKey (values, "sig");
            // "6/8" gives numerator 6 and denominator 8; a value without a slash yields fewer than
            // two parts and is ignored.
            if (const auto parts = juce::StringArray::fromTokens (signature, "/", ""); parts.size() >= 2)
            {
                header.numerator = readInt (parts[0]);
                header.denominator = readInt (parts[1]);
            }

            if (const auto ppq = lookupCompactKey (values, "ppq"); ppq.isNotEmpty())
                declaredPpq = readInt (ppq) < 1 ? 480 : readInt (ppq);
            if (const auto key = lookupCompactKey (values, "key"); key.isNotEmpty())
                header.keyText = key;
            if (const auto scale = lookupCompactKey (values, "scale"); scale.isNotEmpty())
                header.scaleText = scale.toLowerCase();
        }

        // Splits a combined instrument value by its prefix. The prefix is matched in lower case,
        // but the remainder is cut from the original text so that plugin ids keep their case. For
        // example, "gm:33" selects the built-in synth with program 33, and text that matches
        // nothing becomes a preset name.
        static void readInstrument (TrackMeta& meta, const juce::String& value)
        {
            const auto choice = stripCompactQuotes (value);
            const auto lower = choice.toLowerCase();

            if (lower.startsWith ("template:"))
            {
                meta.templateName = normalizeCompactTextValue (choice.substring (9));
            }
            else if (lower.startsWith ("gm:"))
            {
                meta.instrumentKind = "builtin_synth";
                meta.gmProgram = juce::jlimit (0, 127, readInt (choice.substring (3)));
            }
            else if (lower.startsWith ("vst3:"))
            {
                meta.instrumentKind = "vst3";
                meta.pluginId = choice.substring (5);
            }
            else if (lower.startsWith ("vst:"))
            {
                meta.instrumentKind = "vst";
                meta.pluginId = choice.substring (4);
            }
            else if (lower == "builtin" || lower == "builtin-synth" || lower == "builtin_synth" || lower == "synth")
            {
                meta.instrumentKind = "builtin_synth";
            }
            else if (lower == "vst3" || lower == "vst")
            {
                meta.instrumentKind = lower;
            }
            else
            {
                meta.instrumentPreset = normalizeCompactTextValue (choice);
            }
        }

        // Selects the track for the lines that follow and merges its details. A second TR line for
        // the same number overwrites just the keys it carries.
        void readTrack (const juce::String& rest)
        {
            // Must run before currentTrack changes, so that later N lines cannot add to a phrase
            // begun under the previous track.
            closePhrase();

            const auto tokens = splitAtSpaces (rest, true);
            // Track numbers start at 1: a missing, zero or negative number selects track 1.
            currentTrack = tokens.isEmpty() ? 1 : juce::jmax (1, readInt (tokens[0]));
            trackNumbers.insert (currentTrack);
            if (tokens.size() < 2)
                return;

            auto& meta = trackMeta[currentTrack];
            const auto values = parseCompactKvTokens (tokens, 1);
            // Returns the value of the first alias present. The optional separates an absent key,
            // which leaves the field alone, from a key with an empty value, which is still
            // applied.
            const auto first = [&values] (std::initializer_list<const char*> keys)
            {
                for (auto* key : keys)
                    if (values.count (key) != 0)
                        return std::optional<juce::String> (lookupCompactKey (values, key));
                return std::optional<juce::String>();
            };

            if (const auto role = first ({ "role" }))
                if (const auto canonical = canonicalTrackRole (*role); canonical.isNotEmpty())
                    meta.role = canonical;
            if (const auto name = first ({ "name" }))
                meta.name = normalizeCompactTextValue (*name);
            if (const auto channel = first ({ "ch", "channel", "midichannel" }))
                meta.midiChannel = juce::jlimit (1, 16, readInt (*channel));
            if (const auto program = first ({ "gm", "gmprogram" }))
                meta.gmProgram = juce::jlimit (0, 127, readInt (*program));
            if (const auto templateName = first ({ "template", "templatename" }))
                meta.templateName = normalizeCompactTextValue (*templateName);
            if (const auto kind = first ({ "kind", "instrumentkind" }))
                meta.instrumentKind = kind->toLowerCase();
            if (const auto preset = first ({ "preset", "instrumentpreset" }))
                meta.instrumentPreset = normalizeCompactTextValue (*preset);
            if (const auto plugin = first ({ "plugin", "pluginid" }))
                meta.pluginId = stripCompactQuotes (*plugin);
            if (const auto program = first ({ "program", "pluginprogramname" }))
                meta.pluginProgramName = normalizeCompactTextValue (*program);
            // Read last, so a program, template, preset, kind or plugin id given through inst
            // replaces the one from its own key on the same line.
            if (const auto instrument = first ({ "inst", "instrument" }))
                readInstrument (meta, *instrument);
        }

        // Opens a phrase under the current track. "A LEN 1920" gives id "A" and length 1920;
        // without LEN the length starts at 0 and grows with the notes.
        void readPhraseStart (const juce::String& line)
        {
            closePhrase();

            const auto rest = line.trim();
            const auto lenAt = rest.indexOfIgnoreCase ("LEN ");
            openId = (lenAt >= 0 ? rest.substring (0, lenAt) : rest).trim();
            openPhrase = {};
            openPhrase.length = lenAt >= 0 ? readInt (rest.substring (lenAt + 4).trim()) : 0;
            phraseOpen = true;

            recordUnderCurrentTrack (openId);
            phraseDefinitions.push_back ({ currentTrack, openId });
        }

        // Adds one note to the open phrase. Tokens may come in any order, and those left out keep
        // the defaults, so "p64 t480" is a note at tick 480 with length 480 and velocity 100.
        void readNote (const juce::String& rest)
        {
            std::int64_t start = 0, pitch = 60, length = 480, velocity = 100;
            for (const auto& token : splitAtSpaces (rest, false))
            {
                if (isLetterNumber (token, 't'))        start = readInt (token.substring (1));
                else if (isLetterNumber (token, 'p'))   pitch = readInt (token.substring (1));
                else if (isLetterNumber (token, 'l'))   length = readInt (token.substring (1));
                else if (isLetterNumber (token, 'v'))   velocity = readInt (token.substring (1));
            }

            // Stretches the phrase to cover the note: with LEN 1920, a note at 1800 lasting 240
            // makes it 2040. This happens before the budget check, so a dropped note still counts
            // towards the length and REP spacing stays the same.
            openPhrase.length = juce::jmax (openPhrase.length, start + length);

            if (storedNotes >= kMaxNotesPerReply)
                return;
            ++storedNotes;
            openPhrase.notes.add (makeDetails ({ { "pitch", (int) juce::jlimit<std::int64_t> (0, 127, pitch) },
                                                 { "startTick", (int) juce::jmax<std::int64_t> (0, start) },
                                                 { "durationTick", (int) juce::jmax<std::int64_t> (1, length) },
                                                 { "velocity", (int) juce::jlimit<std::int64_t> (1, 127, velocity) } }));
        }

        // Handles both placement forms: "USE A t960" puts one copy at tick 960, "REP A x4" puts
        // four in a row. It closes the open phrase first, so N lines after it are ignored until
        // the next PH.
        void readPlacement (const juce::String& rest, bool repeat)
        {
            closePhrase();

            TrackCommand command;
            command.repeat = repeat;
            command.trackNumber = currentTrack;
            // Without a number, REP means one copy and USE means tick 0.
            command.value = repeat ? 1 : 0;

            for (const auto& token : splitAtSpaces (rest, false))
            {
                if (isLetterNumber (token, repeat ? 'x' : 't'))
                    command.value = readInt (token.substring (1));
                else if (token.isNotEmpty())
                    command.phraseId = token;
            }

            // A dropped line leaves no trace. After "REP A x0", phrase A still counts as unplaced
            // and, if it is defined, gets its single copy at the start.
            if (command.phraseId.isEmpty() || (repeat && command.value <= 0))
                return;

            commands.push_back (command);
            recordUnderCurrentTrack (command.phraseId);
        }

        // Dispatches on a case-sensitive keyword and its trailing space. Lines that match nothing
        // are skipped, as are N lines while no phrase is open, so stray prose does not stop the
        // reading.
        void readLine (const juce::String& line)
        {
            if (line.startsWith ("META "))                  readMeta (line.substring (5));
            else if (line.startsWith ("BPM "))              header.tempo = readDecimal (line.substring (4));
            else if (line.startsWith ("TS "))
            {
                const auto tokens = splitAtSpaces (line.substring (3), false);
                if (tokens.size() >= 2)
                {
                    header.numerator = readInt (tokens[0]);
                    header.denominator = readInt (tokens[1]);
                }
            }
            else if (line.startsWith ("PPQ "))
            {
                const auto ppq = readInt (line.substring (4));
                declaredPpq = ppq < 1 ? 480 : ppq;
            }
            else if (line.startsWith ("TR "))               readTrack (line.substring (3));
            else if (line.startsWith ("PH "))               readPhraseStart (line.substring (3));
            else if (line.startsWith ("N ") && phraseOpen)  readNote (line.substring (2));
            else if (line == "END")                         closePhrase();
            else if (line.startsWith ("REP "))              readPlacement (line.substring (4), true);
            else if (line.startsWith ("USE "))              readPlacement (line.substring (4), false);
        }

        // Defined further down because it needs the complete PlacementEmitter type.
        std::vector<AISuggestion> emit (int projectPpq) const;
    };

    // Rescales reply ticks onto the target resolution, rounding halves away from zero. Works in
    // double so that offsets far beyond the last tick are recognised rather than wrapped.
    struct TickScale
    {
        int declared;
        int target;

        double operator() (double ticks) const
        {
            // The first test keeps the division below away from zero. As an example of the
            // rounding, going from 480 to 240 turns 5 into 3 and -5 into -3.
            if (declared <= 0 || declared == target)
                return ticks;
            return std::round (ticks * target / declared);
        }
    };

    // Turns one placement of a phrase into edit actions, within the reply's budgets.
    struct PlacementEmitter
    {
        // One emitter serves the whole reply, so both counters run across tracks. It appends to
        // the same vector that emit uses for ADD_TRACK, which keeps the actions in order.
        TickScale scale;
        std::vector<AISuggestion>& result;
        int placements = 0;
        int notes = 0;

        /** False when the placement starts beyond the last tick or the budgets are spent. */
        bool place (const PhraseData& phrase, double offset)
        {
            // Compared with the last tick while still a double; converting to int first could
            // overflow for a far-off copy.
            const auto start = scale (offset);
            // The note budget is all or nothing: a phrase that would exceed it is not placed at
            // all, rather than cut short.
            if (start > (double) TickMath::kMaxTick || placements >= kMaxPlacementsPerReply
                || notes + phrase.notes.size() > kMaxNotesPerReply)
                return false;

            // A start before the song's beginning stays as written; the applier moves it to 0.
            result.push_back ({ "ADD_CLIP",
                                makeDetails ({ { "name", "Clip" },
                                               { "startTick", (int) roundTicks (start) },
                                               { "lengthTick", TickMath::clampLength (roundTicks (scale ((double) phrase.length))) } }),
                                {}, {} });
            ++placements;

            if (phrase.notes.isEmpty())
                return true;

            // Notes keep ticks relative to the phrase; the offset goes into the clip alone.
            juce::Array<juce::var> copies;
            for (const auto& note : phrase.notes)
            {
                auto* source = note.getDynamicObject();
                if (source == nullptr)
                    continue;

                // A juce::var holding an object shares it when copied. Writing the scaled ticks
                // into the source would therefore rescale the stored phrase again at each further
                // placement.
                auto copy = source->clone();
                copy->setProperty ("startTick", TickMath::clampTick (roundTicks (scale ((int) note["startTick"]))));
                copy->setProperty ("durationTick", TickMath::clampLength (roundTicks (scale ((int) note["durationTick"]))));
                copies.add (juce::var (copy.get()));
            }
            // Neither this action nor ADD_CLIP names its target, so nothing may be inserted
            // between the two.
            result.push_back ({ "ADD_NOTES", makeDetails ({ { "notes", copies } }), {}, {} });
            notes += phrase.notes.size();
            return true;
        }
    };

    // Builds the action list from the finished score. Header actions come first; for each track it
    // settles role, name, channel and program, then adds the unplaced phrases and finally the
    // commands in reply order.
    std::vector<AISuggestion> CompactScore::emit (int projectPpq) const
    {
        std::vector<AISuggestion> result;
        // A project resolution below 1 falls back to the default for new projects; others are
        // clamped to the supported range.
        const auto targetPpq = projectPpq >= 1 ? MusicProject::kPpqRange.clamp (projectPpq) : MusicProject::kNewPpq;

        appendHeaderActions (result, header);

        // Gathered over all tracks: a phrase defined under track 1 but used on track 2 counts as
        // placed and gets no extra copy on track 1.
        std::set<juce::String> placedPhrases;
        for (const auto& command : commands)
            placedPhrases.insert (command.phraseId);

        std::set<int> allTracks = trackNumbers;
        for (const auto& command : commands)
            allTracks.insert (command.trackNumber);

        PlacementEmitter emitter { { declaredPpq, targetPpq }, result };
        int nextChannel = 2;   // shared by the chords, pad and melody rows, never 10
        int emittedTracks = 0;

        for (const auto trackNumber : allTracks)
        {
            // Tracks are visited in ascending order, so beyond the limit the highest numbers are
            // left out.
            if (emittedTracks++ >= kMaxTracksPerReply)
                break;

            const auto metaEntry = trackMeta.find (trackNumber);
            const auto* meta = metaEntry != trackMeta.end() ? &metaEntry->second : nullptr;

            // The role comes from the TR line if given, then from channel 10, the General MIDI
            // percussion channel, and otherwise from the notes.
            juce::String role = meta != nullptr ? meta->role : juce::String();
            if (role.isEmpty() && meta != nullptr && meta->midiChannel == 10)
                role = "drums";

            if (role.isEmpty())
            {
                // Each distinct phrase counts once per mention, as many times as it is named.
                std::map<juce::String, int> mentions;
                // A phrase defined once and used twice counts three times, while a REP line counts
                // once whatever its number of copies.
                if (const auto named = phraseIdsByTrack.find (trackNumber); named != phraseIdsByTrack.end())
                    for (const auto& id : named->second)
                        ++mentions[id];

                static const std::set<int> kDrumHits { 35, 36, 38, 40, 42, 44, 45, 46, 47, 48, 49, 50, 51 };
                std::int64_t total = 0, drumHits = 0;
                // Starting values outside the 0 to 127 pitch range, so the first note replaces
                // both.
                int lowest = 128, highest = -1;
                for (const auto& [id, times] : mentions)
                {
                    const auto phrase = phrases.find (id);
                    if (phrase == phrases.end())
                        continue;
                    for (const auto& note : phrase->second.notes)
                    {
                        const int pitch = note["pitch"];
                        total += times;
                        drumHits += kDrumHits.count (pitch) != 0 ? times : 0;
                        lowest = juce::jmin (lowest, pitch);
                        highest = juce::jmax (highest, pitch);
                    }
                }

                // The order of the tests matters. Without notes, highest is still -1 and would
                // pass for bass. The listed drum pitches all lie below 60, so they too would end
                // up as bass if drums were not tested first. With 10 weighted notes, 6 hits make
                // drums and 5 do not. A range from 48 to 73 spans 25 and gives chords.
                if (total == 0)                   role = "melody";
                else if (drumHits > total / 2)    role = "drums";
                else if (highest < 60)            role = "bass";
                else if (highest - lowest >= 25)  role = "chords";
                else                              role = "melody";
            }

            role = normalizeMusicRole (role);

            juce::String name;
            int channel = 1;
            int program = -1;
            // Hands out 2 to 9, then 11 to 16, and repeats 16 once these are used up.
            const auto takeChannel = [&nextChannel]
            {
                if (nextChannel == 10)
                {
                    nextChannel = 12;
                    return 11;
                }
                const auto given = nextChannel;
                nextChannel = juce::jmin (16, nextChannel + 1);
                return given;
            };

            // Defaults by role. A channel is taken here even if the TR line names its own, so
            // three melody tracks of which the second asks for channel 5 get 2, 5 and 4.
            if (role == "drums")        { name = "GM Drums"; channel = 10; }
            else if (role == "bass")    { name = "Bass"; channel = 1; program = 33; }
            else if (role == "chords")  { name = "Electric Piano"; channel = takeChannel(); program = 4; }
            else if (role == "pad")     { name = "Synth Pad"; channel = takeChannel(); program = 89; }
            else                        { name = "Lead Synth"; channel = takeChannel(); program = 80; }

            // Values from the TR line replace the defaults, except where the drum rules below
            // overrule them.
            if (meta != nullptr)
            {
                if (meta->name.isNotEmpty())
                    name = meta->name;
                if (meta->midiChannel >= 1 && meta->midiChannel <= 16)
                    channel = meta->midiChannel;
                if (meta->gmProgram >= 0 && meta->gmProgram <= 127)
                    program = meta->gmProgram;
            }

            // Drums are forced onto channel 10 without a program, whatever the TR line asked for.
            // Other roles are kept off channel 10 and fall back to channel 1.
            if (role == "drums")
            {
                if (name.equalsIgnoreCase ("Drums") || name.equalsIgnoreCase ("Track " + juce::String (trackNumber)))
                    name = "GM Drums";
                channel = 10;
                program = -1;
            }
            else
            {
                channel = juce::jlimit (1, 16, channel);
                if (channel == 10)
                    channel = 1;
            }

            auto details = makeDetails ({ { "name", name }, { "role", role }, { "midiChannel", channel } });
            auto* object = details.getDynamicObject();
            // Program 0 is valid, so only the negative marker leaves the property out.
            if (program >= 0)
                object->setProperty ("gmProgram", program);
            if (meta != nullptr)
            {
                if (meta->instrumentKind.isNotEmpty())     object->setProperty ("instrumentKind", meta->instrumentKind);
                if (meta->instrumentPreset.isNotEmpty())   object->setProperty ("instrumentPreset", meta->instrumentPreset);
                if (meta->templateName.isNotEmpty())       object->setProperty ("templateName", meta->templateName);
                if (meta->pluginId.isNotEmpty())           object->setProperty ("pluginId", meta->pluginId);
                if (meta->pluginProgramName.isNotEmpty())  object->setProperty ("pluginProgramName", meta->pluginProgramName);
            }
            result.push_back ({ "ADD_TRACK", details, {}, {} });

            // Phrases defined under this track that nothing places are placed once at the start.
            std::set<juce::String> placedAtStart;
            for (const auto& definition : phraseDefinitions)
            {
                // The insert into placedAtStart both tests and marks the id, so a phrase defined
                // twice under this track is placed once.
                if (definition.trackNumber != trackNumber || placedPhrases.count (definition.phraseId) != 0
                    || ! placedAtStart.insert (definition.phraseId).second)
                    continue;
                if (const auto phrase = phrases.find (definition.phraseId); phrase != phrases.end())
                    emitter.place (phrase->second, 0);
            }

            for (const auto& command : commands)
            {
                if (command.trackNumber != trackNumber)
                    continue;
                // Commands naming a phrase that was never stored are skipped without an error.
                const auto phrase = phrases.find (command.phraseId);
                if (phrase == phrases.end())
                    continue;

                if (! command.repeat)
                {
                    // A refusal is not final here: a later phrase with fewer notes may still fit
                    // the budget.
                    emitter.place (phrase->second, command.value);
                    continue;
                }

                // Each start is scaled from the full product, so rounding does not add up: length
                // 5 going from 480 to 240 starts copies at 0, 3 and 5, not 0, 3 and 6. Stopping at
                // the first refusal also keeps a huge repeat count from looping on for nothing.
                for (int copy = 0; copy < command.value; ++copy)
                    if (! emitter.place (phrase->second, (double) copy * (double) phrase->second.length))
                        break;
            }
        }

        return result;
    }
}

// Entry point. The score lives for one call, so nothing carries over between replies.
std::vector<AISuggestion> ReplyParsers::parseCompactPitchFormat (const juce::String& text, int projectPpq)
{
    CompactScore score;

    for (const auto& line : scoreLines (text))
        score.readLine (line);
    // Stores a last phrase that the reply did not finish with END; otherwise emit would not find
    // it.
    score.closePhrase();

    return score.emit (projectPpq);
}
