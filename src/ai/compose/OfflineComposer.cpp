#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptWords.h"
#include "ai/prompts/RequestedKeyAndTempo.h"
#include "app/foundation/L10n.h"
#include "ai/parsing/ReplyParsing.h"
#include "model/TickMath.h"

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

    /** One bar after another of a fixed pattern per role; starts are relative to the clip. */
    class FallbackNotes
    {
    public:
        FallbackNotes (int ppqToUse, int rootNote, bool minorScale, std::int64_t seedValue)
            : ppq (ppqToUse), root (rootNote), minor (minorScale), seed (seedValue) {}

        juce::var make (const juce::String& role, int bars)
        {
            for (int i = 0; i < bars; ++i)
            {
                const std::int64_t barStart = (std::int64_t) i * 4 * ppq;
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
        int e() const { return ppq / 2; }

        void addDrumBar (std::int64_t b, std::int64_t m)
        {
            add (36, b, q(), 104);
            add (36, b + 2 * ppq, q(), 98);
            add (38, b + ppq, q(), 106);
            add (38, b + 3 * ppq, q(), 108);
            for (int k = 0; k <= 6; ++k)
                add (42, b + (std::int64_t) k * e(), q(), 68 + 5 * wrap (seed + k, 4));
            add (46, b + 7 * e(), q(), 68 + 5 * wrap (seed + 7, 4));
            if (wrap (m, 2) == 1)
                add (36, b + 3 * ppq + e(), q(), 86);
        }

        void addBassBar (std::int64_t b, int base)
        {
            add (base, b, ppq, 94);
            add (base + 7, b + ppq, e(), 82);
            add (base + 10, b + ppq + e(), e(), 78);
            add (base, b + 2 * ppq, ppq, 90);
            add (base + third(), b + 3 * ppq, ppq, 84);
        }

        void addChordBar (std::int64_t b, int v)
        {
            add (v, b, 2 * ppq, 76);
            add (v + third(), b, 2 * ppq, 72);
            add (v + 7, b, 2 * ppq, 74);
            add (v, b + 2 * ppq, 2 * ppq, 70);
            add (v + third(), b + 2 * ppq, 2 * ppq, 68);
            add (v + 7, b + 2 * ppq, 2 * ppq, 69);
        }

        void addPadBar (std::int64_t b, int v)
        {
            add (v, b, 4 * ppq, 58);
            add (v + third(), b, 4 * ppq, 54);
            add (v + 7, b, 4 * ppq, 56);
        }

        // Eight notes on the eighths; the melody moves up one scale step per bar through m.
        void addMelodyBar (std::int64_t b, std::int64_t m)
        {
            const auto& steps = minor ? kMinorSteps : kMajorSteps;
            for (int k = 0; k < 8; ++k)
            {
                const int pitch = k == 6 ? root + 84 + steps[wrap (m + 12, 7)] : root + 72 + steps[wrap (m + 2 * k, 7)];
                const int duration = (k == 3 || k == 7) ? e() : 3 * q();
                add (pitch, b + (std::int64_t) k * e(), duration, 76 + 6 * wrap (m + k, 5));
            }
        }

        const int ppq;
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
    // At least 120 ticks per quarter, so that the shortest fallback note lasts several ticks.
    const std::int64_t ppq = juce::jlimit (120, MusicProject::kPpqRange.max, project.ppq);
    const std::int64_t bar = 4 * ppq;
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
            suggestions.push_back (makeSuggestion ("ADD_NOTES", makeDetails ({ { "notes", FallbackNotes ((int) ppq, root, minor, seed + k)
                                                                                              .make (role, bars) } }),
                                                   trackId));
        }
    }
    else
    {
        // Continue every track from the first whole bar after the song's end.
        const std::int64_t songEnd = project.getSongEndTick();
        const auto start = TickMath::clampTick ((songEnd + bar - 1) / bar * bar);
        for (size_t k = 0; k < project.tracks.size(); ++k)
        {
            const auto& track = project.tracks[k];
            suggestions.push_back (makeSuggestion ("ADD_CLIP", makeDetails ({ { "name", "Offline continuation" },
                                                                              { "startTick", start },
                                                                              { "lengthTick", clipLength } }),
                                                   track.id));
            suggestions.push_back (makeSuggestion ("ADD_NOTES", makeDetails ({ { "notes", FallbackNotes ((int) ppq, root, minor, seed + (std::int64_t) k)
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
    const auto words = request.trim();
    if (containsAny (words.toLowerCase(), { "compose", "generate", "arrange", "continue", "extend", "add ", "rewrite",
                                            "drum", "bass", "melody", "chord", "track" })
        || containsAny (words, { "作曲", "作って", "生成", "編曲", "アレンジ", "続き", "伸ば", "追加", "足し",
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
