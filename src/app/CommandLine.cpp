/*
 * Turns a raw command line into answers about run mode, sign-in token, project, settings page,
 * staging switches and snapshots. Most questions go through tokenize, then strip quotes from each
 * token and compare prefixes without regard to letter case. The searches for a token and a project
 * first try the whole line as one argument, then its parts; the staging search scans the raw text.
 * Each call parses the line afresh and keeps nothing, so the functions can be called in any order.
 * Absence is reported as an empty string, list or File, as HeadlessMode::none, or as -1 for the
 * settings page.
 */
#include "app/CommandLine.h"

#include "app/foundation/QuotedText.h"

#include <cstring>

namespace CommandLine
{
    using QuotedText::stripOuterQuotes;

    namespace
    {
        // The prefix must end in its only "=", because the value starts after the first "=" of the
        // token; later ones stay in the value, so "--ui-shot=a=b.png" gives "a=b.png". The first
        // matching token decides, even when its value is empty.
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

        // Only the start is compared, so "--export-smoke-test" also matches "--export-smoke-test="
        // followed by a folder.
        bool hasTokenStartingWith (const juce::String& commandLine, const juce::String& prefix)
        {
            for (const auto& token : tokenize (commandLine))
                if (stripOuterQuotes (token).startsWithIgnoreCase (prefix))
                    return true;
            return false;
        }

        // Keep these prefixes ASCII: they are cut off by strlen, which counts bytes, while
        // substring counts characters.
        constexpr const char* kAuthTokenPrefixes[] = { "--auth-token=", "--token=", "--jwt=" };

        // Earlier product names' schemes still deliver sign-in callbacks.
        constexpr const char* kSignInSchemes[] = { "brindlestave://", "harrowfell://", "calvorine://", "tobbernook://",
                                                   "larchmeadow://", "pelund://", "kestrelmoor://", "yarrowgates://" };
        // The schemes above and these markers must be in lower case, since isSignInUrl compares
        // them with lower-cased text.
        constexpr const char* kTokenQueryMarkers[] = { "?token=", "&token=", "?jwt=", "&jwt=" };
        constexpr const char* kTokenParameterNames[] = { "token", "jwt", "desktopToken", "auth_token" };

        constexpr const char* kProjectPrefixes[] = { "--project=", "--open=" };
        constexpr const char* kSettingsValuePrefixes[] = { "--settings=", "--open-settings=", "--settings-tab=" };

        struct StagingSwitchText
        {
            StagingSwitch which;
            const char* text;
        };

        // The order of the rows is the order of the result of findStagingSwitches, so keep it in
        // step with the enum.
        constexpr StagingSwitchText kStagingSwitches[] = {
            { StagingSwitch::aiCardDemo, "--ai-card-demo" },
            { StagingSwitch::aiBusyDemo, "--ai-busy-demo" },
            { StagingSwitch::updateDemo, "--update-demo" },
            { StagingSwitch::instrumentsTab, "--instruments-tab" },
            { StagingSwitch::exportDialogDemo, "--export-dialog-demo" },
            { StagingSwitch::modelDialogDemo, "--model-dialog-demo" },
            { StagingSwitch::collapseInspector, "--collapse-inspector" },
            { StagingSwitch::detachPanels, "--detach-panels" },
        };

        // A header value must not be able to end the header: CR, LF and the other controls are refused.
        bool holdsControlCharacter (const juce::String& text)
        {
            for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
                if (*p < 0x20 || *p == 0x7f)
                    return true;
            return false;
        }

        bool isSignInUrl (const juce::String& text)
        {
            const auto lower = text.toLowerCase();
            for (auto* scheme : kSignInSchemes)
                if (lower.startsWith (scheme))
                    return true;
            for (auto* marker : kTokenQueryMarkers)
                if (lower.contains (marker))
                    return true;
            return false;
        }

