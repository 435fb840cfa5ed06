#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptWords.h"
#include "ai/prompts/RequestedKeyAndTempo.h"
#include "app/foundation/L10n.h"
#include "ai/parsing/ReplyParsing.h"
#include "model/TickMath.h"
#include "model/TrackKind.h"

#include <cmath>

using PromptWords::containsAny;
using ReplyParsing::makeDetails;

namespace
{
    struct RoleSpec
    {
        const char* role;
        double volume;
        double pan;
    };

    constexpr RoleSpec kDrums { "drums", 0.78, 0.0 };
    constexpr RoleSpec kBass { "bass", 0.72, 0.0 };
    constexpr RoleSpec kChords { "chords", 0.68, -0.12 };
    constexpr RoleSpec kPad { "pad", 0.55, 0.18 };
    constexpr RoleSpec kMelody { "melody", 0.74, 0.1 };

    constexpr int kMajorSteps[] = { 0, 2, 4, 5, 7, 9, 11 };
    constexpr int kMinorSteps[] = { 0, 2, 3, 5, 7, 8, 10 };
    constexpr int kChordOffsets[] = { 0, 5, 7, 2 };   // I, IV, V, II by bar, in semitones

    /** A remainder in 0..divisor-1 whatever the sign of the value. */
    int wrap (std::int64_t value, int divisor)
    {
        const auto remainder = value % divisor;
        return (int) (remainder < 0 ? remainder + divisor : remainder);
    }

    bool wantsMinorFallback (const juce::String& lowerText)
    {
        return containsAny (lowerText, { "minor", "dark", "sad", "cinematic", "synthwave", "trap" });
    }

    juce::String fallbackScale (const juce::String& lowerText)
    {
        if (lowerText.contains ("dorian"))
            return "dorian";
        if (lowerText.contains ("blues"))
            return "blues";
        const bool pentatonic = lowerText.contains ("pentatonic");
        if (wantsMinorFallback (lowerText))
            return pentatonic ? "pentatonic_minor" : "minor";
        return pentatonic ? "pentatonic_major" : "major";
    }

    /** A scale named with a mode, made pentatonic when the request asks for that. */
    juce::String namedScale (const juce::String& mode, const juce::String& lowerText)
    {
        if (lowerText.contains ("pentatonic") && (mode == "major" || mode == "minor"))
            return "pentatonic_" + mode;
        return mode;
    }

    /** Whether the patterns of a scale take the minor third. */
    bool isMinorScale (const juce::String& scale)
    {
        return scale.contains ("minor") || scale == "aeolian" || scale == "dorian" || scale == "phrygian" || scale == "locrian"
            || scale == "blues";
    }

    /** The song's own tempo when it lies in range, else a new song's. */
    int songTempo (const MusicProject& project)
    {
        const auto tempo = project.tempoBpm;
        return MusicProject::kTempoBpmRange.contains (tempo) ? (int) std::round (tempo) : (int) MusicProject::kNewTempoBpm;
    }

    /** A new song's tempo when the request names none: the mood's, else the song's. */
    int moodTempo (const juce::String& lowerText, const MusicProject& project)
    {
        if (containsAny (lowerText, { "lo-fi", "lofi", "chill" }))          return 82;
        if (containsAny (lowerText, { "synthwave", "retro" }))             return 108;
        if (containsAny (lowerText, { "jazz", "funk" }))                   return 104;
        if (containsAny (lowerText, { "trap", "hip hop", "hip-hop" }))     return 140;
        if (containsAny (lowerText, { "orchestra", "cinematic" }))         return 92;
        if (containsAny (lowerText, { "ballad", "sad" }))                  return 76;
        return songTempo (project);
    }

    /** Whether the number is written in the text as a whole number (not inside "140"). */
    bool namesNumber (const juce::String& text, const juce::String& number)
    {
        for (auto at = text.indexOf (number); at >= 0; at = text.indexOf (at + 1, number))
        {
            const auto after = at + number.length();
            if ((at == 0 || ! juce::CharacterFunctions::isDigit (text[at - 1]))
                && (after >= text.length() || ! juce::CharacterFunctions::isDigit (text[after])))
                return true;
        }
        return false;
    }

