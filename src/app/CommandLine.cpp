#include "app/CommandLine.h"

namespace CommandLine
{
    namespace
    {
        juce::String valueOfFirstTokenWithPrefix (const juce::String& commandLine, const juce::String& prefix)
        {
            for (const auto& token : tokenize (commandLine))
            {
                const auto unquoted = stripOuterQuotes (token);
                if (unquoted.startsWithIgnoreCase (prefix))
                    return stripOuterQuotes (unquoted.fromFirstOccurrenceOf ("=", false, false)).trim();
            }
            return {};
        }

        bool hasTokenStartingWith (const juce::String& commandLine, const juce::String& prefix)
        {
            for (const auto& token : tokenize (commandLine))
                if (stripOuterQuotes (token).startsWithIgnoreCase (prefix))
                    return true;
            return false;
        }
    }

    juce::StringArray tokenize (const juce::String& commandLine)
    {
        juce::StringArray tokens;
        tokens.addTokens (commandLine, " \t\r\n", "\"");
        tokens.removeEmptyStrings (true);
        return tokens;
    }

    juce::String stripOuterQuotes (const juce::String& text)
    {
        auto result = text.trim();
        if (result.length() >= 2)
        {
            const auto first = result[0];
            const auto last = result[result.length() - 1];
            if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
                result = result.substring (1, result.length() - 1).trim();
        }
        return result;
    }

    juce::String extractInspectPluginArg (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--inspect-plugin=");
    }

    juce::String extractInspectPluginUiArg (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--inspect-plugin-ui=");
    }

    bool commandLineHasExportSmokeTest (const juce::String& commandLine)
    {
        return hasTokenStartingWith (commandLine, "--export-smoke-test");
    }

    bool commandLineHasProjectSmokeTest (const juce::String& commandLine)
    {
        return hasTokenStartingWith (commandLine, "--project-smoke-test");
    }

    HeadlessMode headlessModeFor (const juce::String& commandLine)
    {
        if (extractInspectPluginArg (commandLine).isNotEmpty())    return HeadlessMode::inspectPlugin;
        if (extractInspectPluginUiArg (commandLine).isNotEmpty())  return HeadlessMode::inspectPluginUi;
        if (commandLineHasExportSmokeTest (commandLine))           return HeadlessMode::exportSmokeTest;
        if (commandLineHasProjectSmokeTest (commandLine))          return HeadlessMode::projectSmokeTest;
        return HeadlessMode::none;
    }

    bool allowsMultipleInstances (const juce::String& commandLine, const juce::String& appDataOverride)
    {
        // The project check runs beside a running instance too: it keeps its files in its own
        // working folder, and handing it over to the running window would end it without a report.
        return headlessModeFor (commandLine) != HeadlessMode::none || appDataOverride.isNotEmpty();
    }
}
