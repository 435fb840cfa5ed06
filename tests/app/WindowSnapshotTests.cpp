/*
 * Opens real JUCE windows in this process, has WindowSnapshot::saveOpenWindows write them as PNG
 * files, and loads the files back to compare widths and single pixels. Given a component, the call
 * puts that component's window in the target file and the others beside it as "-2", "-3". Whatever
 * stands over the main window is expected in its picture too, so picture positions are worked out
 * from screen positions relative to that window. Each test works in its own fresh folder.
 */
#include "app/WindowSnapshot.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct PlainWindow : juce::DocumentWindow
    {
        PlainWindow (const juce::String& name, int width, int height)
            : juce::DocumentWindow (name, juce::Colours::darkgrey, juce::DocumentWindow::closeButton, true)
        {
            setSize (width, height);
            setVisible (true);
        }
    };

    // The black background and the width of 500 are what the first test looks for in the pictures,
    // so both must stay in step with it.
    struct Dialog : juce::DialogWindow
    {
        Dialog() : juce::DialogWindow ("Settings", juce::Colours::black, true, true)
        {
            setSize (500, 300);
            setVisible (true);
        }
    };

    // Decodes the file anew on each call. A missing or unreadable file gives a null image of width
    // 0, so the width checks fail instead of crashing.
    juce::Image load (const juce::File& file)
    {
        return juce::ImageFileFormat::loadFrom (file);
    }

    // One flat colour lets a single pixel tell the window's content from a menu drawn over it.
    struct Flat : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::limegreen); }
    };

    /** The open pop-up menu's window: a desktop component that is no top-level window. */
    juce::Component* openMenu()
    {
        auto& desktop = juce::Desktop::getInstance();
        // The first visible match is taken, so the tests keep only one menu open at a time.
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c->isVisible() && dynamic_cast<juce::TopLevelWindow*> (c) == nullptr)
                return c;
        return nullptr;
    }
}

TEST (WindowSnapshot, DialogsAreDrawnOverTheMainWindowAndOtherWindowsWrittenInTurn)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto folder = TestSupport::freshFolder ("window-snapshots");
    const auto target = folder.getChildFile ("shot.png");

    PlainWindow main ("main", 640, 480);
    main.setTopLeftPosition (0, 0);
    juce::Component content;
    content.setSize (640, 440);
    // Passing true resizes the window around its 640 x 440 content, so later checks compare with
    // main.getWidth() and not with 640.
    main.setContentNonOwned (&content, true);
    PlainWindow floating ("floating", 320, 200);
    PlainWindow hidden ("hidden", 100, 100);
    // It stays on the desktop but must not be counted: main and floating give 2, and no "-3" file
    // appears.
    hidden.setVisible (false);

    EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 2);
    EXPECT_EQ (load (target).getWidth(), main.getWidth()) << "the main component's window comes first";
    EXPECT_EQ (load (folder.getChildFile ("shot-2.png")).getWidth(), 320);
    EXPECT_FALSE (folder.getChildFile ("shot-3.png").exists());

    {
        // A dialog and an alert box over the main window: drawn into its picture where they
        // stand, and written beside it as well.
        Dialog dialog;
        dialog.setTopLeftPosition (40, 60);
        juce::AlertWindow box ("Question", "Sure?", juce::MessageBoxIconType::NoIcon);
        box.setSize (200, 100);
        box.setTopLeftPosition (400, 300);
        box.setVisible (true);
        // With this window hidden, the main window, the dialog and the box make up the expected 3.
        floating.setVisible (false);

        // Clearing the folder makes the file count below cover this one call only.
        folder.deleteRecursively();
        folder.createDirectory();
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 3);
        const auto image = load (target);
        EXPECT_EQ (image.getWidth(), main.getWidth());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
        // The order of the dialog and the box is left open, so their widths are added: 500 + 200 =
        // 700 either way round.
        EXPECT_EQ (load (folder.getChildFile ("shot-2.png")).getWidth() + load (folder.getChildFile ("shot-3.png")).getWidth(), 500 + 200);
        // The main window stands at (0, 0), so screen and picture positions agree. The dialog
        // starts at (40, 60), which puts this point 100 pixels right of and below its corner.
        EXPECT_EQ (image.getPixelAt (140, 160), juce::Colours::black) << "the dialog's background";
        // A box is centred over the window it opens from as it shows: it is drawn where it stands.
        const auto inBox = box.getScreenPosition() + juce::Point<int> (10, 85);
        EXPECT_EQ (image.getPixelAt (inBox.x, inBox.y), box.findColour (juce::AlertWindow::backgroundColourId)) << "the box";

        // Without a main component a dialog is written alone.
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, nullptr), 1);
        // The file held the wider main window before, so a width of 500 also shows that it was
        // replaced.
        EXPECT_EQ (load (target).getWidth(), 500);
    }

    main.clearContentComponent();
    EXPECT_EQ (WindowSnapshot::saveOpenWindows (folder.getChildFile ("missing/shot.png"), nullptr), 0)
        << "a snapshot that cannot be written is skipped";
}

TEST (WindowSnapshot, AnOpenMenuIsDrawnOverTheMainWindowWhereItStands)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto folder = TestSupport::freshFolder ("window-snapshot-menu");
    const auto target = folder.getChildFile ("shot.png");

    PlainWindow main ("main", 640, 480);
    Flat content;
    content.setSize (640, 440);
    main.setContentNonOwned (&content, true);

    juce::PopupMenu menu;
    menu.addItem (1, "First command");
    menu.addItem (2, "Second command");
    const auto anchor = content.localPointToGlobal (juce::Point<int> (100, 100));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ anchor.x, anchor.y, 1, 1 }));
    // The menu opens asynchronously, so messages must run before it has a window to measure.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return openMenu() != nullptr && openMenu()->isShowing(); }, 10000));

    // Taken while the menu is still open, and shifted by the window's corner to give picture
    // coordinates.
    const auto menuArea = openMenu()->getScreenBounds() - main.getScreenPosition();
    EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 1) << "the menu is no window of its own";
    const auto image = load (target);
    // The menu is closed before the assertions below, which may end the test early and would leave
    // it open for the next one.
    juce::PopupMenu::dismissAllActiveMenus();
    TestSupport::pumpMessagesUntil ([] { return openMenu() == nullptr; }, 10000);

    ASSERT_TRUE (image.isValid());
    // A pixel outside the image reads as transparent, which would pass the "not lime green" check
    // without proving anything.
    ASSERT_TRUE (image.getBounds().contains (menuArea.getCentre()));
    EXPECT_NE (image.getPixelAt (menuArea.getCentreX(), menuArea.getCentreY()), juce::Colours::limegreen) << "the menu covers the window";
    const auto beside = content.localPointToGlobal (juce::Point<int> (600, 400)) - main.getScreenPosition();
    ASSERT_FALSE (menuArea.contains (beside));
    EXPECT_EQ (image.getPixelAt (beside.x, beside.y), juce::Colours::limegreen) << "the window shows beside the menu";
    main.clearContentComponent();
}
