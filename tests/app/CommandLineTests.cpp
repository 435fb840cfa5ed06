/*
 * Checks how the text of a command line becomes start-up decisions: headless mode, a second
 * instance, sign-in token, project file, settings page and staging switches. Most tests walk a
 * table, pass each row's text to one or two CommandLine functions and compare the answer with the
 * row's expectation; the row's text is put in the trace, so a failure names its input. Functions
 * that take one argument are tested apart from those that search a whole line, because the latter
 * must also choose between several candidates. Only the search for an existing project writes
 * files; the other tests work on text alone.
 */
#include "app/CommandLine.h"
#include "app/foundation/QuotedText.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using CommandLine::HeadlessMode;

// When several headless switches are given, one mode wins by rank: plugin inspection comes before
// its UI variant and before the export smoke test, export before the project smoke test, and that
// before the list of views. A second instance is allowed when a headless mode is chosen or the app
// data override is not empty.
TEST (CommandLine, HeadlessModePrecedenceAndSingleInstanceRule)
{
    struct Case
    {
        const char* line;
        // An override that is not empty permits a second instance even for an ordinary start, as
        // the two rows for the same song show.
        const char* appDataOverride;
        HeadlessMode mode;
        bool multipleAllowed;
    };

    // An inspect switch with an empty value, even a quoted one, selects nothing, so a later switch
    // on the line can still choose the mode. The UI switch standing first does not beat the plain
    // inspect switch after it. A switch must begin its token: the one prefixed with x is ignored.
    const Case cases[] = {
        { "", "", HeadlessMode::none, false },
        { "/songs/a.tesk", "", HeadlessMode::none, false },
        { "/songs/a.tesk", "/tmp/data", HeadlessMode::none, true },
        { "--inspect-plugin=Synth --export-smoke-test", "", HeadlessMode::inspectPlugin, true },
        { "--inspect-plugin-ui=Synth --inspect-plugin=Other", "", HeadlessMode::inspectPlugin, true },
        { "--inspect-plugin-ui=Synth", "", HeadlessMode::inspectPluginUi, true },
        { "--INSPECT-PLUGIN=\"Big Synth\"", "", HeadlessMode::inspectPlugin, true },
        { "--inspect-plugin=", "", HeadlessMode::none, false },
        { "--inspect-plugin=\"\"", "", HeadlessMode::none, false },
        { "--inspect-plugin= --export-smoke-test=/tmp/out", "", HeadlessMode::exportSmokeTest, true },
        { "--export-smoke-test --project-smoke-test", "", HeadlessMode::exportSmokeTest, true },
        { "\"--Project-Smoke-Test\"", "", HeadlessMode::projectSmokeTest, true },
        { "--project-smoke-test", "", HeadlessMode::projectSmokeTest, true },
        { "x--project-smoke-test", "", HeadlessMode::none, false },
        { "--ui-shot=/tmp/a.png --list-ui-views", "", HeadlessMode::listUiViews, true },
        { "--project-smoke-test --list-ui-views", "", HeadlessMode::projectSmokeTest, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (CommandLine::headlessModeFor (c.line), c.mode);
        EXPECT_EQ (CommandLine::allowsMultipleInstances (c.line, c.appDataOverride), c.multipleAllowed);
    }
}

// Splitting leaves the quote marks in the token; removing them is a separate step that takes off
// one matching pair at most.
TEST (CommandLine, TokensKeepQuotedStretchesAndQuotesAreStripped)
{
    auto tokens = CommandLine::tokenize ("  --open=\"/my songs/a b.tesk\"\t--settings\r\nplugins ");
    // Stops the test here on a wrong count, since the lines below index up to the third token.
    ASSERT_EQ (tokens.size(), 3);
    EXPECT_EQ (tokens[0], "--open=\"/my songs/a b.tesk\"");
    EXPECT_EQ (tokens[2], "plugins");

    // Blanks are trimmed both outside the quotes and inside them.
    EXPECT_EQ (QuotedText::stripOuterQuotes ("  \" spaced \" "), "spaced");
    EXPECT_EQ (QuotedText::stripOuterQuotes ("'single'"), "single");
    EXPECT_EQ (QuotedText::stripOuterQuotes ("\"mixed'"), "\"mixed'");
    // A lone quote is the first and the last character at once, yet it must not count as a pair.
    EXPECT_EQ (QuotedText::stripOuterQuotes ("\""), "\"");
    EXPECT_EQ (QuotedText::stripOuterQuotes ("\"\"\"x\"\"\""), "\"\"x\"\"");
}

TEST (CommandLine, InspectValuesAreTakenAsTypedFromTheirOwnSwitch)
{
    // The two inspect switches share their beginning, so a match on the prefix alone would return
    // Ui here.
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin-ui=Ui --inspect-plugin=\"Big Synth\""), "Big Synth");
    EXPECT_EQ (CommandLine::extractInspectPluginUiArg ("--inspect-plugin=Report --inspect-plugin-ui=EditorX"), "EditorX");
    // Only the first equals sign separates switch and value; later ones belong to the value.
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin=a=b"), "a=b");
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin-ui=only"), "");
    EXPECT_EQ (CommandLine::extractExportSmokeTestFolderArg ("--Export-Smoke-Test=\"/tmp/my smoke\""), "/tmp/my smoke");
    // The bare switch still selects the export mode, but names no folder.
    EXPECT_EQ (CommandLine::extractExportSmokeTestFolderArg ("--export-smoke-test"), "");
}

