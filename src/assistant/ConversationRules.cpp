/*
 * Decides what a request shows while it streams, how an incomplete result is asked for again,
 * which JSON in a reply is a tool call to cut out, and whether a compose result replaces existing
 * music. The functions keep no state between calls: the worker passes in its running counters and
 * elapsed time and gets back a yes or no or a finished text. Tool-call removal works in steps,
 * finding a balanced bracket block, parsing it, testing its shape and then tidying the text left
 * over.
 */
#include "assistant/ConversationRules.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/L10n.h"

#include <vector>

namespace ConversationRules
{
    namespace
    {
        // `untilMs` is an exclusive upper bound. The table must stay in ascending order, because
        // the first stage whose bound lies above the elapsed time is taken.
        struct Stage { double untilMs; const char* word; const char* wordJa; const char* detail; const char* detailJa; };

        constexpr Stage kStages[] = {
            { 2000.0,  "Analyzing",   "解析中",   "Reading your request and planning the composition...",   "リクエストを読み、構成を計画しています..." },
            { 5000.0,  "Structuring", "構成中",   "Setting tempo, time signature, creating tracks...",      "テンポ・拍子を設定し、トラックを作成しています..." },
            { 10000.0, "Composing",   "作曲中",   "Writing melody lines and chord progressions...",         "メロディとコード進行を書いています..." },
            { 16000.0, "Arranging",   "編曲中",   "Adding bass, drums, rhythm patterns and dynamics...",    "ベース・ドラム・リズムと強弱を加えています..." },
            { 22000.0, "Detailing",   "仕上げ中", "Adjusting velocities, panning, and note expressions...", "ベロシティ・パン・表情を調整しています..." },
            { 30000.0, "Polishing",   "調整中",   "Fine-tuning the mix and final touches...",               "ミックスと最終調整をしています..." },
        };
        // Used when no bound in the table matches; its own 0.0 is never compared.
        constexpr Stage kLastStage { 0.0, "Finishing", "完了間近", "Almost done, wrapping up the composition...", "まもなく完了します..." };

        // 20 cells of 1500 ms span 30000 ms, the bound of the last timed stage. Change the cells
        // and the stage table together to keep bar and wording in step.
        constexpr int kBarCells = 20;
        constexpr double kMsPerCell = 1500.0;
        constexpr int kReasoningSampleChars = 40;

        /** The end (one past the close) of the bracket block opening at `start`, or -1 when the
            text ends first. Only the opening bracket's own pair counts; brackets inside
            double-quoted strings do not, and a backslash there escapes the next character. */
        int findBlockEnd (const std::vector<juce::juce_wchar>& chars, int start)
        {
            // `start` must index a '{' or '['; anything other than '{' is paired with ']'. For
            // `{"a":"}"}` from 0, the brace at 6 is inside a string and the one at 8 closes the
            // block, so the result is 9.
            const auto open = chars[(size_t) start];
            const auto close = open == '{' ? (juce::juce_wchar) '}' : (juce::juce_wchar) ']';
            int depth = 0;
            bool inString = false;
            for (int i = start; i < (int) chars.size(); ++i)
            {
                const auto c = chars[(size_t) i];
                if (inString)
                {
                    // Skips the escaped character, so `\"` doesn't end the string. A backslash at
                    // the very end moves past the size and the loop finishes with -1.
                    if (c == '\\')
                        ++i;
                    else if (c == '"')
                        inString = false;
                }
                else if (c == '"')
                    inString = true;
                else if (c == open)
                    ++depth;
                else if (c == close && --depth == 0)
                    return i + 1;
            }
            return -1;
        }

        juce::String slice (const std::vector<juce::juce_wchar>& chars, int from, int to)
        {
            if (to <= from)
                return {};
            return juce::String (juce::CharPointer_UTF32 (chars.data() + from), juce::CharPointer_UTF32 (chars.data() + to));
        }

        bool isFenceLine (const juce::String& line)
        {
            // Fences with another language tag, such as ```cpp, are not matched and stay in the
            // text.
            const auto trimmed = line.trim();
            return trimmed == "```" || trimmed.startsWith ("```json");
        }
    }

    bool postsComposeProgress (int count) noexcept
    {
        // True for 1, 6, 12, 18 and so on: the first delta gives immediate feedback, later ones
        // are thinned. The `count > 0` test is needed because 0 % 6 is also 0.
        return count == 1 || (count > 0 && count % 6 == 0);
    }

    bool showsReasoningDelta (int before, int length) noexcept
    {
        // True when the delta reaches or crosses a multiple of 40 characters: with 35 before, 3
        // more stay hidden and 5 more show. Deltas in between are skipped, not saved up, so the
        // reader sees samples.
        return before == 0 || (before % kReasoningSampleChars) + length >= kReasoningSampleChars;
    }

