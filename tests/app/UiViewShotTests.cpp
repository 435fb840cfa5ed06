#include "audio/PluginTestSupport.h"
#include "main/UiViews.h"
#include "support/FixtureSong.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <unordered_map>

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

    std::string caseName (const Shot& shot)
    {
        return (shot.view.replaceCharacter ('-', '_') + (shot.japanese ? "_ja" : "_en")).toStdString();
    }

    void PrintTo (const Shot& shot, std::ostream* out)
    {
        *out << shot.view << (shot.japanese ? " in Japanese" : " in English");
    }

    /** One launch of the program per language shoots every view of that language this test run
        selected ("--ui-shots="); each case then looks at its own picture. */
    struct LanguageRun
    {
        juce::File folder;
        TestSupport::ProcessResult result;
        juce::String log;

        juce::File pngOf (const juce::String& view) const { return folder.getChildFile ("shots/" + view + ".png"); }
    };

    std::map<bool, LanguageRun>& languageRuns()
    {
        static std::map<bool, LanguageRun> runs;
        return runs;
    }

    /** The arguments a single-view launch of `view` takes, as one line (quoted paths). */
    juce::String shotLine (const UiView& view, const juce::File& png, const juce::File& folder)
    {
        const auto quoted = [] (const juce::File& file) { return file.getFullPathName().quoted(); };
        auto line = ("--ui-shot=" + png.getFullPathName()).quoted() + " " + ("--ui-view=" + view.name).quoted();
        // Each view gets a song of its own: a view may change it.
        if (view.needs.startsWith ("song"))
            line << " " << quoted (FixtureSong::writeTo (folder.getChildFile ("songs/" + view.name)));
        if (view.needs.endsWith ("+midi"))
            line << " " << quoted (juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("midi/fixture-import.mid"));
        if (view.needs.endsWith ("+synth"))
            line << " " << ("--ui-input=" + PluginTestSupport::synthBundle().getFullPathName()).quoted();
        if (view.needs.endsWith ("+gain"))
            line << " " << ("--ui-input=" + PluginTestSupport::gainBundle().getFullPathName()).quoted();
        return line;
    }

    /** Shoots `views` in one launch; the launches of both languages run side by side. */
    void shootLanguages (const std::map<bool, juce::StringArray>& viewsByLanguage)
    {
        std::vector<std::thread> launches;
        for (const auto& [japanese, views] : viewsByLanguage)
        {
            auto& run = languageRuns()[japanese];
            run.folder = TestSupport::freshFolder (japanese ? "view-shots-ja" : "view-shots-en");
            juce::StringPairArray settings;
            settings.set ("alphaNoticeAccepted", "1");
            settings.set ("welcomeCardShown", "1");
            settings.set ("ui.language", japanese ? "Japanese" : "English");
            TestSupport::writeLaunchSettings (run.folder, settings);
            run.pngOf ({}).getParentDirectory().createDirectory();

            juce::StringArray lines;
            for (const auto& name : views)
                lines.add (shotLine (*UiViews::find (name), run.pngOf (name), run.folder));
            const auto list = run.folder.getChildFile ("shots.txt");
            list.replaceWithText (lines.joinIntoString ("\n"));

            const juce::StringArray arguments { TestSupport::appBinary().getFullPathName(), "--ui-shots=" + list.getFullPathName() };
            const auto environment = TestSupport::launchEnvironment (run.folder, true);
            // A view takes about a second; a slow machine gets ten.
            const int timeoutMs = 60000 + 10000 * views.size();
            launches.emplace_back ([&run, arguments, environment, timeoutMs]
            {
                run.result = TestSupport::runProcess (arguments, environment, timeoutMs);
                run.log = run.folder.getChildFile ("data/brindlestave.log").loadFileAsString();
            });
        }
        for (auto& launch : launches)
            launch.join();
    }

    /** Pixels whose colour differs between two pictures of one size. */
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;
        return count;
    }

    /** The share of the picture (0..1) its most common colour covers, and how many colours it has. */
    std::pair<double, int> colourSpread (const juce::Image& image)
    {
        std::unordered_map<juce::uint32, int> counts;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];
        int most = 0;
        for (const auto& entry : counts)
            most = std::max (most, entry.second);
        return { most / (double) (image.getWidth() * image.getHeight()), (int) counts.size() };
    }

    class UiViewShot : public ::testing::TestWithParam<Shot>
    {
    public:
        // The views of the cases this run selected, shot once for the whole suite.
        static void SetUpTestSuite()
        {
            if (! TestSupport::hasDisplay())
                return;
            const auto* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
            std::map<bool, juce::StringArray> selected;
            for (const auto& shot : everyShot())
                for (int i = 0; i < suite->total_test_count(); ++i)
                    if (const auto* info = suite->GetTestInfo (i);
                        info->should_run() && juce::String (info->name()).endsWith ("/" + caseName (shot)))
                        selected[shot.japanese].add (shot.view);
            shootLanguages (selected);
        }
    };
}

TEST_P (UiViewShot, ThePictureShowsTheViewInItsLanguage)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto& shot = GetParam();
    const auto& run = languageRuns()[shot.japanese];
    const auto image = juce::ImageFileFormat::loadFrom (run.pngOf (shot.view));
    ASSERT_TRUE (image.isValid()) << "exit code " << run.result.exitCode << (run.result.timedOut ? " (timed out)" : "")
                                  << "\n" << run.result.output << "\n" << run.log;

    // The main window, with any dialog the view opened drawn over it.
    EXPECT_EQ (image.getWidth(), 1400);
    EXPECT_EQ (image.getHeight(), 900);

    // Drawn, not blank: no colour covers almost all of it, and text and controls bring many colours.
    const auto [largestShare, colours] = colourSpread (image);
    EXPECT_LT (largestShare, 0.9);
    EXPECT_GT (colours, 50);

    // Not the plain main window, unless it is the main window's own view.
    const auto main = juce::ImageFileFormat::loadFrom (run.pngOf ("main"));
    if (shot.view != "main" && main.isValid())
        EXPECT_GT (differingPixels (image, main), 200) << "the view looks like the plain main window";

    // In its language: the other language's picture of the view differs in its words.
    const auto& other = languageRuns()[! shot.japanese];
    if (other.folder != juce::File())
        if (const auto translated = juce::ImageFileFormat::loadFrom (other.pngOf (shot.view)); translated.isValid())
            EXPECT_GT (differingPixels (image, translated), 200) << "the English and the Japanese pictures are the same";
}

INSTANTIATE_TEST_SUITE_P (EveryView, UiViewShot, ::testing::ValuesIn (everyShot()),
                          [] (const ::testing::TestParamInfo<Shot>& shotInfo) { return caseName (shotInfo.param); });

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
