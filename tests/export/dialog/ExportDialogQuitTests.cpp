/*
 * Asks the window to close while a long audio export is running. The quit has to wait: the close
 * cancels the run, and the quit request arrives while messages are being dispatched, once the run
 * has ended, with no target file left behind.
 */
#include "app/WindowTestSupport.h"
#include "export/dialog/ExportDialogComponent.h"
#include "export/dialog/ExportDialogTestSupport.h"

#include "support/ScopedLanguage.h"

using namespace WindowTestSupport;

namespace
{
    class QuitDuringExport : public WindowTest {};
}

TEST_F (QuitDuringExport, TheQuitCancelsTheExportAndFollowsOnceTheRunHasEnded)
{
    const ScopedLanguage english (false);
    main().getProject() = ExportDialogTestSupport::beatSong (2, 600);
    main().getBackupManager().resetBaseline (main().getProject());
    main().getTransport().seek (1440);

    auto& dialog = *main().getExportDialog();
    dialog.showAudioExport();
    const auto target = folder.getChildFile ("long.wav");
    dialog.startExport (target, false);
    ASSERT_TRUE (dialog.isExportRunning());
    // Moved during the run on purpose: finding 1440 at the end shows that the playhead was put
    // back, not merely left alone.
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
