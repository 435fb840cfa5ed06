/*
 * Checks where a plug-in's editor window opens, which pictures of it are worth keeping, and how
 * the host's windows and pictures behave over time. The first two tests are tables over pure
 * functions and need no display. The rest share a fixture with a PluginHost and two loaded
 * plug-ins. They show an editor, then run the message loop or the due timers, because the picture
 * is taken by a timer some time after the window opens, and finally look for the picture's file.
 */
#include "app/foundation/AppBrand.h"
#include "audio/EditorPlacement.h"
#include "audio/InstrumentThumbnail.h"
#include "audio/PluginTestSupport.h"

#include <gtest/gtest.h>

using namespace PluginTestSupport;

TEST (PluginEditorPlacement, GoesBesideTheAnchorWithoutCoveringItWhereTheScreenAllows)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area, anchor;
        int width, height;
        juce::Rectangle<int> expected;
    };
    const juce::Rectangle<int> wide (0, 25, 2560, 1415), laptop (0, 25, 1440, 875);
    // The gap to the anchor is 12 pixels. Right: 100 + 1000 + 12 = 1112, and 100 + 64 = 164 down.
    // Left: 1900 - 600 - 12 = 1288. Below and above, the window is centred on the anchor: 300 +
    // (400 - 500) / 2 = 250. The centre counts from the area's own top: 25 + (1415 - 400) / 2 =
    // 532, rounded down. In the last row the window is pushed back inside to 1000 - 300 = 700,
    // where it covers 200 of the anchor's columns; below, it would cover 300.
    const Case cases[] = {
        { "right of the main window, 64 below its top", wide, { 100, 100, 1000, 700 }, 600, 400, { 1112, 164, 600, 400 } },
        { "left when the right has no room", wide, { 1900, 100, 600, 700 }, 600, 400, { 1288, 164, 600, 400 } },
        { "below when neither side has room", { 0, 0, 1000, 1000 }, { 300, 0, 400, 300 }, 500, 400, { 250, 312, 500, 400 } },
        { "above when only the top has room", { 0, 0, 1000, 1000 }, { 300, 500, 400, 500 }, 500, 400, { 250, 88, 500, 400 } },
        { "too large: shrunk to the area at its top left", laptop, { 100, 100, 1000, 700 }, 2000, 1400, { 0, 25, 1440, 875 } },
        { "an anchor covering the area: the centre wins", wide, wide, 600, 400, { 980, 532, 600, 400 } },
        { "no anchor: the centre", wide, {}, 600, 400, { 980, 532, 600, 400 } },
        { "all overlap: the one covering least", { 0, 0, 1000, 800 }, { 100, 0, 800, 800 }, 300, 300, { 700, 64, 300, 300 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (EditorPlacement::place (c.area, c.anchor, c.width, c.height), c.expected) << c.what;
}

TEST (InstrumentThumbnail, DarkAndFlatPicturesAreEmptyAndKeptPicturesAre320Wide)
{
    const auto filled = [] (int w, int h, juce::Colour colour, bool withDetail)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (colour);
        // The white block in the middle stands for an editor's controls: without such contrast a
        // picture counts as empty, whatever its colour.
        if (withDetail)
        {
            g.setColour (juce::Colours::white);
            g.fillRect (w / 4, h / 4, juce::jmax (1, w / 2), juce::jmax (1, h / 2));
        }
        return image;
    };

    struct Case
    {
        const char* what;
        juce::Image image;
        bool empty;
        int scaledWidth, scaledHeight;   // 0: dropped
    };
    // Heights follow the width, rounded down but at least 1: 40 * 320 / 1000 = 12.8 gives 12, and
    // 32 * 320 / 12000 = 0.85 gives 1. The two answers are independent: a black picture is empty
    // and still scales to 320 x 240, while the 31 pixel wide one has detail and is dropped.
    const Case cases[] = {
        { "31 x 200 is dropped", filled (31, 200, juce::Colours::darkslateblue, true), false, 0, 0 },
        { "1000 x 40 becomes 320 x 12", filled (1000, 40, juce::Colours::darkslateblue, true), false, 320, 12 },
        { "12000 x 32 becomes 320 x 1", filled (12000, 32, juce::Colours::darkslateblue, true), false, 320, 1 },
        { "black is dark", filled (400, 300, juce::Colours::black, false), true, 320, 240 },
        { "a window's flat grey background counts as dark", filled (400, 300, juce::Colour (0xff1a1a1c), false), true, 320, 240 },
        { "a flat bright picture is no editor either", filled (400, 300, juce::Colours::lightgrey, false), true, 320, 240 },
        { "an invalid image", juce::Image(), true, 0, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (InstrumentThumbnail::looksEmpty (c.image), c.empty) << c.what;
        const auto scaled = InstrumentThumbnail::scaledForThumbnail (c.image);
        // A dropped picture comes back as an invalid image, which the table writes as 0 x 0.
        EXPECT_EQ (scaled.isValid() ? scaled.getWidth() : 0, c.scaledWidth) << c.what;
        EXPECT_EQ (scaled.isValid() ? scaled.getHeight() : 0, c.scaledHeight) << c.what;
    }

    // Brightness is that of the strongest channel: 0x1c is 28, and 28 / 255 = 0.1098.
    EXPECT_NEAR (InstrumentThumbnail::averageBrightness (filled (400, 300, juce::Colour (0xff1a1a1c), false)), 0.11f, 0.005f);
    EXPECT_EQ (InstrumentThumbnail::averageBrightness (filled (7, 300, juce::Colours::white, false)), 0.0f) << "narrower than 8";
}

namespace
{
    /** Two loaded fixture plug-ins, a host whose pictures come after 100 ms, and a data folder of its own. */
    class PluginEditorWindows : public DataFolderTest
    {
    protected:
        void SetUp() override
        {
            // A skip here also skips the test's body, but googletest still calls TearDown, which
            // then finds no editor open and both plug-in pointers null.
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            host.thumbnailDelayMs = 100;
            juce::String error;
            synth = host.loadPlugin (describe (host, synthBundle()), 48000.0, 512, error);
            gain = host.loadPlugin (describe (host, gainBundle()), 48000.0, 512, error);
            ASSERT_NE (synth, nullptr) << error;
            ASSERT_NE (gain, nullptr) << error;
        }

        void TearDown() override
        {
            // An editor must be gone before its processor is destroyed. The fixture's members are
            // destroyed only after TearDown, so this is the moment to close the windows.
            host.closeAllPluginEditors();
        }

        std::vector<PluginHost::PluginEditorWindow*> windows() const
        {
            // Goes through JUCE's own list of top level windows and picks by type, so the tests
            // see what really exists and not what the host believes it has open.
            std::vector<PluginHost::PluginEditorWindow*> found;
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* window = dynamic_cast<PluginHost::PluginEditorWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    found.push_back (window);
            return found;
        }

        PluginHost host { false };
        // Declared after the host, so the instances are destroyed before it.
        std::unique_ptr<juce::AudioPluginInstance> synth, gain;
    };
}

TEST_F (PluginEditorWindows, OneWindowAtATimeAndTheSamePluginKeepsItsWindowWithoutANewPicture)
{
    // The generic editor is drawn by the host, so its picture is certain to come.
    const auto picture = AppBrand::instrumentThumbnailFile ("Fixture Gain");

    ASSERT_TRUE (host.showPluginEditor (gain.get(), "Bus - Fixture Gain", {}, "Fixture Gain"));
    auto* first = windows().at (0);
    EXPECT_TRUE (first->isAlwaysOnTop());
    EXPECT_EQ (first->getName(), "Bus - Fixture Gain");
    EXPECT_EQ (host.getOpenEditorPlugin(), gain.get());
    // The timer and the work it starts need the message loop, so waiting without pumping would
    // never see the file.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return picture.existsAsFile(); }, 10000));

    // The user closes it (hidden, kept) and opens it again: same window, where it was, no picture.
    picture.deleteFile();
    // A position set by hand tells a window that was kept from one that was placed again.
    first->setTopLeftPosition (40, 50);
    first->closeButtonPressed();
    EXPECT_FALSE (host.hasOpenPluginEditors());
    EXPECT_EQ (host.getOpenEditorPlugin(), nullptr);
    ASSERT_TRUE (host.showPluginEditor (gain.get(), "Bus - Fixture Gain", {}, "Fixture Gain"));
    ASSERT_EQ (windows(), (std::vector<PluginHost::PluginEditorWindow*> { first }));
    EXPECT_EQ (first->getPosition(), juce::Point<int> (40, 50));
    EXPECT_TRUE (host.hasOpenPluginEditors());
    // Firing the timers that fall due within the delay makes the missing file below meaningful:
    // the picture's moment has passed, it is not just still to come.
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (host.thumbnailDelayMs));   // a picture would have been taken by then
    EXPECT_FALSE (picture.existsAsFile());

    // Another plug-in's editor (its own, this time) replaces the window.
    juce::Component::SafePointer<juce::Component> firstWindow (first);
    ASSERT_TRUE (host.showPluginEditor (synth.get(), "Lead - Fixture Sine Synth", {}, {}));
    EXPECT_EQ (firstWindow, nullptr) << "deleted, not hidden";
    ASSERT_EQ (windows().size(), 1u);
    // A null cast means the content is not JUCE's generic editor but the one the synth brings
    // itself.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (windows().at (0)->getContentComponent()), nullptr);
    EXPECT_EQ (host.getOpenEditorPlugin(), synth.get());

    EXPECT_FALSE (host.showPluginEditor (nullptr, "none", {}, {}));
}

TEST_F (PluginEditorWindows, APluginWithoutAnEditorGetsTheGenericOneAndItsPicture)
{
    TestSupport::ScopedLogCapture log;
    const auto picture = AppBrand::instrumentThumbnailFile ("Gain / Test");

    ASSERT_TRUE (host.showPluginEditor (gain.get(), "Fixture Gain", { 100, 100, 1000, 700 }, "Gain / Test"));
    EXPECT_TRUE (log.contains ("PluginHost::showPluginEditor: plugin has no custom editor, using generic editor."));
    auto* window = windows().at (0);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()), nullptr);
    EXPECT_FALSE (window->getBounds().intersects (juce::Rectangle<int> (100, 100, 1000, 700))) << "beside the anchor";

    // The name given to the host holds a slash, so this also shows that such a name leads to a
    // file that can be written.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return picture.existsAsFile(); }, 10000));
    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 320);
    // The picture keeps the window's proportions, in whole numbers: a window of 400 x 300 would
    // give 300 * 320 / 400 = 240.
    EXPECT_EQ (image.getHeight(), juce::jmax (1, window->getHeight() * 320 / window->getWidth()));
    EXPECT_FALSE (InstrumentThumbnail::looksEmpty (image)) << "the sliders, not the window's background";
}

TEST_F (PluginEditorWindows, AWindowClosedOrDeletedBeforeThePictureLeavesNone)
{
    const auto picture = AppBrand::instrumentThumbnailFile ("Fixture Gain");
    // Set before the editor is shown, and long enough that the window is closed well before the
    // picture is due.
    host.thumbnailDelayMs = 300;

    ASSERT_TRUE (host.showPluginEditor (gain.get(), "Fixture Gain", {}, "Fixture Gain"));
    windows().at (0)->closeButtonPressed();
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (host.thumbnailDelayMs));
    EXPECT_FALSE (picture.existsAsFile());

    // The synth is shown under the same picture name, so one file serves both halves: first the
    // window is only hidden, now it is deleted with its timer still pending.
    ASSERT_TRUE (host.showPluginEditor (synth.get(), "Lead", {}, "Fixture Gain"));
    host.closeAllPluginEditors();
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (host.thumbnailDelayMs));
    EXPECT_FALSE (picture.existsAsFile());
    EXPECT_TRUE (windows().empty());
}
