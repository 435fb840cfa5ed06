// The frame walk over the assistant's offline continuation applied to a song in 3/4 with a plug-in
// that is not installed here, a built-in lead and recorded vocals: each apply may add one clip to
// every track of notes and nothing else, and takes back and comes again exactly.
#include "ai/AISuggestionEngine.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/AIPanelTestAccess.h"
#include "assistant/ActiveTabScope.h"
#include "main/EditFrameWalk.h"
#include "model/TrackKind.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    MusicProject bandInThreeFour()
    {
        auto song = SongBuilders::emptySong();
        song.timeSigNumerator = 3;
        song.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 2 * 1440, 4));
        auto horn = SongBuilders::trackWithClip ("Horn", "pad", 0, 2 * 1440, 3);
        horn.instrument.kind = "vst3";
        horn.instrument.pluginId = "Nonexistent Horn";
        horn.instrument.preset = "Warm Horn";
        song.tracks.push_back (horn);
        auto vocals = SongBuilders::trackWithClip ("Vocals", TrackKind::kAudio, 0, 2 * 1440, 0);
        vocals.instrument.kind = TrackKind::kAudio;
        vocals.clips.clear();
        AudioClip take;
        take.id = "take";
        take.filePath = "/nowhere/take.wav";
        take.lengthTick = 2 * 1440;
        vocals.audioClips.push_back (take);
        song.tracks.push_back (vocals);
        return song;
    }

    /** The offline composer's continuation of the active tab, applied through the panel. */
    Walk::Kind offlineContinuation()
    {
        return { "the offline continuation applied", 1, [] (Walk& walk) -> std::optional<Attempt>
        {
            auto& panel = *walk.main().getAIPanel();
            AIPanelTestAccess::setAgentStepCount (panel, 3);
            const auto indices = walk.song().getActiveTabTrackIndices();
            const auto tab = ActiveTabScope::makeActiveTabScopedProject (walk.song(), indices);
            const AISuggestionEngine engine;
            const auto result = engine.buildOfflineFallbackSuggestionResult ("続けて", tab, AISuggestionEngine::SuggestionFormat::laneScore, {});

            Attempt attempt { "the offline continuation is applied", {}, "only" };
            for (const auto index : indices)
                if (! TrackKind::isAudio (walk.song().tracks[(size_t) index]))
                    attempt.names.add ({ "tracks", SongFrame::entry (walk.song().tracks[(size_t) index].id), "clips", SongFrame::newEntry });
            juce::String message;
            if (! panel.applySuggestionsToProject (result.suggestions, {}, nullptr, &message, false, false))
                attempt.said << " (refused: " << message << ")";
            return attempt;
        } };
    }
}

TEST (EditFrameContinuation, AnOfflineContinuationAddsOneClipToEveryTrackOfNotesAndChangesNothingElse)
{
    EditFrameWalk walk ({});
    const auto broken = walk.runScript (bandInThreeFour(), "a continuation twice", { offlineContinuation(), offlineContinuation() });
    EXPECT_TRUE (broken.isEmpty()) << broken;
}