    int fallbackBars (const juce::String& lowerText)
    {
        if (namesNumber (lowerText, "16"))
            return 16;
        return namesNumber (lowerText, "4") ? 4 : 8;
    }

    juce::String formatSettingsName (AISuggestionEngine::SuggestionFormat format)
    {
        switch (format)
        {
            case AISuggestionEngine::SuggestionFormat::markdownKv:        return "markdown_kv";
            case AISuggestionEngine::SuggestionFormat::markdownBlueprint: return "markdown_blueprint";
            case AISuggestionEngine::SuggestionFormat::laneScore:         return "lane_score";
            case AISuggestionEngine::SuggestionFormat::compactPitch:      return "compact_pitch";
            case AISuggestionEngine::SuggestionFormat::json:
            default:                                                      return "json";
        }
    }

    AISuggestion makeSuggestion (const juce::String& action, const juce::var& details, const juce::String& trackId)
    {
        return { action, details.isVoid() ? makeDetails ({}) : details, trackId, {} };
    }

    /** The instrument of a new song's role: name, preset and General MIDI program. */
    struct FallbackInstrument
    {
        juce::String name;
        juce::String preset;
        int gmProgram;
    };

    FallbackInstrument instrumentFor (const juce::String& role, const juce::String& lowerText)
    {
        if (role == "drums")
            return { lowerText.contains ("lo-fi") ? "Dusty Drum Kit" : "Studio Drums", "GM Drums", -1 };
        if (role == "bass")
        {
            const bool synth = lowerText.contains ("synth");   // also "synthwave"
            return { lowerText.contains ("synthwave") ? "Analog Bass" : "Electric Bass",
                     synth ? "Synth Bass" : "Bass", synth ? 38 : 33 };
        }
        if (role == "chords")
        {
            const bool orchestra = lowerText.contains ("orchestra");
            return { orchestra ? "String Ensemble" : "Warm Piano", orchestra ? "Strings" : "Electric Piano", orchestra ? 48 : 0 };
        }
        if (role == "pad")
            return { "Wide Pad", "Synth Pad", 89 };

        const bool jazz = lowerText.contains ("jazz");
        return { jazz ? "Lead Keys" : "Lead Melody", jazz ? "Electric Piano" : "Lead Synth", jazz ? 4 : 80 };
    }

    /** One bar after another of a fixed pattern per role, in the song's metre: `beats` beats of
        `beatTicks` each to the bar. Starts are relative to the clip. */
    class FallbackNotes
    {
    public:
        FallbackNotes (int ppqToUse, int beatsPerBar, int beatLength, int rootNote, bool minorScale, std::int64_t seedValue)
            : ppq (ppqToUse), beats (beatsPerBar), beatTicks (beatLength), root (rootNote), minor (minorScale), seed (seedValue) {}

        juce::var make (const juce::String& role, int bars)
        {
            for (int i = 0; i < bars; ++i)
            {
                const std::int64_t barStart = (std::int64_t) i * beats * beatTicks;
                const int offset = kChordOffsets[i % 4];
                const std::int64_t m = seed + i;

                if (role == "drums")       addDrumBar (barStart, m);
                else if (role == "bass")   addBassBar (barStart, root + offset + 36);
                else if (role == "chords") addChordBar (barStart, root + offset + 48);
                else if (role == "pad")    addPadBar (barStart, root + offset + 48);
                else                       addMelodyBar (barStart, m);
            }
            return notes;
        }

    private:
        void add (int pitch, std::int64_t start, std::int64_t duration, int velocity)
        {
            notes.add (makeDetails ({ { "pitch", MusicNote::kPitchRange.clamp (pitch) },
                                      { "startTick", TickMath::clampTick (start) },
                                      { "durationTick", TickMath::clampLength (duration) },
                                      { "velocity", velocity } }));
        }

