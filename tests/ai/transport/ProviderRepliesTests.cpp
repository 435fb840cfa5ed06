/*
 * Checks how raw replies from AI services and agents become things the program can use: error
 * sentences in the interface language, usage figures, and JSON objects or tool calls picked out of
 * free text. Most tests run a table of replies and expected results through one parser. The error
 * sentences depend on the interface language, which outlives a single test, so the tests that
 * compare them set it first and go back to English at the end.
 */
#include "ai/transport/LocalAgentToolCalls.h"
#include "ai/transport/ProviderReplies.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    // Callers dereference the dynamic object of the result, so the text must be a JSON object, not
    // an array or a bare value.
    juce::var json (const char* text)
    {
        auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text));
        EXPECT_TRUE (parsed.isObject()) << text;
        return parsed;
    }

    // The inner block ends the SettingsFile before the language cache is refreshed; the refresh
    // has to come last to pick up the new value.
    void setInterfaceLanguage (const char* language)
    {
        {
            SettingsFile settings (0);
            settings.setValue ("ui.language", language);
        }
        L10n::refreshLanguageCache();
    }

    std::vector<ToolCall> toolCallsOf (const char* reply)
    {
        std::vector<ToolCall> calls;
        LocalAgentToolCalls::parseLocalCodexToolCalls (juce::String::fromUTF8 (reply), calls);
        return calls;
    }
}

TEST (ProviderReplies, RateLimitTextGivesTheWaitInMinutesOrHours)
{
    struct Case { const char* reply; const char* english; };
    // Waits are rounded up, in minutes to 59 and then in hours: 90 seconds are 2min, 3540 are just
    // 59min, 3541 would be 60min and become 1h. 604800 seconds, or 7 days, are still told as 168h;
    // one second more, zero or a negative wait leaves the time out of the sentence. The limit is
    // recognised by a top-level code or in an error text, but not by a code nested inside error.
    const Case cases[] = {
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":90})", "Usage limit reached. Try again in about 2min." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":1})", "Usage limit reached. Try again in about 1min." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":3540})", "Usage limit reached. Try again in about 59min." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":3541})", "Usage limit reached. Try again in about 1h." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":7199})", "Usage limit reached. Try again in about 2h." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":604800})", "Usage limit reached. Try again in about 168h." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":604801})", "Usage limit reached." },
        { R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":0})", "Usage limit reached." },
        { R"({"error":"ERROR_RATE_LIMITED: five-hour window","retryAfterSeconds":-5})", "Usage limit reached." },
        { R"({"error":"quota exceeded","code":"OTHER"})", "" },
        { R"({"error":{"code":"ERROR_RATE_LIMITED"}})", "" },
    };

    setInterfaceLanguage ("English");
    for (const auto& c : cases)
        EXPECT_EQ (ProviderReplies::friendlyServerErrorMessage (*json (c.reply).getDynamicObject()), c.english) << c.reply;

    setInterfaceLanguage ("Japanese");
    const auto minutes = json (R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":90})");
    const auto hours = json (R"({"code":"ERROR_RATE_LIMITED","retryAfterSeconds":7200})");
    EXPECT_EQ (ProviderReplies::friendlyServerErrorMessage (*minutes.getDynamicObject()),
               juce::String::fromUTF8 ("利用上限に達しました。 約2分後に再試行してください。"));
    EXPECT_EQ (ProviderReplies::friendlyServerErrorMessage (*hours.getDynamicObject()),
               juce::String::fromUTF8 ("利用上限に達しました。 約2時間後に再試行してください。"));
    setInterfaceLanguage ("English");
}

