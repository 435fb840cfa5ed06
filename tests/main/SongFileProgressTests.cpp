// A large song file read or written behind the window: the window takes no input meanwhile, and a
// box shows how far the work is only once it lasts.
#include "app/PlacementChecks.h"
#include "app/foundation/L10n.h"
#include "main/ProgressBoxTiming.h"
#include "support/ScopedLanguage.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int kNeverMs = 24 * 60 * 60 * 1000;

    /** A file of the size from which a song file is read on a worker. */
    juce::File largeFile (const juce::File& folder)
    {
        const auto file = folder.getChildFile ("Symphony Sketches.tesk");
        juce::FileOutputStream out (file);
        out.setPosition (SongFileProgress::kShownFromBytes);
        out.writeByte (0);
        return file;
    }
}

// Each read or write runs on a worker held until the window's thread has looked (from a call it
// ran meanwhile): a key of the main window does nothing then (Space would play); the box, whose
// window is made once and kept, is up, titled for this work in the language of the moment and
// centred over the main window in front of it, when the work lasts; a work done before the box is
// due shows none. Afterwards the box is gone and Space plays again.
TEST (SongFileProgress, TheWindowTakesNoInputWhileALargeFileIsReadAndItsBoxShowsOnlyWhenTheWorkLasts)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    enum class Work { read, write, keepCopy };
    struct Case
    {
        const char* name;
        Work work;
        bool japanese;
        bool lasts;
    };
    const Case cases[] = {
        { "an open that lasts", Work::read, false, true },
        { "a copy kept that lasts, in Japanese", Work::keepCopy, true, true },
        { "a save done before its box is due", Work::write, false, false },
        { "an open done before its box is due, in Japanese", Work::read, true, false },
        { "a save that lasts after that", Work::write, false, true },
    };

    PlacementChecks::ProgramWindow program;
    program.window->setBounds (120, 90, 1500, 1000);
    const auto file = largeFile (program.folder);
    ASSERT_TRUE (PlacementChecks::settled (*program.window));
    auto& main = program.main();
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedLanguage language (c.japanese);
        const ProgressBoxTiming timing (c.lasts ? 0 : kNeverMs);
        const auto title = c.work == Work::read    ? L10n::text ("Opening Song", "曲を開いています")
                         : c.work == Work::write   ? L10n::text ("Saving Song", "曲を保存しています")
                                                   : L10n::text ("Keeping a Copy of the Song", "曲のコピーを残しています");
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return DesktopFocus::keysReach (*program.window->getPeer()); }, PlacementChecks::kWindowManagerMs))
            << DesktopFocus::describe();

        juce::WaitableEvent looked;
        bool workRan = false;
        juce::MessageManager::callAsync ([&]
        {
            if (c.lasts)
            {
                auto* box = UiInput::waitForAlert (title, PlacementChecks::kWindowManagerMs);
                EXPECT_NE (box, nullptr) << "no box while the work lasts";
                if (box != nullptr)
                {
                    EXPECT_TRUE (PlacementChecks::settled (*box));
                    PlacementChecks::expectCentredOverAndInFront (*box, *program.window);
                    EXPECT_EQ (UiInput::messageOf (*box), file.getFileName());
                    // Whether the box and the window show (asked by each component as the box shows
                    // and hides) is answered without waiting for the X server.
                    bool bothShowing = false;
                    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&]
                    {
                        return X11Desktop::answeredWhileServerIsHeld ([&] { bothShowing = box->isShowing() && program.window->isShowing(); }, 1000);
                    }, 20000)) << "each question waited for the server";
                    EXPECT_TRUE (bothShowing);
                }
            }
            else
            {
                EXPECT_EQ (UiInput::findAlert (title), nullptr) << "a box before it is due";
            }
            EXPECT_TRUE (UiInput::pressOnKeyboard (*program.window, space));
            EXPECT_FALSE (main.getTransport().isPlaying()) << "a key reached the window meanwhile";
            looked.signal();
        });
        const ProjectManager::ReadWithProgress work = [&] (const std::function<void (double)>& onProgress)
        {
            if (onProgress)
                onProgress (0.5);
            looked.wait();
            workRan = true;
        };
        if (c.work == Work::read)
            SongFileProgress::read (file, work);
        else if (c.work == Work::write)
            SongFileProgress::write (file, SongFileProgress::kShownFromBytes, work);
        else
            SongFileProgress::keepCopy (file, SongFileProgress::kShownFromBytes, work);

        EXPECT_TRUE (workRan);
        EXPECT_EQ (UiInput::findAlert (title), nullptr) << "the box stays after the work";
        // The keys come back to the main window once the box has gone, with a window manager or
        // without one, wherever the pointer is.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return DesktopFocus::isOn (*program.window->getPeer()); }, PlacementChecks::kWindowManagerMs))
            << "the keys do not come back to the main window: " << DesktopFocus::describe();
        ASSERT_TRUE (UiInput::pressOnKeyboard (*program.window, space));
        EXPECT_TRUE (main.getTransport().isPlaying()) << "Space plays again afterwards";
        main.getTransport().stop();
    }
}