        int third() const { return minor ? 3 : 4; }
        int q() const { return ppq / 4; }
        std::int64_t beat (int index) const { return (std::int64_t) index * beatTicks; }
        std::int64_t halfBeat() const { return beatTicks / 2; }

        // Kicks on the even beats, snares on the odd ones and on the last beat of an odd metre;
        // closed hats on the half beats, the last one open.
        void addDrumBar (std::int64_t b, std::int64_t m)
        {
            const auto kickOn = [this] (int j) { return j % 2 == 0 && (j == 0 || j < beats - 1 || beats % 2 == 0); };
            for (int j = 0; j < beats; ++j)
                if (kickOn (j))
                    add (36, b + beat (j), q(), j == 0 ? 104 : 98);
            for (int j = 0; j < beats; ++j)
                if (! kickOn (j))
                    add (38, b + beat (j), q(), j == 1 ? 106 : 108);
            const int halves = 2 * beats;
            for (int k = 0; k < halves - 1; ++k)
                add (42, b + (std::int64_t) k * halfBeat(), q(), 68 + 5 * wrap (seed + k, 4));
            add (46, b + (std::int64_t) (halves - 1) * halfBeat(), q(), 68 + 5 * wrap (seed + halves - 1, 4));
            if (wrap (m, 2) == 1)
                add (36, b + beat (beats - 1) + halfBeat(), q(), 86);
        }

        // The root on the first beat, the fifth and seventh on the second, the root again until the
        // last beat, which takes the third.
        void addBassBar (std::int64_t b, int base)
        {
            for (int j = 0; j < beats; ++j)
            {
                if (j == beats - 1 && j > 0)
                {
                    add (base + third(), b + beat (j), beatTicks, 84);
                }
                else if (j == 1)
                {
                    add (base + 7, b + beat (j), halfBeat(), 82);
                    add (base + 10, b + beat (j) + halfBeat(), halfBeat(), 78);
                }
                else
                {
                    add (base, b + beat (j), beatTicks, j == 0 ? 94 : 90);
                }
            }
        }

        // A triad every two beats, held until the next one or the bar's end.
        void addChordBar (std::int64_t b, int v)
        {
            for (int j = 0; j < beats; j += 2)
            {
                const auto length = beat (std::min (2, beats - j));
                const bool first = j == 0;
                add (v, b + beat (j), length, first ? 76 : 70);
                add (v + third(), b + beat (j), length, first ? 72 : 68);
                add (v + 7, b + beat (j), length, first ? 74 : 69);
            }
        }

        void addPadBar (std::int64_t b, int v)
        {
            add (v, b, beat (beats), 58);
            add (v + third(), b, beat (beats), 54);
            add (v + 7, b, beat (beats), 56);
        }

        // A note on every half beat; the melody moves up one scale step per bar through m, leaps up
        // an octave on the bar's second-to-last half beat and breathes on every fourth.
        void addMelodyBar (std::int64_t b, std::int64_t m)
        {
            const auto& steps = minor ? kMinorSteps : kMajorSteps;
            const int halves = 2 * beats;
            for (int k = 0; k < halves; ++k)
            {
                const int pitch = k == halves - 2 ? root + 84 + steps[wrap (m + 12, 7)] : root + 72 + steps[wrap (m + 2 * k, 7)];
                const auto duration = k % 4 == 3 || k == halves - 1 ? halfBeat() : 3 * (beatTicks / 4);
                add (pitch, b + (std::int64_t) k * halfBeat(), duration, 76 + 6 * wrap (m + k, 5));
            }
        }

        const int ppq;
        const int beats;
        const int beatTicks;
        const int root;
        const bool minor;
        const std::int64_t seed;
        juce::Array<juce::var> notes;
    };

    // The role an existing track plays, from its role or else its name.
    juce::String continuationRole (const MusicTrack& track)
    {
        const auto role = track.role.trim().toLowerCase();
        if (role.isNotEmpty() && role != "other")
            return role;

        const auto name = track.name.toLowerCase();
        if (name.contains ("drum"))
            return "drums";
        if (name.contains ("bass"))
            return "bass";
        if (containsAny (name, { "chord", "piano", "keys" }))
            return "chords";
        return "melody";
    }
}

