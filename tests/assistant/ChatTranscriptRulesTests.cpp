/*
 * Runs status texts with an elapsed time through one call, in English and then in Japanese, and
 * compares the stage wording and the whole-second count.
 */
#include "assistant/ChatTranscriptRules.h"
#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

TEST (ChatTranscriptRules, TheProcessingStageFollowsTheStatusAndCountsWholeSeconds)
{
    struct Case { const char* status; juce::int64 elapsedMs; const char* english; const char* japanese; };
    // The English wording follows a word found in the status, whatever its case. An empty status
    // falls back to a general line, and a text matching none of the known words is shown as it
    // came.
    const Case cases[] = {
        { "Thinking...",                 0,     "Analyzing...  (0s)",    "解析中...  (0s)" },
        { "model is THINKING hard",      999,   "Analyzing...  (0s)",    "解析中...  (0s)" },    // the whole first second shows 0
        { "Generating response...",      1000,  "Generating...  (1s)",   "コード生成中...  (1s)" },
        { "",                            2999,  "Working...  (2s)",      "解析中...  (2s)" },
        { "Composing: attempt 2/3",      61500, "Composing: attempt 2/3  (61s)", "Composing: attempt 2/3  (61s)" },
        { "Thinking...",                 -5000, "Analyzing...  (0s)",    "解析中...  (0s)" },     // a clock set back shows 0
    };

    const juce::int64 start = 1700000000000;
    for (const auto& c : cases)
    {
        {
            // The inner block ends the English object's lifetime before the Japanese one is built,
            // so the two never overlap.
            ScopedLanguage english (false);
            EXPECT_EQ (ChatTranscriptRules::processingStage (c.status, start + c.elapsedMs, start), c.english) << c.status;
        }
        ScopedLanguage japanese (true);
        EXPECT_EQ (ChatTranscriptRules::processingStage (c.status, start + c.elapsedMs, start), juce::String::fromUTF8 (c.japanese)) << c.status;
    }
}
