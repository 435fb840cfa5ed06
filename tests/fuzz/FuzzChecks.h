// Checks the fuzz targets share: bytes become text as replies and files do, any value outside the
// song's ranges or beyond a reply cap aborts, and the log stays quiet.
#pragma once

#include "ai/parsing/ReplyParsers.h"
#include "model/MusicProject.h"
#include "ai/parsing/ReplyParsing.h"
#include "app/foundation/SafeJson.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry points libFuzzer calls; each target defines both.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace FuzzChecks
{
    using Format = SuggestionFormat;

    struct SilentLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    inline void silenceLog()
    {
        static SilentLogger logger;
        juce::Logger::setCurrentLogger (&logger);
    }

    /** Network bytes become text exactly like this. */
    inline juce::String textOf (const std::uint8_t* data, std::size_t size)
    {
        return juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    }

    [[noreturn]] inline void fail (const char* what)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }

    inline void expectInRange (const juce::var& value, std::int64_t low, std::int64_t high, const char* what)
    {
        const auto number = static_cast<juce::int64> (value);
        if (! value.isInt() || number < low || number > high)
            fail (what);
    }

    // The score formats build every action themselves: counts stay under the caps and every
    // value lies in the song's ranges.
    inline void checkScoreActions (const std::vector<AISuggestion>& suggestions)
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

    inline void checkActionCount (const std::vector<AISuggestion>& suggestions)
    {
        if ((int) suggestions.size() > ReplyParsing::kMaxActionsPerReply)
            fail ("more actions than the reply cap");
    }

    /** A song must save to text that its own records agree with, and load back from it. */
    inline void expectSavesAndLoads (const MusicProject& song)
    {
        const auto saved = song.toJson();
        if (SafeJson::toString (song.toVar()) != saved)
            fail ("the song holds values its file cannot");
        MusicProject loaded;
        if (! loaded.fromJson (saved))
            fail ("the saved song does not load");
        if (loaded.toJson() != saved)
            fail ("the song changed on its way through its file");
    }
}
