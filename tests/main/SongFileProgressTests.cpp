// A large song file read or written behind the window: the window takes no input meanwhile, and a
// box shows how far the work is only once it lasts.
#include "app/PlacementChecks.h"
#include "app/foundation/L10n.h"
#include "main/ProgressBoxTiming.h"
#include "support/ScopedLanguage.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
// ran meanwhile): a key of the main window does nothing then (Space would play); the box, made once
// and kept, is up, titled for this work in the language of the moment and drawn centred in front of
// the main window's content, with no window of its own, when the work lasts; a work done before the
// box is due shows none. Afterwards the box is gone, the keys never left the main window, and Space
// plays again.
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
        bool whileLoading = false;   // the layer that dims the window while a song's processors load is up
    };
    const Case cases[] = {
        { "an open that lasts", Work::read, false, true },
        { "a copy kept that lasts, in Japanese", Work::keepCopy, true, true },
        { "a save done before its box is due", Work::write, false, false },
        { "an open done before its box is due, in Japanese", Work::read, true, false },
        { "a save that lasts after that", Work::write, false, true },
        { "a save that lasts while a song's processors start loading, in Japanese", Work::write, true, true, true },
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
                // A rebuild of the song's processors that starts meanwhile dims the window.
                if (c.whileLoading)
                    main.getLoadingOverlay().show (main);
                if (box != nullptr)
                {
                    EXPECT_EQ (box->getParentComponent(), &main) << "drawn in the main window's content";
                    EXPECT_EQ (box->getPeer(), program.window->getPeer()) << "a window of its own";
                    EXPECT_EQ (main.getChildren().getLast(), box) << "behind another part of the window";
                    const auto offset = box->getBounds().getCentre() - main.getLocalBounds().getCentre();
                    EXPECT_LE (std::abs (offset.x) + std::abs (offset.y), 1) << "off the centre by " << offset.toString();
                    EXPECT_TRUE (main.getLocalBounds().contains (box->getBounds()));
                    EXPECT_EQ (UiInput::messageOf (*box), file.getFileName());
                    EXPECT_TRUE (DesktopFocus::isOn (*program.window->getPeer())) << "the keys left the main window";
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
            SongFileProgress::read (main, file, work);
        else if (c.work == Work::write)
            SongFileProgress::write (main, file, SongFileProgress::kShownFromBytes, work);
        else
            SongFileProgress::keepCopy (main, file, SongFileProgress::kShownFromBytes, work);
        if (c.whileLoading)
            main.getLoadingOverlay().hide();

        EXPECT_TRUE (workRan);
        EXPECT_EQ (UiInput::findAlert (title), nullptr) << "the box stays after the work";
        // The keys are on the main window once the box has gone, with a window manager or without
        // one, wherever the pointer is.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return DesktopFocus::isOn (*program.window->getPeer()); }, PlacementChecks::kWindowManagerMs))
            << "the keys are not on the main window: " << DesktopFocus::describe();
        ASSERT_TRUE (UiInput::pressOnKeyboard (*program.window, space));
        EXPECT_TRUE (main.getTransport().isPlaying()) << "Space plays again afterwards";
        main.getTransport().stop();
    }
}

// The box shows, draws and goes while the X server answers no one else (another connection holds
// it): nothing in its show or hide waits for the server. On a busy machine each such wait lasts
// until the server gets a core, and the window froze for a chain of them at every large open, save
// and restore. In both languages.
TEST (SongFileProgress, TheBoxShowsAndGoesWithoutWaitingForTheXServer)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    PlacementChecks::ProgramWindow program;
    program.window->setBounds (120, 90, 1500, 1000);
    const auto file = largeFile (program.folder);
    ASSERT_TRUE (PlacementChecks::settled (*program.window));
    auto& main = program.main();
    const ProgressBoxTiming atOnce (0);
    // The box is made at its first show and kept: making it makes a window of the X server for a
    // moment.
    std::atomic<bool> madeOnce { false };
    SongFileProgress::setWhileBoxShows ([&] (juce::Component&) { madeOnce = true; });
    SongFileProgress::read (main, file, [&] (const std::function<void (double)>&)
    {
        while (! madeOnce)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    // The pointer over the window, as when a key or a click there asked for the work: what the
    // window draws may ask where it is.
    ASSERT_TRUE (X11Desktop::movePointer (main.getScreenBounds().getCentre()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
    {
        return main.isParentOf (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
    }, PlacementChecks::kWindowManagerMs));
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        // The work ends once the box has shown and been drawn.
        std::atomic<bool> drawn { false };
        SongFileProgress::setWhileBoxShows ([&] (juce::Component& box)
        {
            if (box.isShowing() && ! box.getBounds().isEmpty())
            {
                box.getPeer()->performAnyPendingRepaintsNow();
                drawn = true;
            }
        });
        bool gone = false;
        EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&]
        {
            SongFileProgress::read (main, file, [&] (const std::function<void (double)>&)
            {
                while (! drawn)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });
            main.getPeer()->performAnyPendingRepaintsNow();
            gone = UiInput::findAlert (L10n::text ("Opening Song", "曲を開いています")) == nullptr;
        }, 5000)) << "the box waited for the X server";
        SongFileProgress::setWhileBoxShows ({});
        EXPECT_TRUE (drawn);
        EXPECT_TRUE (gone);
    }
}
