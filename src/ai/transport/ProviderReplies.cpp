/*
 * Pulls quota figures, error texts and embedded JSON objects out of replies. errorText is the
 * entry for replies with an error: it tries friendlyServerErrorMessage first and builds a general
 * text from the HTTP status only when that comes back empty. The functions share no state. What
 * they find goes into the return value or the struct passed in, and an empty string or a void var
 * tells the caller that nothing was found.
 */
#include "ai/transport/ProviderReplies.h"

#include "ai/transport/TransportTexts.h"

#include "app/foundation/L10n.h"
#include "app/foundation/ReplyJson.h"

namespace ProviderReplies
{
    namespace
    {
        constexpr int kMaxRetrySeconds = 604800;   // one week
        constexpr int kMaxMinutesSeconds = 3540;   // up to here the wait is given in minutes
        // Free text with thousands of "{" would otherwise cost one parse per brace.
        constexpr int kMaxObjectStartsTried = 256;

        // An error given as an object leaves errorText empty, so such a reply counts only through
        // its top-level "code". The prefix test lets an error string carry more words after the
        // marker.
        bool isRateLimitReply (const juce::DynamicObject& reply)
        {
            const auto error = reply.getProperty ("error");
            const auto errorText = error.isString() ? error.toString() : juce::String();
            return reply.getProperty ("code").toString() == "ERROR_RATE_LIMITED"
                || errorText.startsWith ("ERROR_RATE_LIMITED");
        }

    }

    void parseUsagePayload (const juce::DynamicObject& reply, AIUsageInfo& usage)
    {
        const auto* payload = reply.getProperty ("_usage").getDynamicObject();
        if (payload == nullptr)
            return;

        // A void value would convert to 0 and overwrite the figure already in usage, so it is
        // treated like a missing one.
        if (payload->hasProperty ("costUnits") && ! payload->getProperty ("costUnits").isVoid())
            usage.costUnits = (double) payload->getProperty ("costUnits");

        if (const auto* windows = payload->getProperty ("windows").getArray())
        {
            for (const auto& window : *windows)
            {
                const auto* entry = window.getDynamicObject();
                if (entry == nullptr)
                    continue;
                const auto label = entry->getProperty ("label").toString();
                // A missing number converts to 0. Entries with other labels are passed over, and
                // of two with the same label the later one wins.
                const int remaining = entry->getProperty ("remaining");
                const int limit = entry->getProperty ("limit");
                if (label == "fiveHours")
                {
                    usage.fiveHoursRemaining = remaining;
                    usage.fiveHoursLimit = limit;
                }
                else if (label == "week")
                {
                    usage.weekRemaining = remaining;
                    usage.weekLimit = limit;
                }
            }
        }
    }

    juce::String friendlyServerErrorMessage (const juce::DynamicObject& reply)
    {
        if (! isRateLimitReply (reply))
            return {};

        auto text = L10n::text ("Usage limit reached.", "利用上限に達しました。");

        const auto seconds = (juce::int64) reply.getProperty ("retryAfterSeconds");
        // A missing field reads as 0 and fails this test, as do negative and overlong waits; the
        // text then names no time.
        if (seconds >= 1 && seconds <= kMaxRetrySeconds)
        {
            // Adding 59 before the division rounds minutes up: 61 s gives 2min and 3540 s gives
            // 59min. From 3541 s the sum reaches 3600, so hours start at 1 and neither 0h nor
            // 60min can appear.
            const bool inMinutes = seconds <= kMaxMinutesSeconds;
            const auto amount = juce::String (inMinutes ? (seconds + 59) / 60 : (seconds + 59) / 3600);
            if (L10n::isJapanese())
                text += juce::String::fromUTF8 (" 約") + amount + juce::String::fromUTF8 (inMinutes ? "分" : "時間")
                      + juce::String::fromUTF8 ("後に再試行してください。");
            else
                text += " Try again in about " + amount + (inMinutes ? "min" : "h") + ".";
        }
        return text;
    }

    juce::String errorText (const juce::DynamicObject& reply, int httpStatus)
    {
        if (auto friendly = friendlyServerErrorMessage (reply); friendly.isNotEmpty())
            return friendly;

        const auto error = reply.getProperty ("error");
        auto status = httpStatus;
        juce::String detail = error.toString();
        // A numeric code from 400 to 599 replaces the status: 503 inside a stream that began with
        // 200 is shown as 503, while a code given as text leaves the 200 in place.
        if (const auto* object = error.getDynamicObject())
        {
            detail = object->getProperty ("message").toString();
            // A service that fails inside a stream that began well sends the failure's code there.
            if (const auto code = object->getProperty ("code"); code.isInt() || code.isInt64() || code.isDouble())
                if (const auto number = (int) code; number >= 400 && number <= 599)
                    status = number;
        }
        TransportTexts::logDetail ("Error reply, HTTP " + juce::String (status), detail);
        // An error inside a stream that began with 200 and named no code of its own has no
        // status worth showing.
        return status >= 400 ? TransportTexts::serviceError (status) : TransportTexts::serviceFailedWhileAnswering();
    }

    juce::var parseLastJsonObject (const juce::String& text, const std::function<bool (const juce::var&)>& accept)
    {
        // Void stands for a candidate that did not parse to an object or that accept turned down;
        // either way the search goes on.
        auto acceptable = [&] (const juce::String& candidate)
        {
            auto parsed = ReplyJson::parse (candidate);
            return parsed.getDynamicObject() != nullptr && (! accept || accept (parsed)) ? parsed : juce::var();
        };

        juce::StringArray lines;
        lines.addLines (text);
        for (int i = lines.size(); --i >= 0;)
        {
            const auto line = lines[i].trim();
            if (line.startsWithChar ('{') && line.endsWithChar ('}'))
                if (auto parsed = acceptable (line); ! parsed.isVoid())
                    return parsed;
        }

        // Braces are single bytes in UTF-8, so the walk runs over bytes.
        const auto utf8 = text.toStdString();
        const auto lastClose = utf8.rfind ('}');
        // A "}" at index 0 can have no "{" before it, and lastClose - 1 below would wrap around.
        if (lastClose == std::string::npos || lastClose == 0)
            return {};

        int tried = 0;
        // The end stays at the last "}" while the start moves left, so each candidate is longer
        // than the one before. Start 0 ends the walk explicitly, since start - 1 would wrap to
        // npos and search the whole text again.
        for (auto start = utf8.rfind ('{', lastClose - 1); start != std::string::npos && tried < kMaxObjectStartsTried;
             start = start > 0 ? utf8.rfind ('{', start - 1) : std::string::npos, ++tried)
        {
            const auto candidate = juce::String::fromUTF8 (utf8.data() + start, (int) (lastClose + 1 - start));
            if (auto parsed = acceptable (candidate); ! parsed.isVoid())
                return parsed;
        }
        return {};
    }
}
