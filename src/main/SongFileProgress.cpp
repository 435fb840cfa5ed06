#include "main/SongFileProgress.h"

#include "app/foundation/L10n.h"
#include "app/foundation/MessageLoopWait.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace
{
    /** For tests (SongFileProgress::setWhileBoxShows). */
    std::function<void (juce::Component&)> whileBoxShows;

    /** The box's window, shown by its map alone, which stands it in front of the program's
        windows: the framework would bring a window it shows to the front and into the focus in
        its own way, which waits for the X server several times over (on a busy machine each wait
        lasts until the server gets a core). The window manager gives the focus to a window it
        shows; the program's windows take no input meanwhile anyway. */
    class BoxWindow final : public juce::AlertWindow
    {
    public:
        BoxWindow() : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon) {}

    private:
        void visibilityChanged() override {}
    };

    /** The box a large song file is read or written behind: a title, the file's name and a bar.
        The box that comes first is kept, hidden, for every later read or write: a box made anew
        each time cost the window's thread a new window of the X server and of the window manager
        each time (round trips that, on a busy machine, each wait for the server to get a core),
        longer than a read of some megabytes. The kept box goes at shutdown. */
    class ProgressBox : private juce::DeletedAtShutdown
    {
    public:
        ProgressBox()
            : window (std::make_unique<BoxWindow>())
        {
            window->setEscapeKeyCancels (false);
            window->addProgressBarComponent (shownProgress);
        }

        ~ProgressBox() override { clearSingletonInstance(); }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ProgressBox)

        bool isInUse() const noexcept { return inUse; }

        /** Runs `work` on a thread of its own and returns once it is done; an exception of the
            work is thrown here. Meanwhile the program's windows take no input (a modal blocker),
            and once the work has lasted `showAfterMs` the box, titled `title` and naming `file`,
            stands in front of them: work done sooner shows no box at all, whose window would cost
            the window's thread more than the work. */
        void run (const juce::String& title, const juce::File& file, const ProjectManager::ReadWithProgress& work, int showAfterMs)
        {
            const juce::ScopedValueSetter<bool> busy (inUse, true);
            reported = 0.0;
            shownProgress = 0.0;

            std::atomic<bool> done { false };
            std::exception_ptr failure;
            std::thread worker ([&]
            {
                try
                {
                    work ([this] (double progress) { reported = progress; });
                }
                catch (...)
                {
                    failure = std::current_exception();
                }
                done = true;
            });

            // Until the box shows, an invisible modal component takes the windows' input; the
            // box then takes it over and goes as any box goes (the keys back to the window).
            juce::Component blocker;
            blocker.enterModalState (false);
            const auto showAt = juce::Time::getMillisecondCounterHiRes() + showAfterMs;
            while (! done)
            {
                if (! window->isVisible() && juce::Time::getMillisecondCounterHiRes() >= showAt)
                {
                    show (title, file);
                    blocker.exitModalState (0);
                }
                MessageLoopWait::runReadyOrWait (5);
                shownProgress = reported;
                if (window->isVisible() && whileBoxShows)
                    whileBoxShows (*window);
            }
            worker.join();
            blocker.exitModalState (0);
            if (window->isVisible())
            {
                window->exitModalState (0);
                window->setVisible (false);
            }
            if (failure != nullptr)
                std::rethrow_exception (failure);
        }

    private:
        void show (const juce::String& title, const juce::File& file)
        {
            window->setName (title);
            // The text a screen reader speaks joins the title with the message when the message
            // changes: the same file's name again must still be read with this title.
            window->setMessage ({});
            window->setMessage (file.getFileName());
            window->sendLookAndFeelChange();   // laid out anew for this title and message
            window->enterModalState (false);
        }

        std::atomic<double> reported { 0.0 };
        double shownProgress = 0.0;   // the bar's, message thread
        std::unique_ptr<juce::AlertWindow> window;
        bool inUse = false;
    };

    JUCE_IMPLEMENT_SINGLETON (ProgressBox)

    int showBoxAfterMs = SongFileProgress::kBoxAfterMs;

    void run (const juce::String& title, const juce::File& file, juce::int64 bytes, const ProjectManager::ReadWithProgress& work)
    {
        if (bytes < SongFileProgress::kShownFromBytes)
        {
            work ({});
            return;
        }
        // The kept box, unless a read or write runs behind it already (this one started meanwhile).
        if (auto& kept = *ProgressBox::getInstance(); ! kept.isInUse())
            kept.run (title, file, work, showBoxAfterMs);
        else
            std::make_unique<ProgressBox>()->run (title, file, work, showBoxAfterMs);
    }
}

namespace SongFileProgress
{
    void setBoxAfterMs (int ms)
    {
        showBoxAfterMs = ms;
    }

    void setWhileBoxShows (std::function<void (juce::Component& box)> call)
    {
        whileBoxShows = std::move (call);
    }

    void read (const juce::File& file, const ProjectManager::ReadWithProgress& readFile)
    {
        run (L10n::text ("Opening Song", "曲を開いています"), file, file.getSize(), readFile);
    }

    void write (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile)
    {
        run (L10n::text ("Saving Song", "曲を保存しています"), file, bytes, writeFile);
    }

    void keepCopy (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile)
    {
        run (L10n::text ("Keeping a Copy of the Song", "曲のコピーを残しています"), file, bytes, writeFile);
    }
}