        juce::String tokenFromUrl (const juce::String& text)
        {
            // juce::URL decodes percent escapes in the parameters, so a control character can
            // first appear here. That is why the check for them runs on the finished token and not
            // on the argument.
            const juce::URL url (text);
            const auto& names = url.getParameterNames();
            const auto& values = url.getParameterValues();
            // The order in the URL decides, not the order of the name table. Empty values are
            // passed over: "?jwt=&token=abc" gives "abc".
            for (int i = 0; i < names.size(); ++i)
            {
                const auto value = values[i].trim();
                if (value.isEmpty())
                    continue;
                for (auto* name : kTokenParameterNames)
                    if (names[i].equalsIgnoreCase (name))
                        return value;
            }
            return {};
        }

        juce::String rawAuthToken (const juce::String& text)
        {
            const auto a = stripOuterQuotes (text);
            if (a.isEmpty())
                return {};

            // The switch forms are tried before the URL form, so what follows "--token=" is taken
            // as it stands, even if it looks like a URL.
            for (auto* prefix : kAuthTokenPrefixes)
                if (a.startsWithIgnoreCase (prefix))
                    return a.substring ((int) std::strlen (prefix)).trim();

            const auto b = stripOuterQuotes (a);
            if (b.isNotEmpty() && isSignInUrl (b))
                return tokenFromUrl (b);
            return {};
        }
    }

    juce::StringArray tokenize (const juce::String& commandLine)
    {
        juce::StringArray tokens;
        // Quoted blanks do not split: --open="C:\My Songs\a.tesk" stays one token, quotes
        // included, so callers must strip them. Runs of blanks leave empty tokens, which the next
        // call removes.
        tokens.addTokens (commandLine, " \t\r\n", "\"");
        tokens.removeEmptyStrings (true);
        return tokens;
    }

    juce::String extractInspectPluginArg (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--inspect-plugin=");
    }

    juce::String extractInspectPluginUiArg (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--inspect-plugin-ui=");
    }

    juce::String extractExportSmokeTestFolderArg (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--export-smoke-test=");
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
        // The two plug-in modes need a value, so a bare "--inspect-plugin=" falls through to the
        // later checks. The smoke tests and the view list need only the switch.
        if (extractInspectPluginArg (commandLine).isNotEmpty())    return HeadlessMode::inspectPlugin;
        if (extractInspectPluginUiArg (commandLine).isNotEmpty())  return HeadlessMode::inspectPluginUi;
        if (commandLineHasExportSmokeTest (commandLine))           return HeadlessMode::exportSmokeTest;
        if (commandLineHasProjectSmokeTest (commandLine))          return HeadlessMode::projectSmokeTest;
        if (hasTokenStartingWith (commandLine, "--list-ui-views"))  return HeadlessMode::listUiViews;
        return HeadlessMode::none;
    }

    bool allowsMultipleInstances (const juce::String& commandLine, const juce::String& appDataOverride)
    {
        // The project check runs beside a running instance too: it keeps its files in its own
        // working folder, and handing it over to the running window would end it without a report.
        return headlessModeFor (commandLine) != HeadlessMode::none || appDataOverride.isNotEmpty();
    }

    //==============================================================================
    juce::String getAuthTokenFromArgument (const juce::String& text)
    {
        // A refused token looks the same as none, so findAuthToken goes on to the next part of the
        // line.
        const auto token = rawAuthToken (text);
        return holdsControlCharacter (token) ? juce::String() : token;
    }

    juce::File getProjectFileFromArgument (const juce::String& text)
    {
        const auto a = stripOuterQuotes (text);
        if (a.isEmpty())
            return {};

        for (auto* prefix : kProjectPrefixes)
        {
            if (a.startsWithIgnoreCase (prefix))
            {
                const auto path = stripOuterQuotes (a.substring ((int) std::strlen (prefix)).trim());
                // Once a prefix matches, the search ends here: "--open=songs/a.tesk" is relative
                // and gives the empty File. Whether the file exists is left to findProjectFile.
                return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
            }
        }

        // Without a switch, both the absolute path and the extension are required, so other bare
        // arguments are not taken for projects.
        if (juce::File::isAbsolutePath (a) && juce::File (a).hasFileExtension (".tesk"))
            return juce::File (a);
        return {};
    }

