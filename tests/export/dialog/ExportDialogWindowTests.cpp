/*
 * Runs the export dialog inside the application window, once through the file chooser and once
 * against a request to close. The first test clicks its way to a written file and counts posted
 * callbacks to show that the message loop keeps turning during the run. The second starts a long
 * export directly, asks the window to close, and expects the quit to come only after the run has
 * stopped, with no file left and the playhead back in place.
 */
#include "app/WindowTestSupport.h"
#include "export/dialog/ExportDialogComponent.h"
#include "export/dialog/ExportDialogTestSupport.h"

#include "support/ScopedLanguage.h"

using namespace WindowTestSupport;

namespace
{
    class ExportInTheWindow : public WindowTest
    {
    protected:
        /** The open file chooser box of our own (the desktop has no zenity or kdialog here), or null. */
        static juce::FileChooserDialogBox* findChooserBox()
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    return box;
            return nullptr;
        }

        // Searches depth first below parent, which is not tested itself: a child is tried before
        // its own descendants, and those before its next sibling. Null when nothing matches.
        template <typename Child>
        static Child* findChild (juce::Component& parent, std::function<bool (Child&)> matches)
        {
            for (auto* child : parent.getChildren())
            {
                if (auto* found = dynamic_cast<Child*> (child); found != nullptr && matches (*found))
                    return found;
                if (auto* deeper = findChild<Child> (*child, matches))
                    return deeper;
            }
            return nullptr;
        }
    };
}

TEST_F (ExportInTheWindow, TheExportButtonAsksForAFileAndTheExportWritesItWhileTheWindowRuns)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser cannot be answered from here";

    const ScopedLanguage english (false);
    main().getProject() = ExportDialogTestSupport::beatSong (2, 60);
    main().showAudioExportDialog();
    auto& dialog = *main().getExportDialog();
    const auto proposed = dialog.getChooserStartFile();
    EXPECT_EQ (proposed.getFileName(), "Song.wav");
    // A file left here would satisfy the existsAsFile checks below before the export had written
    // anything.
    proposed.deleteFile();
    proposed.getParentDirectory().createDirectory();

    dynamic_cast<juce::Button*> (dialog.findChildWithID ("exportButton"))->triggerClick();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findChooserBox() != nullptr; }, 20000));
    auto* save = findChild<juce::TextButton> (*findChooserBox(), [] (juce::TextButton& b) { return b.getButtonText() == "Save"; });
    ASSERT_NE (save, nullptr);
    save->triggerClick();

    // The run starts (on a loaded machine it may already have ended by the time the loop looks).
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return dialog.isExportRunning() || proposed.existsAsFile(); }, 20000));
    // The message loop runs on while the worker renders.
    int posted = 0, delivered = 0;
    // The cap of 2000 posts ends the loop even if the run does not; the wait after it then
    // decides.
    while (dialog.isExportRunning() && posted < 2000)
    {
        ++posted;
        juce::MessageManager::callAsync ([&delivered] { ++delivered; });
        pump (5);
    }
    // The last callback may still be queued when the loop ends, hence one less. A run that ended
    // before the loop gives 0 >= -1, which also holds.
    EXPECT_GE (delivered, posted - 1);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! dialog.isExportRunning(); }, 60000));
    EXPECT_TRUE (proposed.existsAsFile());
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (ExportInTheWindow, AQuitCancelsTheExportAndFollowsOnceTheRunHasEnded)
{
    const ScopedLanguage english (false);
    // 600 seconds make 1200 beats a track, long enough for the run to be still going when the
    // close is requested.
    main().getProject() = ExportDialogTestSupport::beatSong (2, 600);
    main().getBackupManager().resetBaseline (main().getProject());
    main().getTransport().seek (1440);

    auto& dialog = *main().getExportDialog();
    dialog.showAudioExport();
    const auto target = folder.getChildFile ("long.wav");
    dialog.startExport (target, false);
    ASSERT_TRUE (dialog.isExportRunning());
    // Moves the playhead during the run. The end of the test expects 1440, the position from
    // before the export, and not this one.
    main().getTransport().seek (5000);

    window->requestClose();
    EXPECT_EQ (quitRequests, 0) << "no quit while the worker runs";
    EXPECT_TRUE (dialog.isExportRunning());

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return quitRequests > 0; }, 60000));
    EXPECT_EQ (quitRequests, 1);
    EXPECT_FALSE (dialog.isExportRunning());
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (main().getTransport().getPlayheadTick(), 1440);
    EXPECT_FALSE (main().getTransport().isPlaying());

    // Without an export the quit is immediate.
    window->requestClose();
    EXPECT_EQ (quitRequests, 2);
}
