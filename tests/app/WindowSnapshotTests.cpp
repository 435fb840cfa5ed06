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

TEST (WindowSnapshot, AnOpenDialogIsWrittenAloneElseEveryVisibleWindowInTurn)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto folder = TestSupport::freshFolder ("window-snapshots");
    const auto target = folder.getChildFile ("shot.png");

    PlainWindow main ("main", 640, 480);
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
        Dialog dialog;
        folder.deleteRecursively();
        folder.createDirectory();
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 1);
        EXPECT_EQ (load (target).getWidth(), 500);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

        juce::AlertWindow form ("Edit", {}, juce::MessageBoxIconType::NoIcon);
        form.setSize (360, 200);
        form.setVisible (true);
        EXPECT_EQ (WindowSnapshot::saveOpenWindows (target, &content), 1);
        EXPECT_EQ (load (target).getWidth(), 360) << "an alert box over the dialog is what the user looks at";
    }

    main.clearContentComponent();
    EXPECT_EQ (WindowSnapshot::saveOpenWindows (folder.getChildFile ("missing/shot.png"), nullptr), 0)
        << "a snapshot that cannot be written is skipped";
}
