#include "audio/PluginTestSupport.h"
#include "viewstaging/UiViews.h"
#include "support/FixtureSong.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sched.h>
#include <set>

namespace
{
    struct Shot
    {
        juce::String view;
        bool japanese;

        juce::String key() const { return view + (japanese ? "-ja" : "-en"); }
    };

    std::vector<Shot> everyShot()
    {
        std::vector<Shot> shots;
        for (const auto& name : UiViews::names())
            for (const bool japanese : { false, true })
                shots.push_back ({ name, japanese });
        return shots;
    }

    /** The name of a shot's test case. */
    std::string caseName (const Shot& shot)
    {
        return (shot.view.replaceCharacter ('-', '_') + (shot.japanese ? "_ja" : "_en")).toStdString();
    }

    /** The shots whose cases this run selected, with the plain main window of each of their
        languages that they are compared with. */
    std::vector<Shot> selectedShots()
    {
        std::set<std::string> selected;
        if (const auto* suite = ::testing::UnitTest::GetInstance()->current_test_suite())
            for (int i = 0; i < suite->total_test_count(); ++i)
                if (suite->GetTestInfo (i)->should_run())
                    selected.insert (suite->GetTestInfo (i)->name());

        std::vector<Shot> shots;
        for (const auto& shot : everyShot())
            if (shot.view == "main" || selected.count ("TheProgramDrawsTheViewItsOwnPicture/" + caseName (shot)) > 0)
                shots.push_back (shot);
        return shots;
    }

    void PrintTo (const Shot& shot, std::ostream* out)
    {
        *out << shot.view << (shot.japanese ? " in Japanese" : " in English");
    }

    /** One launch of the program that stages a view and writes its picture. */
    class Launch
    {
    public:
        Launch (const Shot& shot, const juce::File& shots)
            : root (TestSupport::freshFolder ("view-" + shot.key())),
              log (root.getChildFile ("data/brindlestave.log")),
              png (shots.getChildFile (shot.key() + ".png"))
        {
            const auto view = UiViews::find (shot.view);
            jassert (view.has_value());
            juce::StringPairArray settings;
            settings.set ("alphaNoticeAccepted", "1");
            settings.set ("welcomeCardShown", "1");
            settings.set ("ui.language", shot.japanese ? "Japanese" : "English");
            TestSupport::writeLaunchSettings (root, settings);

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

            process = std::make_unique<TestSupport::BackgroundProcess> (arguments, TestSupport::launchEnvironment (root, true));
        }

        bool isDone() const { return logText().contains ("[Debug] UI snapshot saved: " + png.getFullPathName()); }
        bool hasEnded() { return ! process->isRunning(); }
        juce::String logText() const { return log.loadFileAsString(); }
        const juce::File& picture() const { return png; }

    private:
        juce::File root, log, png;
        std::unique_ptr<TestSupport::BackgroundProcess> process;
    };

    /** The cores this process may run on (as `nproc` counts them, which the test command gives CTest). */
    int coresToRunOn()
    {
        cpu_set_t cores;
        CPU_ZERO (&cores);
        return ::sched_getaffinity (0, sizeof (cores), &cores) == 0 ? CPU_COUNT (&cores) : juce::SystemStats::getNumCpus();
    }

    /** What one launch left: its picture and the pictures of the windows it opened beside the
        main window, or why there is none. */
    struct Result
    {
        juce::Image image;
        std::vector<juce::Image> windowsBeside;
        juce::String failure;
    };

