#pragma once

#include "ai/AIResults.h"

#include <juce_core/juce_core.h>

#include <vector>

// The text rules of the assistant's transcript, apart from the component that shows it: role
// prefixes, the display limit and what it does to the user-message ranges, the reasoning block of
// a streamed reply, the usage summary and the processing box's stage line.
namespace ChatTranscriptRules
{
    /** Between two messages. */
    inline constexpr const char* kSeparator = "\n\n\n";
    /** The transcript shows at most this many characters. */
    inline constexpr int kDisplayLimit = 60000;
    /** What replaces the cut part of a trimmed transcript (24 characters). */
    inline constexpr const char* kTrimMarker = "\n\n[older chat trimmed]\n\n";
    /** A finished reply keeps at most this many characters of its reasoning. */
    inline constexpr int kFinishedReasoningLimit = 200;

    /** The prefix shown before a message of `role` (exact, case-sensitive names). */
    juce::String rolePrefix (const juce::String& role);

    /** `text` as the transcript's editor holds it: a CR LF pair is one line break there, so it is
        one here too, and positions counted in the text are positions in the editor. */
    juce::String displayedText (const juce::String& text);

    /** Appends one message (separator, prefix, text as displayed) to `transcript`; the range its text takes. */
    juce::Range<int> appendMessage (juce::String& transcript, const juce::String& role, const juce::String& text);

    /** The text shown for `text` under the display limit, and how many characters it lost at the front. */
    struct Limited
    {
        juce::String text;
        int shift = 0;
    };
    Limited limitForDisplay (const juce::String& text);

    /** How many characters a reply's display keeps of the conversation before it, for a transcript
        of that size and font: three screens' worth, at least 4000 and at most kDisplayLimit. */
    int streamingKeep (int width, int height, float fontHeight);

    /** Where the display of a streaming reply begins in the conversation `text`: at the start of
        the first message that leaves at most `keep` characters after it, else at the start of a line
        that leaves at least half of them; 0 when the text is short. */
    int streamingCut (const juce::String& text, int keep);

    /** The ranges of `text` as they lie in the display that shows kTrimMarker followed by the text
        from `cut` on: ranges before the cut are gone, one that spans it begins where the kept text does. */
    std::vector<juce::Range<int>> rangesAfterCut (const std::vector<juce::Range<int>>& ranges, int cut);

    /** How many characters at the start of `a` and `b` are the same. */
    int commonPrefixLength (const juce::String& a, const juce::String& b);

    /** Moves every range `shift` characters to the left: ranges that end at 0 or before are gone,
        ranges that began in the cut part begin at 0. */
    void shiftRanges (std::vector<juce::Range<int>>& ranges, int shift);

    /** The "--- Thinking (N chars) ---" block of a reply, its header in the interface language
        (empty without reasoning); a finished reply keeps only the first kFinishedReasoningLimit
        characters. */
    juce::String reasoningBlock (const juce::String& reasoning, bool finished);

    /** The usage summary between two "---" rules, in the interface language; empty when the usage
        reports nothing worth a line. */
    juce::String usageSummary (const AIUsageInfo& usage);

    /** Whole seconds from startMs to nowMs, never below 0 (a clock set back shows 0). */
    juce::int64 elapsedSeconds (juce::int64 nowMs, juce::int64 startMs);

    /** The processing box's stage lines: the stage word from the stream's status text (or the
        status itself, whose lines are kept) with the elapsed seconds after its first line, e.g.
        "Analyzing...  (3s)". */
    juce::String processingStage (const juce::String& statusText, juce::int64 nowMs, juce::int64 startMs);

    /** Whether the status of a reply says only that the service is reached or awaited (or that the
        model thinks), in either language: the reply's first text replaces it. */
    bool statusGivesWayToContent (const juce::String& status);

    /** The processing box's title. */
    juce::String processingTitle();
}
