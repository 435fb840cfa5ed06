/*
 * Text rules for a chat transcript: marking and joining messages, cutting long text to its tail,
 * and wording reasoning, usage and progress. Positions count characters, not bytes.
 * appendMessage() returns the range a message occupies, and after the front of the text is cut the
 * ranges must be moved by the matching amount, through rangesAfterCut() or shiftRanges(), to stay
 * on the same words. The functions keep no state, so the caller holds the transcript and its
 * ranges and keeps them in step.
 */
#include "assistant/ChatTranscriptRules.h"

#include "app/foundation/L10n.h"

#include <algorithm>
#include <cmath>

namespace ChatTranscriptRules
{
    juce::String rolePrefix (const juce::String& role)
    {
        if (role == "user" || role == "assistant" || role == "tool")
            return {};
        // A no-break space joins the mark to the text: the transcript wraps only at blanks, and
        // it would move a sentence written without any (Japanese) to the next line whole,
        // leaving the mark alone on its own.
        if (role == "error")
            return juce::String::fromUTF8 ("\xe2\x9c\x95\xc2\xa0");
        if (role == "warning")
            return juce::String::fromUTF8 ("\xe2\x9a\xa0\xc2\xa0");
        if (role == "system")
            return juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0");
        // A role not handled above is shown by name on a line of its own, so its message stays
        // visible.
        return "[" + role + "]\n";
    }

    juce::String displayedText (const juce::String& text)
    {
        return text.replace ("\r\n", "\n");
    }

    juce::Range<int> appendMessage (juce::String& transcript, const juce::String& role, const juce::String& text)
    {
        if (transcript.isNotEmpty())
            transcript << kSeparator;
        const auto shown = displayedText (text);
        transcript << rolePrefix (role) << shown;
        // Measured back from the end, so the range leaves out the separator and the role mark. An
        // "error" message "Hi\r\nyo" in an empty transcript is shown as 5 characters after a
        // 2-character mark, giving 2 to 7. Using the converted text matters: the original length
        // would be one too many.
        return { transcript.length() - shown.length(), transcript.length() };
    }

    Limited limitForDisplay (const juce::String& text)
    {
        const auto length = text.length();
        if (length <= kDisplayLimit)
            return { text, 0 };

        const juce::String marker (kTrimMarker);
        const auto kept = kDisplayLimit - marker.length();
        // The result is exactly kDisplayLimit long, marker included. The second value is how far
        // the kept text moved, not how much was dropped: with a limit of 100, a marker of 10 and a
        // text of 130, characters from 40 on are kept, 40 lands at 10, and the shift is 30.
        return { marker + text.substring (length - kept), length - kDisplayLimit };
    }

    // Estimates three panes' worth of characters, with a floor of 4000. At 400 by 600 and a font
    // height of 15 that is 53.3 columns by 40 rows, so 6400. Working in double avoids integer
    // overflow for large sizes, and the minimum font height avoids dividing by zero.
    int streamingKeep (int width, int height, float fontHeight)
    {
        // A character is about half as wide as the font is high.
        const auto font = std::max (1.0f, fontHeight);
        const auto columns = (double) std::max (0, width) / (0.5 * font);
        const auto rows = (double) std::max (0, height) / font;
        return (int) juce::jlimit (4000.0, (double) kDisplayLimit, 3.0 * columns * rows);
    }

    // Returns the index at which the shown text should begin; 0 means nothing is cut.
    int streamingCut (const juce::String& text, int keep)
    {
        const auto length = text.length();
        if (length <= keep)
            return 0;
        const auto from = length - keep;
        // Prefers to begin at a whole message, so the part shown may be shorter than keep.
        const auto separator = text.indexOf (from, kSeparator);
        if (separator >= 0)
            return separator + juce::String (kSeparator).length();
        // Within one long message: at a line's start, if one begins in the first half of what is kept.
        const auto lineBreak = text.indexOfChar (from, '\n');
        // With 10000 characters and keep at 4000, from is 6000. A line break at 7500 moves the cut
        // to 7501; one at 8500 lies past the halfway point of 8000, so the cut stays at 6000 and
        // does not lose that much text.
        return lineBreak >= 0 && lineBreak < from + keep / 2 ? lineBreak + 1 : from;
    }

    std::vector<juce::Range<int>> rangesAfterCut (const std::vector<juce::Range<int>>& ranges, int cut)
    {
        if (cut <= 0)
            return ranges;
        // The marker takes the place of the removed text, so positions move back by less than the
        // cut. With a cut of 500 and a marker of 20, the range 450 to 700 becomes 20 to 220,
        // starting right after the marker, while a range ending at 500 or earlier is dropped.
        const auto shift = cut - juce::String (kTrimMarker).length();
        std::vector<juce::Range<int>> shown;
        for (const auto& range : ranges)
            if (range.getEnd() > cut)
                shown.push_back ({ std::max (range.getStart(), cut) - shift, range.getEnd() - shift });
        return shown;
    }

