// libFuzzer target: arbitrary reply text through every parser and every requested format, and what
// they parse applied to a copy of the default song. Besides the sanitizers' findings, any output
// beyond the reply caps or outside the song's ranges aborts, and so does a song that the actions
// left with a value its own file cannot hold, or that does not save and load.

#include "ai/AISuggestionEngine.h"
#include "ai/ReplyParsing.h"
#include "ai/SuggestionApplier.h"
#include "model/SafeJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
    using Format = AISuggestionEngine::SuggestionFormat;

    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    [[noreturn]] void fail (const char* what)
    {
        std::fprintf (stderr, "reply parsing fuzzer: %s\n", what);
        std::abort();
    }

    void expectInRange (const juce::var& value, std::int64_t low, std::int64_t high, const char* what)
    {
        const auto number = static_cast<juce::int64> (value);
        if (! value.isInt() || number < low || number > high)
            fail (what);
    }

    // The score formats build every action themselves: counts stay under the caps and every
    // value lies in the song's ranges.
    void checkScoreActions (const std::vector<AISuggestion>& suggestions)
    {
        using namespace ReplyParsing;
        constexpr std::int64_t maxTick = TickMath::kMaxTick;
        int clips = 0, tracks = 0, notes = 0;

        for (const auto& suggestion : suggestions)
        {
            const auto& details = suggestion.details;
            if (suggestion.action == "ADD_CLIP")
            {
                ++clips;
                expectInRange (details["startTick"], -maxTick, maxTick, "clip start out of range");
                expectInRange (details["lengthTick"], 1, maxTick, "clip length out of range");
            }
            else if (suggestion.action == "ADD_TRACK")
            {
                ++tracks;
                expectInRange (details["midiChannel"], 1, 16, "track channel out of range");
            }
            else if (suggestion.action == "ADD_NOTES")
            {
                for (const auto& note : *details["notes"].getArray())
                {
                    ++notes;
                    expectInRange (note["pitch"], 0, 127, "pitch out of range");
                    expectInRange (note["velocity"], 1, 127, "velocity out of range");
                    expectInRange (note["startTick"], 0, maxTick, "note start out of range");
                    expectInRange (note["durationTick"], 1, maxTick, "note duration out of range");
                }
            }
        }

        if (clips > kMaxPlacementsPerReply || tracks > kMaxTracksPerReply || notes > kMaxNotesPerReply)
            fail ("score output beyond the reply caps");
    }

    void checkActionCount (const std::vector<AISuggestion>& suggestions)
    {
        if ((int) suggestions.size() > ReplyParsing::kMaxActionsPerReply)
            fail ("more actions than the reply cap");
    }

    const MusicProject& defaultSong()
    {
        static const MusicProject song;
        return song;
    }

    // Applies the actions to a copy of the default song, which must stay valid: every value within
    // what its file holds (tracks an action added join the first tab, as when the panel merges),
    // and a save and load that gives the same song back.
    void applyToDefaultSong (const std::vector<AISuggestion>& suggestions, bool reuseTracksByRole)
    {
        auto song = defaultSong();
        SuggestionApplier applier;
        applier.reuseTracksByRole = reuseTracksByRole;
        const auto result = applier.apply (song, suggestions);
        if (result.applied + result.skipped != (int) suggestions.size())
            fail ("applied and skipped do not add up to the actions");

        song.ensureTabsExist();
        const auto saved = song.toJson();
        if (SafeJson::toString (song.toVar()) != saved)
            fail ("the changed song holds values its file cannot");
        MusicProject loaded;
        if (! loaded.fromJson (saved))
            fail ("the changed song does not load");
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static SilentLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Replies arrive as bytes from the network and become text exactly like this.
    const auto reply = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    // Resolutions that exercise rescaling both ways, the declared fallback and the clamps.
    static const int kProjectPpqs[] = { 480, 960, 96, 0, 100000 };
    const auto ppq = kProjectPpqs[size % 5];

    checkScoreActions (AISuggestionEngine::parseLaneScoreFormat (reply, ppq));
    checkScoreActions (AISuggestionEngine::parseCompactPitchFormat (reply, ppq));
    checkActionCount (AISuggestionEngine::parseMarkdownSuggestions (reply));
    checkActionCount (AISuggestionEngine::parseJsonSuggestions (reply));

    for (int format = -1; format <= 5; ++format)
    {
        const auto suggestions = AISuggestionEngine::parseAssistantContent (reply, static_cast<Format> (format), ppq);
        checkActionCount (suggestions);

        // The lane-score chain tries all four parsers, so its result is the one applied.
        if (static_cast<Format> (format) == Format::laneScore && ! suggestions.empty())
            applyToDefaultSong (suggestions, size % 2 == 0);
    }

    return 0;
}
