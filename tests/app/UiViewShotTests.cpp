#include "audio/PluginTestSupport.h"
#include "main/UiViews.h"
#include "support/FixtureSong.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct Shot
    {
        juce::String view;
        bool japanese;
    };

    std::vector<Shot> everyShot()
    {
        std::vector<Shot> shots;
        for (const auto& name : UiViews::names())
            for (const bool japanese : { false, true })
                shots.push_back ({ name, japanese });
        return shots;
    }

    void PrintTo (const Shot& shot, std::ostream* out)
    {
        *out << shot.view << (shot.japanese ? " in Japanese" : " in English");
    }

    class UiViewShot : public ::testing::TestWithParam<Shot> {};
}

TEST_P (UiViewShot, TheProgramWritesTheViewsPng)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto& shot = GetParam();
    const auto view = UiViews::find (shot.view);
    ASSERT_TRUE (view.has_value());

    const auto root = TestSupport::freshFolder ("view-shot");
    juce::StringPairArray settings;
    settings.set ("alphaNoticeAccepted", "1");
    settings.set ("welcomeCardShown", "1");
    settings.set ("ui.language", shot.japanese ? "Japanese" : "English");
    TestSupport::writeLaunchSettings (root, settings);
    const auto environment = TestSupport::launchEnvironment (root, true);
    const auto log = root.getChildFile ("data/brindlestave.log");
    const auto png = root.getChildFile ("shots/" + shot.view + (shot.japanese ? "-ja" : "-en") + ".png");
    png.getParentDirectory().createDirectory();

    juce::StringArray arguments { TestSupport::appBinary().getFullPathName(), "--ui-shot=" + png.getFullPathName(),
                                  "--ui-view=" + shot.view };
    if (view->needs.startsWith ("song"))
        arguments.add (FixtureSong::writeTo (root.getChildFile ("song")).getFullPathName());
    if (view->needs.endsWith ("+midi"))
        arguments.add (juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("midi/fixture-import.mid").getFullPathName());
    if (view->needs.endsWith ("+synth"))
        arguments.add ("--ui-input=" + PluginTestSupport::synthBundle().getFullPathName());
    if (view->needs.endsWith ("+gain"))
        arguments.add ("--ui-input=" + PluginTestSupport::gainBundle().getFullPathName());

    TestSupport::BackgroundProcess app (arguments, environment);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return log.loadFileAsString().contains ("[Debug] UI snapshot saved: " + png.getFullPathName()); },
                                         30000))
        << log.loadFileAsString();
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    // The main window, with any dialog the view opened drawn over it; the smallest-window views
    // shrink it to the smallest size it allows.
    const auto smallest = shot.view.startsWith ("smallest-window");
    EXPECT_EQ (image.getWidth(), smallest ? 1024 : 1400);
    EXPECT_EQ (image.getHeight(), smallest ? 720 : 900);
}

INSTANTIATE_TEST_SUITE_P (EveryView, UiViewShot, ::testing::ValuesIn (everyShot()),
                          [] (const ::testing::TestParamInfo<Shot>& shotInfo)
                          {
                              return (shotInfo.param.view.replaceCharacter ('-', '_') + (shotInfo.param.japanese ? "_ja" : "_en")).toStdString();
                          });

TEST (UiViews, AnUnknownViewIsRefusedWithTheListOfViewsAndTheListCanBeAsked)
{
    const auto root = TestSupport::freshFolder ("view-unknown");
    const auto environment = TestSupport::launchEnvironment (root, true);
    const auto app = TestSupport::appBinary().getFullPathName();

    const auto unknown = TestSupport::runProcess ({ app, "--ui-shot=/tmp/x.png", "--ui-view=no-such-view" }, environment, 30000);
    EXPECT_EQ (unknown.exitCode, 2);
    EXPECT_TRUE (unknown.output.contains ("Unknown view \"no-such-view\". Views: " + UiViews::names().joinIntoString (", ")))
        << unknown.output;

    const auto listed = TestSupport::runProcess ({ app, "--list-ui-views" }, environment, 30000);
    EXPECT_EQ (listed.exitCode, 0);
    EXPECT_TRUE (listed.output.contains ("main\tsong\n")) << listed.output;
    EXPECT_TRUE (listed.output.contains ("loading-overlay\tsong\n")) << listed.output;

    // Every name is used once.
    auto names = UiViews::names();
    names.removeDuplicates (false);
    EXPECT_EQ (names.size(), (int) UiViews::all().size());
}