    /** Shoots every view this run selected, once per test process, a launch per core at a time (at
        least two, at most eight): on a machine busier than that a view's menu or dialog may not be
        up when its picture is taken. */
    std::map<juce::String, Result> shootEveryView()
    {
        const auto kLaunchesAtOnce = (size_t) juce::jlimit (2, 8, coresToRunOn());
        constexpr juce::uint32 kLaunchTimeoutMs = 90000;

        // A pop-up menu closes when another program's window takes the focus, so the views that
        // open one are shot last, one at a time.
        const auto opensMenu = [] (const Shot& shot) { return shot.view.endsWith ("-menu") || shot.view.contains ("-menu-"); };
        const auto shots = TestSupport::freshFolder ("shots");
        auto pending = selectedShots();
        std::stable_partition (pending.begin(), pending.end(), [&] (const Shot& shot) { return ! opensMenu (shot); });
        std::map<juce::String, Result> results;
        struct Running
        {
            Shot shot;
            std::unique_ptr<Launch> launch;
            juce::uint32 started;
        };
        std::vector<Running> running;
        size_t next = 0;

        while (next < pending.size() || ! running.empty())
        {
            while (next < pending.size() && running.size() < (opensMenu (pending[next]) ? 1 : kLaunchesAtOnce))
            {
                running.push_back ({ pending[next], std::make_unique<Launch> (pending[next], shots), juce::Time::getMillisecondCounter() });
                ++next;
            }

            for (auto it = running.begin(); it != running.end();)
            {
                auto& launch = *it->launch;
                const auto done = launch.isDone();
                const auto overTime = juce::Time::getMillisecondCounter() - it->started > kLaunchTimeoutMs;
                if (! done && ! overTime && ! launch.hasEnded())
                {
                    ++it;
                    continue;
                }
                auto& result = results[it->shot.key()];
                if (done)
                {
                    result.image = juce::ImageFileFormat::loadFrom (launch.picture());
                    const auto& png = launch.picture();
                    for (int number = 2;; ++number)
                    {
                        const auto beside = png.getSiblingFile (png.getFileNameWithoutExtension() + "-" + juce::String (number) + ".png");
                        if (! beside.existsAsFile())
                            break;
                        result.windowsBeside.push_back (juce::ImageFileFormat::loadFrom (beside));
                    }
                }
                else
                    result.failure = (overTime ? "no picture within the time limit; log:\n" : "the program ended without a picture; log:\n")
                                     + launch.logText();
                it = running.erase (it);
            }
            juce::Thread::sleep (20);
        }
        return results;
    }

    const Result& resultOf (const Shot& shot)
    {
        static const auto results = shootEveryView();
        return results.at (shot.key());
    }

    /** How many distinct colours every fourth pixel of every fourth row holds (counted up to 64). */
    int coloursIn (const juce::Image& image)
    {
        std::set<juce::uint32> colours;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight() && colours.size() < 64; y += 4)
            for (int x = 0; x < image.getWidth() && colours.size() < 64; x += 4)
                colours.insert (pixels.getPixelColour (x, y).getARGB());
        return (int) colours.size();
    }

    /** How many pixels differ between two pictures of one size. */
    int pixelsDiffering (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly), second (b, juce::Image::BitmapData::readOnly);
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (first.getPixelColour (x, y) != second.getPixelColour (x, y))
                    ++differing;
        return differing;
    }

    class UiViewShot : public ::testing::TestWithParam<Shot> {};
}

// Each view's picture: the main window at its size, with any dialog the view opened drawn over it,
// showing a drawn window (not one flat colour) and, for every view but the plain main window, a
// picture of its own (or a window of its own beside the main window): a view whose staging did
// nothing, or came after the picture, repeats the main view's picture.
TEST_P (UiViewShot, TheProgramDrawsTheViewItsOwnPicture)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto& shot = GetParam();
    const auto& result = resultOf (shot);
    ASSERT_TRUE (result.failure.isEmpty()) << result.failure;
    ASSERT_TRUE (result.image.isValid());

    // The smallest-window views shrink the window to the smallest size it allows; the wide one
    // fills a 1920 x 1200 screen.
    const auto smallest = shot.view.startsWith ("smallest-window"), wide = shot.view == "wide-window";
    EXPECT_EQ (result.image.getWidth(), smallest ? 1024 : wide ? 1920 : 1400);
    EXPECT_EQ (result.image.getHeight(), smallest ? 720 : wide ? 1200 : 900);
    EXPECT_GE (coloursIn (result.image), 24) << "the picture is nearly one flat colour";

    for (const auto& window : result.windowsBeside)
        EXPECT_TRUE (window.isValid()) << "a window beside the main window was not written whole";

    // A status-bar message changes a few hundred pixels; the plain main window is drawn the same
    // at every launch. The views of the timeline at its first zoom and of the assistant's chat
    // show the window as it starts.
    static const juce::StringArray startingWindow { "main", "timeline", "assistant-chat" };
    const auto& main = resultOf ({ "main", shot.japanese });
    if (! startingWindow.contains (shot.view) && result.windowsBeside.empty() && main.image.isValid()
        && main.image.getBounds() == result.image.getBounds())
    {
        EXPECT_GT (pixelsDiffering (result.image, main.image), 100) << "the view looks like the plain main window";
    }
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