AISuggestionResult AISuggestionEngine::buildOfflineFallbackSuggestionResult (const juce::String& request, const MusicProject& project,
                                                                              SuggestionFormat format, const juce::String& reason) const
{
    const auto lower = request.toLowerCase();
    // Everything is measured in the song's own ticks: the notes land on its grid as they are.
    const std::int64_t ppq = MusicProject::kPpqRange.clamp (project.ppq);
    // Bars and beats of the song's metre: a 3/4 song goes on in bars of three quarters.
    const int beats = juce::jlimit (1, 32, project.timeSigNumerator);
    const auto beatTicks = (int) (4 * ppq / juce::jlimit (1, 64, project.timeSigDenominator));
    const std::int64_t bar = (std::int64_t) beats * beatTicks;
    const bool newSong = project.tracks.empty();

    // A new song takes the key and tempo the request names, else its mood's and the song's key
    // root. A continuation keeps the song's tempo and key unless the request names them: a genre
    // or a mood word is no reason to retime or relabel the music it continues.
    const auto namedKey = RequestedKeyAndTempo::key (request);
    const auto namedTempo = RequestedKeyAndTempo::tempo (request);
    const int root = namedKey ? namedKey->root : juce::jlimit (0, 11, project.keyRootNote);
    juce::String scale;
    bool minor = false;
    if (namedKey && namedKey->scale.isNotEmpty())
    {
        scale = namedScale (namedKey->scale, lower);
        minor = isMinorScale (scale);
    }
    else if (newSong)
    {
        scale = fallbackScale (lower);
        minor = wantsMinorFallback (lower) || scale.contains ("minor");
    }
    else
    {
        scale = project.scale.isNotEmpty() ? project.scale : juce::String ("major");
        minor = isMinorScale (scale);
    }
    const int bars = fallbackBars (lower);
    // The same request always gives the same notes. In 64 bits no hash (not even the most negative)
    // and no offset added to it can overflow or turn negative.
    const std::int64_t seed = std::abs ((std::int64_t) request.hashCode());
    const auto clipLength = (int) (bars * bar);

    std::vector<AISuggestion> suggestions;
    if (newSong || namedTempo)
    {
        // A whole tempo is written as an integer, as the mood's are.
        const auto bpm = ! namedTempo ? juce::var (moodTempo (lower, project))
                       : *namedTempo == std::round (*namedTempo) ? juce::var ((int) *namedTempo) : juce::var (*namedTempo);
        suggestions.push_back (makeSuggestion ("SET_TEMPO", makeDetails ({ { "bpm", bpm } }), {}));
    }
    if (newSong || namedKey)
        suggestions.push_back (makeSuggestion ("SET_KEY_SCALE", makeDetails ({ { "keyRootNote", root }, { "scale", scale } }), {}));

    if (newSong)
    {
        std::vector<RoleSpec> roles { kDrums, kBass, kChords };
        if (containsAny (lower, { "pad", "ambient", "cinematic" }))
            roles.push_back (kPad);
        roles.push_back (kMelody);

        for (int k = 1; k <= (int) roles.size(); ++k)
        {
            const auto& spec = roles[(size_t) k - 1];
            const juce::String role (spec.role);
            const auto instrument = instrumentFor (role, lower);
            const auto trackId = "offline_track_" + juce::String (k);

            suggestions.push_back (makeSuggestion ("ADD_TRACK", makeDetails ({ { "name", instrument.name },
                                                                               { "role", role },
                                                                               { "instrumentKind", "builtin_synth" },
                                                                               { "instrumentPreset", instrument.preset },
                                                                               { "volume", spec.volume },
                                                                               { "pan", spec.pan },
                                                                               { "midiChannel", role == "drums" ? 10 : std::min (k, 16) },
                                                                               { "gmProgram", instrument.gmProgram } }),
                                                   trackId));
            suggestions.push_back (makeSuggestion ("ADD_CLIP", makeDetails ({ { "name", "Offline " + role + " pattern" },
                                                                              { "startTick", 0 },
                                                                              { "lengthTick", clipLength } }),
                                                   trackId));
            suggestions.push_back (makeSuggestion ("ADD_NOTES", makeDetails ({ { "notes", FallbackNotes ((int) ppq, beats, beatTicks, root, minor, seed + k)
                                                                                              .make (role, bars) } }),
                                                   trackId));
        }
    }
    else
    {
        // Continue every track of notes from the first whole bar after the song's end; a track of
        // recorded sound has no instrument to play notes.
        const std::int64_t songEnd = project.getSongEndTick();
        const auto start = TickMath::clampTick ((songEnd + bar - 1) / bar * bar);
        for (size_t k = 0; k < project.tracks.size(); ++k)
        {
            const auto& track = project.tracks[k];
            if (TrackKind::isAudio (track))
                continue;
            suggestions.push_back (makeSuggestion ("ADD_CLIP", makeDetails ({ { "name", "Offline continuation" },
                                                                              { "startTick", start },
                                                                              { "lengthTick", clipLength } }),
                                                   track.id));
            suggestions.push_back (makeSuggestion ("ADD_NOTES", makeDetails ({ { "notes", FallbackNotes ((int) ppq, beats, beatTicks, root, minor, seed + (std::int64_t) k)
                                                                                              .make (continuationRole (track), bars) } }),
                                                   track.id));
        }
    }

    AISuggestionResult result;
    result.suggestions = std::move (suggestions);
    result.rawResponse = "offline_fallback";
    result.content = "Created a fixed arrangement with offline generation.";
    if (reason.isNotEmpty())
        result.content << "\nReason: " << reason;
    result.content << "\nFormat: " << formatSettingsName (format);
    result.error = L10n::text ("Offline pattern generation was used because the AI service was unavailable.",
                               "AIサービスが利用できないため、オフラインパターン生成を使用しました。");
    result.usedOfflineFallback = true;
    result.fallbackReason = reason;
    return result;
}

