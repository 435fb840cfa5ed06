/*
 * Judges whether the parsed actions of a reply fill enough of the song to be accepted.
 * collectCoverage first folds the action list into one entry per track, and
 * evaluateComposeCompleteness then tests those entries from coarse to fine: any actions, any
 * notes, the overall reach, the reach of each track. The first test that fails decides the answer
 * and writes two texts, an English one for the model and one for the user in the interface
 * language.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/prompts/ComposeLengthTarget.h"
#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/L10n.h"
#include "model/VarHelper.h"

#include <map>

namespace
{
    // What the parsed actions give one track: its furthest clip end, how many notes it receives,
    // and the name the user knows it by (a new track's name, else the reference the reply used).
    struct Coverage
    {
        std::int64_t clipEnd = 0;
        std::int64_t notes = 0;
        juce::String shownName;
    };

    // Details that are not an object give a void value, which reads as an empty name or as no
    // notes array, so malformed actions add nothing there.
    juce::var detail (const AISuggestion& suggestion, const char* key)
    {
        if (auto* object = suggestion.details.getDynamicObject())
            return object->getProperty (key);
        return {};
    }

    // Actions are read in reply order, since one without a track id belongs to the latest
    // ADD_TRACK; an explicit id on a later clip or notes action does not change that target.
    // addedTracks is only incremented, so the caller must start it at zero. The map sorts by key,
    // which is also the order in which short tracks are reported later.
    std::map<juce::String, Coverage> collectCoverage (const std::vector<AISuggestion>& suggestions, int& addedTracks)
    {
        std::map<juce::String, Coverage> coverage;
        juce::String currentKey;
        int anonymousTracks = 0;

        for (const auto& suggestion : suggestions)
        {
            // A new track without an id is the target of the actions that follow it without one.
            if (suggestion.action == "ADD_TRACK")
            {
                // Two new tracks without ids become "#new1" and "#new2", so their clips and notes
                // are counted apart.
                currentKey = suggestion.trackId.isNotEmpty() ? suggestion.trackId : "#new" + juce::String (++anonymousTracks);
                ++addedTracks;
                const auto name = detail (suggestion, "name").toString().trim();
                coverage[currentKey].shownName = name.isNotEmpty() ? name : currentKey;
                continue;
            }

            const auto key = suggestion.trackId.isNotEmpty() ? suggestion.trackId : currentKey;
            // Without an id and before any ADD_TRACK there is no track to credit, so the action is
            // left out.
            if (key.isEmpty())
                continue;

            if (suggestion.action == "ADD_CLIP")
            {
                // The reach comes from the clip and not from its notes: start 1920 with length
                // 7680 ends at 9600. A negative length counts as zero, so it cannot pull the end
                // before the start.
                const auto end = VarHelper::toInt64 (detail (suggestion, "startTick"))
                               + std::max<juce::int64> (0, VarHelper::toInt64 (detail (suggestion, "lengthTick")));
                auto& entry = coverage[key];
                entry.clipEnd = std::max<std::int64_t> (entry.clipEnd, end);
            }
            else if (suggestion.action == "ADD_NOTES" || suggestion.action == "REPLACE_NOTES")
            {
                if (const auto notes = detail (suggestion, "notes"); notes.isArray())
                    coverage[key].notes += notes.size();
            }
        }
        return coverage;
    }
}

bool AISuggestionEngine::evaluateComposeCompleteness (const std::vector<AISuggestion>& suggestions, const MusicProject& project,
                                                      const juce::String& request, juce::String& problem,
                                                      juce::String* problemForUser)
{
    problem.clear();
    // The model reads the problem in English; the user reads it in the interface language.
    juce::String userText;
    // Each return goes through here so that the caller's user text is always written; on success
    // it becomes empty, which clears any text from an earlier call. Callers that don't need it
    // pass null.
    const auto finish = [&] (bool complete)
    {
        if (problemForUser != nullptr)
            *problemForUser = userText;
        return complete;
    };

    if (suggestions.empty())
    {
        problem = "The output contained no applicable actions at all.";
        userText = L10n::text ("The output contained no applicable actions at all.", "出力に適用できる操作がありませんでした。");
        return finish (false);
    }

    int addedTracks = 0;
    const auto coverage = collectCoverage (suggestions, addedTracks);

    std::int64_t materialEnd = 0;
    bool anyFilled = false;
    // A clip on a track without notes does not count as material, however long it is.
    for (const auto& [key, entry] : coverage)
        if (entry.notes > 0)
        {
            anyFilled = true;
            materialEnd = std::max (materialEnd, entry.clipEnd);
        }

    // This comes before the exemption for edits below, so a reply holding only a SET_TEMPO is also
    // reported as incomplete.
    if (! anyFilled)
    {
        problem = "No track received any notes. Every generated track must contain playable events.";
        userText = L10n::text ("No track received any notes. Every generated track must contain playable events.",
                               "どのトラックにもノートが入っていません。生成したトラックには演奏できる内容が必要です。");
        return finish (false);
    }

    // Only new tracks must span the song, or the length the request names when it names one:
    // edits and single-bar songs pass whatever their extent.
    const std::int64_t songEnd = project.getSongEndTick();
    const std::int64_t bar = PromptMeasures::barTicks (project);
    if (songEnd <= bar || addedTracks == 0)
        return finish (true);

    const auto targetBars = ComposeLengthTarget::requestedBars (request, project);
    const std::int64_t spanEnd = targetBars > 0 ? targetBars * bar : songEnd;
    const auto bars = juce::String (targetBars > 0 ? targetBars : PromptMeasures::songBars (project));
    // The furthest track may end a little early. With 8 bars of 1920 ticks the span is 15360 and
    // the limit about 13056, so material ending after bar 7 (13440) passes and after bar 6 (11520)
    // fails.
    if (materialEnd < (std::int64_t) (0.85 * (double) spanEnd))
    {
        // Whole bars only: tick 11000 at 1920 ticks a bar is reported as bar 5. The lower bound
        // keeps a negative clip end from showing as a negative bar.
        const auto reached = juce::String (std::max<std::int64_t> (0, materialEnd / bar));
        if (targetBars > 0)
            problem << "The request asks for " << bars << " bars (" << spanEnd << " ticks), but the new material only ";
        else
            problem << "The existing song is " << bars << " bars (" << songEnd << " ticks) long, but the new material only ";
        problem << "reaches bar " << reached << " (tick " << materialEnd
                << "). Every new track must cover bar 1 through bar " << bars << ".";

        if (! L10n::isJapanese())
            userText = problem;
        else
            userText << (targetBars > 0 ? juce::String::fromUTF8 ("リクエストは") + bars + juce::String::fromUTF8 ("小節ですが、")
                                        : juce::String::fromUTF8 ("既存の曲は") + bars + juce::String::fromUTF8 ("小節ですが、"))
                     << juce::String::fromUTF8 ("新しいパートは") << reached << juce::String::fromUTF8 ("小節目までしかありません。")
                     << juce::String::fromUTF8 ("新しいトラックはすべて1小節目から") << bars
                     << juce::String::fromUTF8 ("小節目まで埋める必要があります。");
        return finish (false);
    }

    // Filled in step: the keys go to the model, which can match them to its own ids, and the shown
    // names go to the user.
    juce::StringArray shortTracks, shortNames;
    for (const auto& [key, entry] : coverage)
        if (entry.notes > 0 && entry.clipEnd < (std::int64_t) (0.6 * (double) spanEnd))
        {
            shortTracks.add (key);
            // Existing tracks have no ADD_TRACK to supply a name, so their key is shown instead.
            shortNames.add (entry.shownName.isNotEmpty() ? entry.shownName : key);
        }

    if (! shortTracks.isEmpty())
    {
        problem << "These tracks stop far before the end of the " << bars
                << (targetBars > 0 ? "-bar request" : "-bar song") << " and must be filled to the full length: " << shortTracks.joinIntoString (", ") << ".";
        if (! L10n::isJapanese())
            userText << "These tracks stop far before the end of the " << bars
                     << (targetBars > 0 ? "-bar request" : "-bar song") << " and must be filled to the full length: "
                     << shortNames.joinIntoString (", ") << ".";
        else
            userText << juce::String::fromUTF8 ("次のトラックは") << bars
                     << juce::String::fromUTF8 (targetBars > 0 ? "小節のリクエストの" : "小節の曲の")
                     << juce::String::fromUTF8 ("終わりよりかなり手前で止まっています。最後まで埋める必要があります: ")
                     << shortNames.joinIntoString (juce::String::fromUTF8 ("、")) << juce::String::fromUTF8 ("。");
        return finish (false);
    }
    return finish (true);
}