TEST (ProviderReplies, AnErrorIsSaidWithItsStatusAndTheServicesWordsAreLogged)
{
    setInterfaceLanguage ("English");
    const juce::String refused ("The AI service refused the API key or sign-in (HTTP 401). Check the key in Settings, or sign in again.");
    struct Case { const char* reply; int status; juce::String expected; const char* logged; };
    // A numeric error code in the body can replace the status: 401 inside an HTTP 200 reply is
    // told and logged as 401. A 302 there does not count as an error status, so the log keeps HTTP
    // 200 and the sentence names no status. Except for the rate limit, the service's own words are
    // expected in the log, not in the sentence.
    const Case cases[] = {
        { R"({"error":{"message":"Invalid API key","code":401}})", 200, refused, "HTTP 401: Invalid API key" },
        { R"({"error":"model not found"})", 404, "The AI service answered with an error (HTTP 404). Try again later.", "HTTP 404: model not found" },
        // An error event inside a stream that began well, without a numeric code: no status to name.
        { R"({"error":{"message":"overloaded","code":"server_error"}})", 200, "The AI service failed while answering. Try again later.",
          "HTTP 200: overloaded" },
        { R"({"error":{"message":"cut off"}})", 200, "The AI service failed while answering. Try again later.", "HTTP 200: cut off" },
        { R"({"error":{"message":"upstream","code":302}})", 200, "The AI service failed while answering. Try again later.", "HTTP 200: upstream" },
        { R"({"error":"ERROR_RATE_LIMITED"})", 429, "Usage limit reached.", "" },
        { R"({"error":42})", 500, "The AI service answered with an error (HTTP 500). Try again later.", "HTTP 500: 42" },
    };
    for (const auto& c : cases)
    {
        // A new capture for each turn keeps a line logged by an earlier case from satisfying this
        // one.
        TestSupport::ScopedLogCapture logged;
        EXPECT_EQ (ProviderReplies::errorText (*json (c.reply).getDynamicObject(), c.status), c.expected) << c.reply;
        EXPECT_TRUE (logged.contains (c.logged)) << c.reply << "\n" << logged.text();
    }

    setInterfaceLanguage ("Japanese");
    EXPECT_EQ (ProviderReplies::errorText (*json (R"({"error":"model not found"})").getDynamicObject(), 404),
               juce::String::fromUTF8 ("AIサービスがエラーを返しました (HTTP 404)。しばらくしてからもう一度お試しください。"));
    EXPECT_EQ (ProviderReplies::errorText (*json (R"({"error":{"message":"overloaded","code":"server_error"}})").getDynamicObject(), 200),
               juce::String::fromUTF8 ("AIサービスが応答の途中で失敗しました。しばらくしてからもう一度お試しください。"));
    setInterfaceLanguage ("English");
}

TEST (ProviderReplies, UsagePayloadFillsCostAndQuotaWindows)
{
    AIUsageInfo usage;
    // Windows are matched by label. The month window and the bare 7 are passed over without
    // disturbing the two that are known.
    ProviderReplies::parseUsagePayload (*json (R"({"_usage":{"costUnits":1.5,"windows":[
        {"label":"fiveHours","remaining":40,"limit":50},
        {"label":"week","remaining":300,"limit":500},
        {"label":"month","remaining":1,"limit":2}, 7]}})").getDynamicObject(), usage);
    EXPECT_DOUBLE_EQ (usage.costUnits, 1.5);
    EXPECT_EQ (usage.fiveHoursRemaining, 40);
    EXPECT_EQ (usage.fiveHoursLimit, 50);
    EXPECT_EQ (usage.weekRemaining, 300);
    EXPECT_EQ (usage.weekLimit, 500);

    // A null cost and missing windows leave the fields at -1, which can be told from a real 0.
    AIUsageInfo untouched;
    ProviderReplies::parseUsagePayload (*json (R"({"usage":{"prompt_tokens":3},"_usage":{"costUnits":null}})").getDynamicObject(), untouched);
    EXPECT_DOUBLE_EQ (untouched.costUnits, -1.0);
    EXPECT_EQ (untouched.weekLimit, -1);
}

TEST (ProviderReplies, LastJsonObjectInFreeText)
{
    struct Case { const char* text; const char* expected; };   // expected as compact JSON, "" for none
    // An object amid prose is looked for from the last opening brace backwards, and the first
    // readable one answers. In {"a": {"b": 1}} with words around it, that is the inner object, not
    // the outer one. An array without objects gives nothing.
    const Case cases[] = {
        { "{\"status\":\"a\"}\n{\"assistantContent\":\"song\"}\nDone, see above.", R"({"assistantContent": "song"})" },
        { "Here it is: {\"a\": {\"b\": 1}} hope that helps", R"({"b": 1})" },
        { "log {broken\n{\"x\":1}", R"({"x": 1})" },
        { "no json at all", "" },
        { "}", "" },
        { "[1, 2, 3]", "" },
        { "{\"unterminated\": ", "" },
    };
    for (const auto& c : cases)
    {
        const auto found = ProviderReplies::parseLastJsonObject (c.text);
        EXPECT_EQ (found.isVoid() ? juce::String() : juce::JSON::toString (found, true), c.expected) << c.text;
    }
}

