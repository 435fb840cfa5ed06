#include "app/CommandLine.h"

#include <gtest/gtest.h>

using CommandLine::HeadlessMode;

TEST (CommandLine, HeadlessModePrecedenceAndSingleInstanceRule)
{
    struct Case
    {
        const char* line;
        const char* appDataOverride;
        HeadlessMode mode;
        bool multipleAllowed;
    };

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
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (CommandLine::headlessModeFor (c.line), c.mode);
        EXPECT_EQ (CommandLine::allowsMultipleInstances (c.line, c.appDataOverride), c.multipleAllowed);
    }
}

TEST (CommandLine, TokensKeepQuotedStretchesAndQuotesAreStripped)
{
    auto tokens = CommandLine::tokenize ("  --open=\"/my songs/a b.tesk\"\t--settings\r\nplugins ");
    ASSERT_EQ (tokens.size(), 3);
    EXPECT_EQ (tokens[0], "--open=\"/my songs/a b.tesk\"");
    EXPECT_EQ (tokens[2], "plugins");

    EXPECT_EQ (CommandLine::stripOuterQuotes ("  \" spaced \" "), "spaced");
    EXPECT_EQ (CommandLine::stripOuterQuotes ("'single'"), "single");
    EXPECT_EQ (CommandLine::stripOuterQuotes ("\"mixed'"), "\"mixed'");
    EXPECT_EQ (CommandLine::stripOuterQuotes ("\""), "\"");
    EXPECT_EQ (CommandLine::stripOuterQuotes ("\"\"\"x\"\"\""), "\"\"x\"\"");
}

TEST (CommandLine, InspectValuesAreTakenAsTypedFromTheirOwnSwitch)
{
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin-ui=Ui --inspect-plugin=\"Big Synth\""), "Big Synth");
    EXPECT_EQ (CommandLine::extractInspectPluginUiArg ("--inspect-plugin=Report --inspect-plugin-ui=EditorX"), "EditorX");
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin=a=b"), "a=b");
    EXPECT_EQ (CommandLine::extractInspectPluginArg ("--inspect-plugin-ui=only"), "");
}