    int commonPrefixLength (const juce::String& a, const juce::String& b)
    {
        // Bytes first (a streamed reply changes only the end of a long text), then back to the
        // start of the character the first difference falls in, counted in characters.
        const auto* first = a.toRawUTF8();
        const auto* second = b.toRawUTF8();
        const auto length = std::min (a.getNumBytesAsUTF8(), b.getNumBytesAsUTF8());
        auto same = (size_t) (std::mismatch (first, first + length, second).first - first);
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Two kana that differ only in
        // their third byte share two bytes, and stepping back over them gives a common prefix of
        // 0, not part of a character.
        while (same > 0 && (((unsigned char) first[same]) & 0xc0) == 0x80)
            --same;
        return (int) juce::CharPointer_UTF8 (first).lengthUpTo (juce::CharPointer_UTF8 (first + same));
    }

    // Moves ranges back after text was taken from the front. With a shift of 30, the range 10 to
    // 50 becomes 0 to 20, and 10 to 30 is dropped because nothing of it is left.
    void shiftRanges (std::vector<juce::Range<int>>& ranges, int shift)
    {
        if (shift <= 0)
            return;

        std::vector<juce::Range<int>> kept;
        for (const auto& range : ranges)
        {
            const auto end = range.getEnd() - shift;
            if (end <= 0)
                continue;
            kept.emplace_back (juce::jmax (0, range.getStart() - shift), end);
        }
        ranges = std::move (kept);
    }

    juce::String reasoningBlock (const juce::String& reasoning, bool finished)
    {
        if (reasoning.isEmpty())
            return {};

        auto block = L10n::text ("--- Thinking (", "--- 思考 (") + juce::String (reasoning.length()) + L10n::text (" chars) ---\n", "文字) ---\n");
        // Only finished reasoning is shortened; while it is still arriving it is shown whole. The
        // count in the heading is the full length in both cases.
        if (finished && reasoning.length() > kFinishedReasoningLimit)
            block << reasoning.substring (0, kFinishedReasoningLimit) << "...\n";
        else
            block << reasoning << "\n";
        return block + "---\n\n";
    }

    juce::String usageSummary (const AIUsageInfo& usage)
    {
        juce::String lines;
        // A negative cost counts as not reported, while zero is printed. In the default rounding
        // mode nearbyint sends halves to the even number, so 2.5 shows as 2.
        if (usage.costUnits >= 0.0)
            lines << L10n::text ("Used: ", "消費: ") << juce::String ((juce::int64) std::nearbyint (usage.costUnits))
                  << L10n::text (" units", " ユニット") << "\n";
        if (usage.fiveHoursLimit > 0)
            lines << L10n::text ("Remaining (5h): ", "残り (5時間): ") << usage.fiveHoursRemaining << " / " << usage.fiveHoursLimit << "\n";
        if (usage.weekLimit > 0)
            lines << L10n::text ("Remaining (week): ", "残り (週): ") << usage.weekRemaining << " / " << usage.weekLimit << "\n";

        return lines.isEmpty() ? juce::String() : "---\n" + lines + "---";
    }

    juce::int64 elapsedSeconds (juce::int64 nowMs, juce::int64 startMs)
    {
        // Whole seconds, rounded down: 1999 ms gives 1. The lower bound keeps a clock that was set
        // back from showing a negative time.
        return juce::jmax ((juce::int64) 0, (nowMs - startMs) / 1000);
    }

    juce::String processingStage (const juce::String& statusText, juce::int64 nowMs, juce::int64 startMs)
    {
        juce::String stage;
        // The order decides when a status holds both words: "thinking" wins over "generating".
        // Other non-empty statuses pass through unchanged.
        if (statusText.containsIgnoreCase ("thinking"))
            stage = L10n::text ("Analyzing...", "解析中...");
        else if (statusText.containsIgnoreCase ("generating"))
            stage = L10n::text ("Generating...", "コード生成中...");
        else if (statusText.isEmpty())
            stage = L10n::text ("Working...", "解析中...");
        else
            stage = statusText;

        // The time follows the first line; the lines below it (a detail, a size) stay as they are.
        auto lines = juce::StringArray::fromLines (stage);
        // For example, "Uploading\n3 MB" after 5400 ms becomes "Uploading  (5s)\n3 MB". The stage
        // is never empty here, so there is a first line to extend.
        lines.set (0, lines[0] + "  (" + juce::String (elapsedSeconds (nowMs, startMs)) + "s)");
        return lines.joinIntoString ("\n");
    }

    bool statusGivesWayToContent (const juce::String& status)
    {
        if (status.isEmpty())
            return true;
        // Matching is by substring and ignores case. "Generating" is not in the list, so such a
        // status returns false.
        for (auto* word : { "connecting", "thinking", "waiting", "接続中", "待っています" })
            if (status.containsIgnoreCase (juce::String::fromUTF8 (word)))
                return true;
        return false;
    }

    juce::String processingTitle()
    {
        return L10n::text ("Processing...", "処理中...");
    }
}