    int settingsTabIndexFromName (const juce::String& name)
    {
        const auto key = stripOuterQuotes (name).trim().toLowerCase();

        if (key.isNotEmpty() && key.containsOnly ("0123456789"))
        {
            // Any number above 3 means the last page; long numbers must not overflow on the way.
            const auto digits = key.trimCharactersAtStart ("0");
            // "2" gives 2, "007" becomes "7" and is capped at 3, and "12" gives 3 by its length
            // alone. "0" is trimmed to an empty string, which reads as 0.
            return digits.length() > 1 ? 3 : juce::jmin (3, digits.getIntValue());
        }

        struct Page { const char* name; int index; };
        static constexpr Page kPages[] = {
            { "audio", 0 }, { "midi", 0 }, { "audio-midi", 0 }, { "audio/midi", 0 }, { "asio", 0 },
            { "plugins", 1 }, { "plugin", 1 }, { "vst", 1 },
            { "general", 2 }, { "ai", 2 },
            { "shortcuts", 3 }, { "shortcut", 3 }, { "keys", 3 },
        };
        for (const auto& page : kPages)
            if (key == page.name)
                return page.index;
        // An unknown or empty name opens the first page.
        return 0;
    }

    juce::String findAuthToken (const juce::String& commandLine)
    {
        if (auto token = getAuthTokenFromArgument (commandLine); token.isNotEmpty())
            return token;

        for (const auto& part : tokenize (commandLine))
            if (auto token = getAuthTokenFromArgument (part); token.isNotEmpty())
                return token;
        return {};
    }

    juce::File findProjectFile (const juce::String& commandLine)
    {
        // Trying the whole line first finds an unquoted path with blanks, which tokenize would
        // split. For "--open=C:\a.tesk --settings" the whole remainder names no existing file, so
        // the tokens are tried next.
        const auto whole = getProjectFileFromArgument (commandLine);
        if (whole.existsAsFile())
            return whole;

        for (const auto& part : tokenize (commandLine))
        {
            const auto file = getProjectFileFromArgument (part);
            if (file.existsAsFile())
                return file;
        }
        return {};
    }

    int findSettingsPage (const juce::String& commandLine)
    {
        const auto tokens = tokenize (commandLine);
        for (int i = 0; i < tokens.size(); ++i)
        {
            const auto token = stripOuterQuotes (stripOuterQuotes (tokens[i]));

            if (token.equalsIgnoreCase ("--settings") || token.equalsIgnoreCase ("--open-settings"))
            {
                // Reading one past the end is allowed: StringArray returns an empty string there.
                // "--settings plugins" gives 1; if another switch or nothing follows, the result
                // is 0.
                const auto next = stripOuterQuotes (tokens[i + 1]);
                return (i + 1 < tokens.size() && ! next.startsWith ("-")) ? settingsTabIndexFromName (next) : 0;
            }

            for (auto* prefix : kSettingsValuePrefixes)
                if (token.startsWithIgnoreCase (prefix))
                    return settingsTabIndexFromName (token.substring ((int) std::strlen (prefix)));
        }
        return -1;
    }

    std::vector<StagingSwitch> findStagingSwitches (const juce::String& commandLine)
    {
        std::vector<StagingSwitch> found;
        // This is a substring search, so a switch counts even inside a longer word, and a repeated
        // one is reported once.
        for (const auto& entry : kStagingSwitches)
            if (commandLine.containsIgnoreCase (entry.text))
                found.push_back (entry.which);
        return found;
    }

    juce::String findUiShotPath (const juce::String& commandLine)
    {
        // The path may be relative, as it is returned as text for the caller to resolve.
        return valueOfFirstTokenWithPrefix (commandLine, "--ui-shot=");
    }

    juce::String findUiViewName (const juce::String& commandLine)
    {
        return valueOfFirstTokenWithPrefix (commandLine, "--ui-view=");
    }

    juce::File findUiViewInput (const juce::String& commandLine)
    {
        const auto path = valueOfFirstTokenWithPrefix (commandLine, "--ui-input=");
        // A missing token gives an empty path, which is not absolute, so it ends in the empty File
        // as well.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}
