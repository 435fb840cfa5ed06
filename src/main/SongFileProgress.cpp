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

    /** The box: an alert box's look, drawn as a child of the component it shows over rather than
        as a window of its own. A window of its own, shown and hidden, moved the keyboard focus
        between windows and made the framework and the window manager ask the X server about
        focus, bounds, stacking and properties a score of times, each a wait for the server (on a
        busy machine, for as long as the server waits for a core). A child shows and hides with a
        repaint, and the keys stay where they were. */
    class BoxWindow final : public juce::AlertWindow
    {
    public:
        BoxWindow() : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon)
        {
            removeFromDesktop();
            // Above the other children of the component it shows over, the loading overlay too.
            setAlwaysOnTop (true);
        }

    private:
        // A window's own visibility handling (focus and activation) does not apply to a child.
        void visibilityChanged() override {}
    };

    /** The box a large song file is read or written behind: a title, the file's name and a bar.
        The box that comes first is kept, hidden, for every later read or write: the framework
        makes a new box a window of the X server for a moment, even one drawn as a child. The kept
        box goes at shutdown. */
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
            work is thrown here. Meanwhile the program's windows take no input (an invisible modal
            component takes it), and once the work has lasted `showAfterMs` the box, titled `title`
            and naming `file`, shows centred in front of `over`: work done sooner shows no box. */
        void run (juce::Component& over, const juce::String& title, const juce::File& file,
                  const ProjectManager::ReadWithProgress& work, int showAfterMs)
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

            // The blocker is modal throughout, the box never: no focus, stacking or activation
            // moves between them as the box shows and hides.
            juce::Component blocker;
            blocker.enterModalState (false);
            const auto showAt = juce::Time::getMillisecondCounterHiRes() + showAfterMs;
            const juce::Component::SafePointer<juce::Component> shownOver (&over);
            while (! done)
            {
                if (! window->isVisible() && shownOver != nullptr && juce::Time::getMillisecondCounterHiRes() >= showAt)
                    show (*shownOver, title, file);
                MessageLoopWait::runReadyOrWait (5);
                shownProgress = reported;
                if (window->isVisible() && whileBoxShows)
                    whileBoxShows (*window);
            }
            worker.join();
            window->setVisible (false);
            blocker.exitModalState (0);
            if (failure != nullptr)
                std::rethrow_exception (failure);
        }

    private:
        void show (juce::Component& over, const juce::String& title, const juce::File& file)
        {
            window->setName (title);
            // The text a screen reader speaks joins the title with the message when the message
            // changes: the same file's name again must still be read with this title.
            window->setMessage ({});
            window->setMessage (file.getFileName());
            over.addChildComponent (*window);
            window->toFront (false);
            window->sendLookAndFeelChange();   // laid out anew for this title and message
            window->setCentrePosition (over.getLocalBounds().getCentre());
            window->setVisible (true);
        }

        std::atomic<double> reported { 0.0 };
        double shownProgress = 0.0;   // the bar's, message thread
        std::unique_ptr<juce::AlertWindow> window;
        bool inUse = false;
    };

    JUCE_IMPLEMENT_SINGLETON (ProgressBox)

    int showBoxAfterMs = SongFileProgress::kBoxAfterMs;

    void run (juce::Component& over, const juce::String& title, const juce::File& file, juce::int64 bytes,
              const ProjectManager::ReadWithProgress& work)
    {
        if (bytes < SongFileProgress::kShownFromBytes)
        {
            work ({});
            return;
        }
        // The kept box, unless a read or write runs behind it already (this one started meanwhile).
        if (auto& kept = *ProgressBox::getInstance(); ! kept.isInUse())
            kept.run (over, title, file, work, showBoxAfterMs);
        else
            std::make_unique<ProgressBox>()->run (over, title, file, work, showBoxAfterMs);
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

    void read (juce::Component& over, const juce::File& file, const ProjectManager::ReadWithProgress& readFile)
    {
        run (over, L10n::text ("Opening Song", "曲を開いています"), file, file.getSize(), readFile);
    }

    void write (juce::Component& over, const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile)
    {
        run (over, L10n::text ("Saving Song", "曲を保存しています"), file, bytes, writeFile);
    }

    void keepCopy (juce::Component& over, const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile)
    {
        run (over, L10n::text ("Keeping a Copy of the Song", "曲のコピーを残しています"), file, bytes, writeFile);
    }
}