TEST (CommandLine, SignInTokensComeFromSwitchesAndSignInUrls)
{
    struct Case
    {
        const char* argument;
        const char* token;
    };

    // An empty URL parameter is passed over for the next one that carries a token. Percent escapes
    // are decoded before control characters are looked for, so %0D%0A is refused just like a raw
    // line break, and the whole token is dropped, not cut short at the bad character.
    const Case cases[] = {
        { "--auth-token=abc.def", "abc.def" },
        { "--TOKEN= spaced ", "spaced" },
        { "\"--jwt=quoted\"", "quoted" },
        { "--token=", "" },
        { "brindlestave://auth?token=&jwt=second", "second" },
        { "\"brindlestave://auth?token=a%2Bb%20c\"", "a+b c" },
        { "kestrelmoor://cb?DesktopTOKEN=legacy", "legacy" },
        { "yarrowgates://cb?state=1&auth_token=t9", "t9" },
        { "https://example.test/cb?x=1&token=any-scheme", "any-scheme" },
        { "https://example.test/cb?code=1", "" },
        { "otherapp://cb?token=unknown-scheme-without-marker", "unknown-scheme-without-marker" },
        { "otherapp://cb?code=1", "" },
        { "/songs/a.tesk", "" },
        { "", "" },
        // A token must not be able to break out of the header it is sent in.
        { "--token=abc\r\nX-Injected: 1", "" },
        { "brindlestave://auth?token=abc%0D%0AX-Injected:%201", "" },
        { "brindlestave://auth?token=tab%09inside", "" },
        { "brindlestave://auth?token=del%7F", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        EXPECT_EQ (CommandLine::getAuthTokenFromArgument (juce::String::fromUTF8 (c.argument)), juce::String (c.token));
    }

    // The first token on the line wins, whichever switch carries it; arguments without one are
    // skipped.
    EXPECT_EQ (CommandLine::findAuthToken ("--settings plugins --jwt=tok --token=later"), "tok");
    EXPECT_EQ (CommandLine::findAuthToken ("brindlestave://auth?state=1&desktopToken=abc"), "abc");
    EXPECT_EQ (CommandLine::findAuthToken ("--settings plugins"), "");
}

TEST (CommandLine, ProjectPathsNeedTheirExtensionUnlessNamedBySwitch)
{
    struct Case
    {
        const char* argument;
        const char* path;
    };

    // A bare path must be absolute and end in .tesk, in either case. A switch lifts the extension
    // rule, so the .mid file is refused alone but accepted after --project=.
    const Case cases[] = {
        { "/songs/a.tesk", "/songs/a.tesk" },
        { "/songs/A.TESK", "/songs/A.TESK" },
        { "\"/my songs/b c.tesk\"", "/my songs/b c.tesk" },
        { "/songs/a.mid", "" },
        { "--project=/songs/a.mid", "/songs/a.mid" },
        { "--OPEN=\"/my songs/x.txt\"", "/my songs/x.txt" },
        { "--project=", "" },
        { "relative.tesk", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.argument);
        const auto file = CommandLine::getProjectFileFromArgument (c.argument);
        // A default File means that no project was named, which the table writes as an empty path.
        EXPECT_EQ (file == juce::File() ? juce::String() : file.getFullPathName(), juce::String (c.path));
    }
}

TEST (CommandLine, OnlyTheFirstExistingProjectOfALineOpens)
{
    auto folder = TestSupport::freshFolder ("command-line-projects");
    auto spaced = folder.getChildFile ("my song.tesk");
    auto second = folder.getChildFile ("second.tesk");
    auto plain = folder.getChildFile ("plain.txt");
    for (auto& f : { spaced, second, plain })
        ASSERT_TRUE (f.replaceWithText ("{}"));

    const auto quoted = "\"" + spaced.getFullPathName() + "\"";
    EXPECT_EQ (CommandLine::findProjectFile (quoted), spaced);
    EXPECT_EQ (CommandLine::findProjectFile (spaced.getFullPathName()), spaced);   // a path with a blank, unquoted, as the desktop hands it over
    // The missing file is skipped and the search goes on, so the second path is chosen ahead of
    // the quoted one after it.
    EXPECT_EQ (CommandLine::findProjectFile (folder.getChildFile ("missing.tesk").getFullPathName() + " " + second.getFullPathName()
                                             + " " + quoted),
               second);
    // Existing on disk is not enough for a bare path without the project extension; the switch
    // below makes the same file acceptable.
    EXPECT_EQ (CommandLine::findProjectFile (plain.getFullPathName()), juce::File());
    EXPECT_EQ (CommandLine::findProjectFile ("--open=" + plain.getFullPathName()), plain);
}

TEST (CommandLine, SettingsPagesByNameNumberAndSwitch)
{
    struct Name
    {
        const char* name;
        int page;
    };

    // Numbers are clamped to pages 0 to 3: 7 gives 3 and -1 gives 0. The twenty-digit number
    // exceeds 64 bits and must still end at 3 instead of wrapping round. Unknown names fall back
    // to page 0.
    const Name names[] = {
        { "", 0 }, { "audio", 0 }, { "MIDI", 0 }, { "audio/midi", 0 }, { "asio", 0 },
        { "plugins", 1 }, { "VST", 1 }, { " \"general\" ", 2 }, { "AI", 2 }, { "Shortcuts", 3 }, { "keys", 3 },
        { "2", 2 }, { "7", 3 }, { "003", 3 }, { "001", 1 }, { "99999999999999999999", 3 },
        { "-1", 0 }, { "xyz", 0 },
    };
    for (const auto& n : names)
    {
        SCOPED_TRACE (n.name);
        EXPECT_EQ (CommandLine::settingsTabIndexFromName (n.name), n.page);
    }

    struct Line
    {
        const char* line;
        // -1 means that the line asks for no settings page, unlike 0, which opens the first one.
        int page;
    };

    // A bare switch takes the next token as its page unless that token is itself a switch, hence 0
    // before --ai-card-demo. With two settings switches the first counts, so vst gives 1.
    const Line lines[] = {
        { "--settings", 0 },
        { "--settings plugins", 1 },
        { "--Open-Settings \"shortcuts\"", 3 },
        { "--settings --ai-card-demo", 0 },
        { "--settings-tab=7", 3 },
        { "--settings-tab=-1", 0 },
        { "--settings-tab=xyz", 0 },
        { "--settings-tab=", 0 },
        { "--open-settings=Shortcuts", 3 },
        { "--settings=AI", 2 },
        { "\"--settings=general\"", 2 },
        { "/songs/a.tesk --settings=vst --settings=ai", 1 },
        { "/songs/a.tesk", -1 },
        { "--settingsx", -1 },
    };
    for (const auto& l : lines)
    {
        SCOPED_TRACE (l.line);
        EXPECT_EQ (CommandLine::findSettingsPage (l.line), l.page);
    }
}

TEST (CommandLine, StagingSwitchesAreFoundAnywhereAndSnapshotsNeedAPath)
{
    using Switch = CommandLine::StagingSwitch;

    // The result has a fixed order, not that of the line: detach-panels is typed first but comes
    // back second.
    EXPECT_EQ (CommandLine::findStagingSwitches ("--detach-panels --AI-CARD-DEMO"),
               (std::vector<Switch> { Switch::aiCardDemo, Switch::detachPanels }));
    // These switches are found even inside a quoted path, unlike the headless ones, which must
    // begin a token.
    EXPECT_EQ (CommandLine::findStagingSwitches ("\"/songs/--update-demo/a.tesk\""), (std::vector<Switch> { Switch::updateDemo }));
    EXPECT_TRUE (CommandLine::findStagingSwitches ("--settings plugins").empty());

    // The quotes enclose the whole switch here, and the blank inside them stays part of the path.
    EXPECT_EQ (CommandLine::findUiShotPath ("--collapse-inspector \"--ui-shot=/tmp/my shot.png\""), "/tmp/my shot.png");
    EXPECT_EQ (CommandLine::findUiShotPath ("--UI-SHOT=/tmp/a.png --ui-shot=/tmp/b.png"), "/tmp/a.png");
    EXPECT_EQ (CommandLine::findUiShotPath ("--ui-shot="), "");
    EXPECT_EQ (CommandLine::findUiViewName ("--ui-shot=/tmp/a.png \"--ui-view=welcome-card\" song.tesk"), "welcome-card");
    EXPECT_EQ (CommandLine::findUiViewName ("--ui-shot=/tmp/a.png"), "");
    EXPECT_EQ (CommandLine::findUiViewInput ("--ui-view=plugin-editor \"--ui-input=/plug ins/Synth.vst3\""),
               juce::File ("/plug ins/Synth.vst3"));
    EXPECT_EQ (CommandLine::findUiViewInput ("--ui-input=relative/Synth.vst3"), juce::File()) << "absolute paths only";
    EXPECT_EQ (CommandLine::findUiViewInput ("--ui-view=main"), juce::File());
}