TEST (ProviderReplies, LastJsonObjectSurvivesNestingTooDeepForTheReader)
{
    // Read whole, this line would recurse once per level in the framework's reader; the screen
    // refuses it and the walk back finds the innermost object instead.
    const auto deep = juce::String::repeatedString ("{\"a\":", 100000) + "1" + juce::String::repeatedString ("}", 100000);
    // From the last opening brace on, the text is {"a":1 and 100000 closing braces. The object
    // ends at the first of them, and the other 99999 must not spoil it.
    EXPECT_EQ (juce::JSON::toString (ProviderReplies::parseLastJsonObject (deep), true), R"({"a": 1})");
}

TEST (LocalAgentToolCalls, ReadsCallsFromFencesArraysAndProse)
{
    struct Case { const char* reply; const char* expected; };   // names and arguments, "name:args;..."
    // A call is named by tool or name, but a function object wins over both. Arguments may be an
    // object or JSON inside a string; if the string is not JSON, as with "fast please", or there
    // are none, the fields beside the name are taken, without comment. In tool_calls an entry
    // without a name is skipped, and one without arguments gets {}. An empty tool_calls list gives
    // no calls, even with a tool beside it.
    const Case cases[] = {
        { "```json\n{\"tool\":\"set_tempo\",\"args\":{\"bpm\":100}}\n```", R"(set_tempo:{"bpm": 100};)" },
        { R"([{"tool":"set_tempo","args":{"bpm":90}},{"tool":"set_volume","args":{"track":"Bass","volume":0.5}}])",
          R"(set_tempo:{"bpm": 90};set_volume:{"track": "Bass", "volume": 0.5};)" },
        { "I will set the tempo now. {\"tool\":\"set_tempo\",\"args\":{\"bpm\":72}} Done.", R"(set_tempo:{"bpm": 72};)" },
        { R"({"tool":"set_tempo","bpm":120,"comment":"x"})", R"(set_tempo:{"bpm": 120};)" },
        { R"({"tool":"set_tempo","args":"{\"bpm\":60}"})", R"(set_tempo:{"bpm": 60};)" },
        { R"({"tool":"set_tempo","args":"fast please","tempo":150})", R"(set_tempo:{"tempo": 150};)" },
        { R"({"name":"set_volume","arguments":{"volume":0.3}})", R"(set_volume:{"volume": 0.3};)" },
        { R"({"tool":"x","name":"y","function":{"name":"delete_track","arguments":"{\"track\":2}"}})", R"(delete_track:{"track": 2};)" },
        { R"({"tool_calls":[{"tool":"a","args":{}},{"args":{"bpm":1}},{"function":{"name":"b"}}]})", "a:{};b:{};" },
        { R"({"tool_calls":[],"tool":"set_tempo","args":{"bpm":100}})", "" },
        { R"({"args":{"bpm":100}})", "" },
        { "not json", "" },
    };

    for (const auto& c : cases)
    {
        // Writing all calls into one text checks their number, order, names and arguments
        // together.
        juce::String described;
        for (const auto& call : toolCallsOf (c.reply))
            described << call.name << ":" << juce::JSON::toString (call.arguments, true) << ";";
        EXPECT_EQ (described, c.expected) << c.reply;
    }
}

TEST (LocalAgentToolCalls, ToolModePromptEndsWithTheDefinitions)
{
    const auto tools = juce::JSON::parse (R"([{"type":"function","function":{"name":"set_tempo"}}])");
    // The given prompt is trimmed, and the mode's rules follow after one blank line. The
    // definitions come last, as single-line JSON, with nothing behind them.
    const auto prompt = LocalAgentToolCalls::buildLocalCodexToolCallSystemPrompt ("  You are a DAW assistant.\n", tools);

    EXPECT_TRUE (prompt.startsWith ("You are a DAW assistant.\n\nLOCAL CODEX APP TOOL CALL MODE\n"));
    EXPECT_TRUE (prompt.contains ("Preferred single-call format: {\"tool\":\"tool_name\",\"args\":{...}}.\n"));
    EXPECT_TRUE (prompt.endsWith ("Available OpenAI-compatible tool definitions:\n" + juce::JSON::toString (tools, true)));
}