    juce::String composeProgressLine (double elapsedMs, int receivedChars)
    {
        const Stage* stage = &kLastStage;
        for (const auto& candidate : kStages)
        {
            if (elapsedMs < candidate.untilMs)
            {
                stage = &candidate;
                break;
            }
        }

        // The cell in progress counts as filled: 0 ms shows one '#', 4000 ms shows three, and from
        // 28500 ms the bar is full and stays so.
        const int filled = (int) (elapsedMs / kMsPerCell);
        juce::String bar;
        for (int i = 0; i < kBarCells; ++i)
            bar << (i <= filled ? "#" : ".");

        return L10n::text (stage->word, stage->wordJa) + " [" + bar + "]\n"
             + "  " + L10n::text (stage->detail, stage->detailJa) + "\n"
             + "  " + L10n::text ("Received: ", "受信: ") + juce::String (receivedChars / 1000.0, 1) + "KB";
    }

    juce::String buildRetryRequest (const juce::String& firstRequest, int attempt, const juce::String& problem,
                                    const juce::String& previousRawReply)
    {
        // The original request stays whole and first; only the quoted reply is cut, keeping its
        // beginning. The feedback asks for the full output because a retry replaces the earlier
        // result instead of extending it.
        return firstRequest + "\n\nAGENT FEEDBACK (attempt " + juce::String (attempt) + "): your previous output was INCOMPLETE.\n"
             + "Problem: " + problem + "\n"
             + "Previous (incomplete) output for reference:\n" + previousRawReply.substring (0, kQuotedOutputLimit)
             + "\n\nProduce the FULL corrected output again from scratch. Follow every rule, fix the problem above, and do not stop early.";
    }

    juce::String retryStatusLine (int attempt, const juce::String& problem)
    {
        const auto count = " (" + juce::String (attempt) + "/" + juce::String (kMaxComposeAttempts) + "): ";
        return L10n::text ("Result incomplete - retrying", "結果が不完全なため再試行中") + count + problem;
    }

    bool jsonLooksLikeToolCall (const juce::var& value)
    {
        if (const auto* array = value.getArray())
        {
            // One matching element, at whatever array depth, marks the whole array as a tool call.
            // Values inside an object are not searched.
            for (const auto& element : *array)
                if (jsonLooksLikeToolCall (element))
                    return true;
            return false;
        }
        // A "name" alone is not enough, since ordinary data has names too: `{"name":"Bass"}` is
        // kept, `{"name":"x","args":{}}` counts as a call. Text that failed to parse is neither
        // array nor object and gives false.
        if (const auto* object = value.getDynamicObject())
            return object->hasProperty ("tool") || object->hasProperty ("tool_calls")
                || (object->hasProperty ("name") && (object->hasProperty ("args") || object->hasProperty ("arguments")));
        return false;
    }

    juce::String removeToolCallJson (const juce::String& text)
    {
        // One element per code point, so the bracket search and the slices share plain indices
        // even when the text holds Japanese.
        std::vector<juce::juce_wchar> chars;
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            chars.push_back (p.getAndAdvance());

        juce::String output;
        // Start of the text not yet copied to `output`; everything before it has been copied or
        // cut.
        int kept = 0;
        bool removed = false;
        for (int i = 0; i < (int) chars.size();)
        {
            const auto c = chars[(size_t) i];
            if (c == '{' || c == '[')
            {
                const int end = findBlockEnd (chars, i);
                if (end > 0 && jsonLooksLikeToolCall (juce::JSON::parse (slice (chars, i, end))))
                {
                    output << slice (chars, kept, i);
                    kept = i = end;
                    removed = true;
                    continue;
                }
            }
            // Advances one character even after a block that was no call, so blocks nested inside
            // it are tested in turn.
            ++i;
        }
        output << slice (chars, kept, (int) chars.size());

        // With nothing cut, the reply goes back exactly as it came, fences and outer whitespace
        // included.
        if (! removed)
            return text;

        juce::StringArray lines;
        // A fence that wrapped a removed call would otherwise be left around nothing.
        for (const auto& line : juce::StringArray::fromLines (output))
            if (! isFenceLine (line))
                lines.add (line);
        return lines.joinIntoString ("\n").trim();
    }

    bool composeEditsInPlace (int modeId, std::optional<bool> editExisting, const juce::String& declaredIntent, const juce::String& request)
    {
        constexpr int composeMode = 1, arrangeMode = 4;
        // Tested first, so arrange mode edits in place even when `editExisting` is false.
        if (modeId == arrangeMode)
            return true;
        // A tool call that said not to edit, and a request to add parts beside the music or to go
        // on after it, never lose the tab's clips, whatever the reply declares.
        if (editExisting == false || (modeId == composeMode && ! editExisting.has_value())
            || AISuggestionEngine::promptLooksLikeAppendRequest (request)
            || AISuggestionEngine::promptLooksLikeAccompanimentRequest (request))
            return false;
        // A false `editExisting` has already returned, so a value here is true; without one, the
        // wording of the request decides.
        if (declaredIntent.isEmpty())
            return editExisting.value_or (AISuggestionEngine::promptLooksLikeArrangeEditRequest (request));
        // A request that reads like a new song overrides the reply's declared edit.
        if (declaredIntent == "edit_in_place")
            return ! AISuggestionEngine::promptLooksLikeNewSongRequest (request);
        // Any other declared intent, unknown words included, leaves the existing clips alone, even
        // when `editExisting` is true.
        return false;
    }
}