ChatToolResult AISuggestionEngine::buildOfflineFallbackToolResult (const juce::String& request, const juce::String& reason) const
{
    ChatToolResult result;
    result.rawResponse = "offline_fallback";
    result.content = L10n::text ("Offline generation is enabled.", "オフライン生成が有効です。");
    if (reason.isNotEmpty())
        result.content << " " << reason;

    // The user's words decide, in either language: English ones in lower case, Japanese as written.
    // Every way of asking to go on ("続けて", "keep going", ...) or for a new song is composing.
    const auto words = request.trim();
    if (promptLooksLikeAppendRequest (request) || promptLooksLikeNewSongRequest (request)
        || containsAny (words.toLowerCase(), { "compose", "generate", "arrange", "add ", "rewrite", "write ",
                                               "drum", "bass", "melody", "chord", "track" })
        || containsAny (words, { "作曲", "作って", "生成", "編曲", "アレンジ", "伸ば", "追加", "足し",
                                 "ドラム", "ベース", "メロディ", "コード", "伴奏", "トラック" }))
    {
        result.toolCalls.push_back ({ "compose", makeDetails ({ { "prompt", request } }) });
        result.content << "\n" << L10n::text ("I will stage a deterministic local arrangement candidate from this prompt.",
                                              "このリクエストから、オフライン生成で候補を用意します。");
    }
    else
    {
        result.content << "\n" << L10n::text ("Ask for a composition, continuation, new track, drum part, bass line, chord progression, "
                                              "melody, or arrangement edit to create local MIDI content.",
                                              "オフライン生成で作れるのは、作曲・続き・新しいトラック・ドラム・ベース・コード進行・"
                                              "メロディ・アレンジの編集です。そのいずれかを頼んでください。");
    }
    return result;
}

juce::String AISuggestionEngine::offlineRequest (const juce::String& request) const
{
    return settings.userWords.trim().isNotEmpty() ? settings.userWords : request;
}
