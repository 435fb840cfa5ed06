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

    struct Dialog : juce::DialogWindow
    {
        Dialog() : juce::DialogWindow ("Settings", juce::Colours::black, true, true)
        {
            setSize (500, 300);
            setVisible (true);
        }
    };

    juce::Image load (const juce::File& file)
    {
        return juce::ImageFileFormat::loadFrom (file);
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
    main.setContentNonOwned (&content, true);
    PlainWindow floating ("floating", 320, 200);
    PlainWindow hidden ("hidden", 100, 100);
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
        floating.setVisible (false);

        folder.deleteRecursively();
        folder.createDirectory();
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 3);
        const auto image = load (target);
        EXPECT_EQ (image.getWidth(), main.getWidth());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
        EXPECT_EQ (load (folder.getChildFile ("shot-2.png")).getWidth() + load (folder.getChildFile ("shot-3.png")).getWidth(), 500 + 200);
        EXPECT_EQ (image.getPixelAt (140, 160), juce::Colours::black) << "the dialog's background";
        EXPECT_EQ (image.getPixelAt (410, 385), box.findColour (juce::AlertWindow::backgroundColourId)) << "the box";

        // Without a main component a dialog is written alone.
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, nullptr), 1);
        EXPECT_EQ (load (target).getWidth(), 500);
    }

    main.clearContentComponent();
    EXPECT_EQ (WindowSnapshot::saveOpenWindows (folder.getChildFile ("missing/shot.png"), nullptr), 0)
        << "a snapshot that cannot be written is skipped";
}
