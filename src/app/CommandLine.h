#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Reading the program's command line: tokens, quotes, the switches that decide, before any window
// exists, whether the process runs headless and whether it may run beside another instance, and
// what a line asks of the running window (sign-in, a project, a settings page, staging, snapshots).
namespace CommandLine
{
    /** The line split at blanks, tabs, CR and LF; double-quoted stretches stay together with their quotes. */
    juce::StringArray tokenize (const juce::String& commandLine);

    /** The value of the first "--inspect-plugin=" token (quotes stripped, trimmed), or empty. */
    juce::String extractInspectPluginArg (const juce::String& commandLine);

    /** The value of the first "--inspect-plugin-ui=" token (quotes stripped, trimmed), or empty. */
    juce::String extractInspectPluginUiArg (const juce::String& commandLine);

    /** The value of the first "--export-smoke-test=" token (quotes stripped, trimmed), or empty. */
    juce::String extractExportSmokeTestFolderArg (const juce::String& commandLine);

    /** True when a token, outer quotes stripped, starts with "--export-smoke-test" (any letter case). */
    bool commandLineHasExportSmokeTest (const juce::String& commandLine);

    /** True when a token, outer quotes stripped, starts with "--project-smoke-test" (any letter case). */
    bool commandLineHasProjectSmokeTest (const juce::String& commandLine);

    enum class HeadlessMode
    {
        none,
        inspectPlugin,
        inspectPluginUi,
        exportSmokeTest,
        projectSmokeTest,
        listUiViews
    };

    /** The headless mode the line asks for; the first in the order above wins. */
    HeadlessMode headlessModeFor (const juce::String& commandLine);

    /** Whether this process may run beside an already running instance: the plug-in probes and the
        self-checks may, and so may every process whose data folder is moved by BRINDLESTAVE_APPDATA. */
    bool allowsMultipleInstances (const juce::String& commandLine, const juce::String& appDataOverride);

    //==============================================================================
    /** The sign-in token an argument carries: the rest after "--auth-token=", "--token=" or "--jwt=",
        or the first non-empty "token", "jwt", "desktopToken" or "auth_token" query value of a sign-in
        URL (a known scheme, or any URL with a "token" or "jwt" query). Empty when there is none, and
        also when the token holds a control character: such a value never reaches a request header. */
    juce::String getAuthTokenFromArgument (const juce::String& text);

    /** The project an argument names: the path after "--project=" or "--open=" (any extension), or
        the argument itself when it ends in ".tesk" (any letter case); else the empty File. */
    juce::File getProjectFileFromArgument (const juce::String& text);

    /** The settings page (0 audio and MIDI, 1 plug-ins, 2 general, 3 shortcuts) a page name or number means. */
    int settingsTabIndexFromName (const juce::String& name);

    /** The token of a whole line: the line read as one argument, else the first token that carries one. */
    juce::String findAuthToken (const juce::String& commandLine);

    /** The first project a line names that exists as a file (the whole line first, then each token). */
    juce::File findProjectFile (const juce::String& commandLine);

    /** The settings page a line asks for with "--settings", "--open-settings" (optionally followed by a
        page name), "--settings=", "--open-settings=" or "--settings-tab="; -1 when it asks for none. */
    int findSettingsPage (const juce::String& commandLine);

    /** Switches that open panels and dialogs for demonstrations and screenshots. */
    enum class StagingSwitch
    {
        aiCardDemo,
        aiBusyDemo,
        updateDemo,
        instrumentsTab,
        exportDialogDemo,
        modelDialogDemo,
        collapseInspector,
        detachPanels
    };

    /** The staging switches found anywhere in the line (any letter case), in the order above. */
    std::vector<StagingSwitch> findStagingSwitches (const juce::String& commandLine);

    /** The path of the first "--ui-shot=" token, outer quotes stripped; empty when there is none. */
    juce::String findUiShotPath (const juce::String& commandLine);

    /** The view the first "--ui-view=" token names (see UiViews); empty when there is none. */
    juce::String findUiViewName (const juce::String& commandLine);

    /** The file the first "--ui-input=" token gives the view (a plug-in or a video); none when
        there is no such token or its path is not absolute. */
    juce::File findUiViewInput (const juce::String& commandLine);
}
