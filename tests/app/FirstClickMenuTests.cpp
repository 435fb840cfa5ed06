// The first click into a window beside the main one, while the main window holds the keys, opens
// the list or menu it was made for, and the list stays open: real clicks through the X server,
// the window manager seeing each first.
#include "editors/DrumSequencerComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "support/ScopedLanguage.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/X11Desktop.h"

#include "WindowKinds.h"
#include "WindowTestSupport.h"

#include <typeinfo>

namespace
{
    /** The first component of type T showing inside `parent`, or null. */
    template <typename T>
    T* firstShowing (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<T*> (child); found != nullptr && found->isShowing())
                return found;
            if (auto* inner = firstShowing<T> (*child))
                return inner;
        }
        return nullptr;
    }

    /** The component with this ID showing inside `parent`, or null. */
    juce::Component* showingWithId (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id && child->isShowing())
                return child;
            if (auto* inner = showingWithId (*child, id))
                return inner;
        }
        return nullptr;
    }

    /** The window of the program with this title on the screen, or null. */
    juce::TopLevelWindow* shownWindow (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isShowing())
                return window;
        return nullptr;
    }

    /** The list or menu open now (the framework's menu window names itself "menu"), or null. */
    juce::Component* openMenu()
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal->getName() == "menu" && modal->isShowing() ? modal : nullptr;
    }

    bool holdsTheKeys (juce::Component& window)
    {
        return window.getPeer() != nullptr && DesktopFocus::keysReach (*window.getPeer());
    }

    juce::String whereTheKeysAre()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return DesktopFocus::describe() + "; the program's focus on "
               + (focused != nullptr ? juce::String (typeid (*focused).name()) : juce::String ("nothing"))
               + (juce::Process::isForegroundProcess() ? "; in front" : "; not in front");
    }

    /** The middle of the part of `control` its window shows (a note grid is taller than its view). */
    juce::Point<int> middleOfShownPart (juce::Component& control)
    {
        auto shown = control.getLocalBounds();
        for (auto* around = control.getParentComponent(); around != nullptr; around = around->getParentComponent())
            shown = shown.getIntersection (control.getLocalArea (around, around->getLocalBounds()));
        return shown.getCentre();
    }

    /** Counts the presses of a mouse button on a component or inside it while it exists. */
    struct PressCount : private juce::MouseListener
    {
        explicit PressCount (juce::Component& c) : component (&c) { c.addMouseListener (this, true); }
        ~PressCount() override
        {
            if (component != nullptr)
                component->removeMouseListener (this);
        }
        void mouseDown (const juce::MouseEvent&) override { ++count; }
        juce::Component::SafePointer<juce::Component> component;
        int count = 0;
    };

    /** A control in a window beside the main one that opens a list or a menu. */
    struct Door
    {
        const char* kind;   // WindowKinds::Kind::what
        const char* what;
        std::function<juce::Component* (juce::Component& window)> find;
        bool rightClick = false;
    };

    juce::Component* trackBox (juce::Component& window)
    {
        auto* roll = firstShowing<PianoRollComponent> (window);
        return roll != nullptr ? &roll->getTrackChooser() : nullptr;
    }

    juce::Component* gridBox (juce::Component& window)
    {
        auto* roll = firstShowing<PianoRollComponent> (window);
        return roll != nullptr ? &roll->getGridSelector() : nullptr;
    }

    juce::Component* noteGrid (juce::Component& window) { return firstShowing<NoteGridComponent> (window); }

    juce::Component* stepCountBox (juce::Component& window)
    {
        auto* drums = firstShowing<DrumSequencerComponent> (window);
        return drums != nullptr ? &drums->getStepCountBox() : nullptr;
    }

    /** Every window beside the main one that holds a list box or a menu, each with its doors. */
    const Door doors[] = {
        { "the detached editor panel", "the piano roll's track box", trackBox },
        { "the detached editor panel", "the piano roll's grid box", gridBox },
        { "the detached editor panel", "the note grid's menu (right click)", noteGrid, true },
        { "the MIDI editor", "its track box", trackBox },
        { "the MIDI editor", "the note grid's menu (right click)", noteGrid, true },
        { "the drum sequencer", "its step count box", stepCountBox },
        { "the detached assistant panel", "the mode menu button", [] (juce::Component& w) { return showingWithId (w, "modeButton"); } },
        { "the detached assistant panel", "the sessions menu button", [] (juce::Component& w) { return showingWithId (w, "sessionButton"); } },
    };

    /** How often each door is tried: a first click lost its list about once in ten. */
    constexpr int kFirstClicksPerDoor = 6;


    class FirstClickBesideTheMainWindow : public WindowTestSupport::WindowTest
    {
    protected:
        /** A click on the main window's title bar, as a user gives it the keys; waits until they
            are there and a window manager, where one runs, calls it the active window. */
        testing::AssertionResult clickIntoTheMainWindow()
        {
            if (! X11Desktop::click (*window, { window->getWidth() / 8, MainWindow::kTitleBarHeight / 2 }))
                return testing::AssertionFailure() << "the title bar never showed";
            const auto withWindowManager = X11Desktop::windowManagerRuns();
            if (! TestSupport::pumpMessagesUntil ([this, withWindowManager]
                {
                    auto* peer = window->getPeer();
                    return peer != nullptr && DesktopFocus::keysReach (*peer) && (! withWindowManager || DesktopFocus::isActive (*peer));
                }, 20000))
                return testing::AssertionFailure() << "the click gave the main window no keys (" << whereTheKeysAre() << ")";
            return testing::AssertionSuccess();
        }
    };
}

// Each door of each window beside the main one, clicked while the main window holds the keys
// (given to it by a click on its title bar just before), opens its list or menu at the first click,
// and the list is still open once that window holds the keys; neither click changes the song. Many
// times over, English and Japanese; with the song settled, and in the first moment after song B
// opened over song A, the load's rebuild held throughout (B then loads as its file holds it).
TEST_F (FirstClickBesideTheMainWindow, OpensTheListOrMenuAndItStaysOpen)
{
    const auto video = WindowKinds::makeVideo (TestSupport::freshFolder ("first-click-video"));
    const auto kinds = WindowKinds::every (video);
    const auto withWindowManager = X11Desktop::windowManagerRuns();
    int loads = 0;
    for (const auto moment : { WindowKinds::Moment::settled, WindowKinds::Moment::whileSongLoads })
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& door : doors)
        {
            const bool whileLoading = moment == WindowKinds::Moment::whileSongLoads;
            SCOPED_TRACE (juce::String (door.kind) + ", " + door.what + (japanese ? ", Japanese" : ", English")
                          + (whileLoading ? ", while a song loads" : ""));
            const auto kind = std::find_if (kinds.begin(), kinds.end(), [&door] (const auto& k) { return juce::String (k.what) == door.kind; });
            ASSERT_NE (kind, kinds.end());
            openWindow();
            auto& main = this->main();
            window->setBounds (10, 40, 900, 700 + MainWindow::kTitleBarHeight);
            WindowKinds::SongLoadHeld load (TestSupport::freshFolder ("first-click-load-" + juce::String (++loads)));
            if (whileLoading)
                load.open (main);
            else
                WindowKinds::openSongOfEveryKind (main, folder);
            ASSERT_FALSE (HasFatalFailure());
            const auto song = main.getProject().toJson();
            const auto songFile = main.getProjectManager().currentFile.loadFileAsString();
            kind->open (main);
            juce::Component::SafePointer<juce::TopLevelWindow> beside;
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { beside = shownWindow (kind->title()); return beside != nullptr; }, 20000));
            // Beside the main window, as a user keeps it: a click into either leaves the other in sight.
            // Laid out where the server shows it, clear of the main window (asked again while the
            // window still takes the place it opens at).
            beside->setSize (900, 700);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
            {
                if (beside == nullptr)
                    return false;
                if (beside->getPosition() != juce::Point<int> (960, 40))
                    beside->setTopLeftPosition (960, 40);
                const auto shown = X11Desktop::placeOnScreen (*beside);
                return ! shown.isEmpty() && shown == beside->getBounds() && ! shown.intersects (X11Desktop::frameOnScreen (*window));
            }, 20000)) << "the window stands beside the main one: " << X11Desktop::placeOnScreen (*beside).toString() << ", "
                       << beside->getBounds().toString() << ", main " << X11Desktop::frameOnScreen (*window).toString();
            ASSERT_TRUE (UiInput::readDisplayNotices (*beside));
            // A click the window manager still took for itself, or that met a control still moving
            // into its place, is no first click on the control: it is clicked again, a few times.
            for (int attempt = 0, clicks = 0; attempt < kFirstClicksPerDoor; ++attempt)
            {
                SCOPED_TRACE ("first click " + juce::String (attempt + 1));
                ASSERT_TRUE (clickIntoTheMainWindow());
                ASSERT_TRUE (UiInput::readDisplayNotices (*window));
                ASSERT_TRUE (beside != nullptr);
                auto* control = door.find (*beside);
                ASSERT_NE (control, nullptr);
                PressCount presses (*control);
                ASSERT_TRUE (door.rightClick ? X11Desktop::rightClick (*control, middleOfShownPart (*control))
                                             : X11Desktop::click (*control, middleOfShownPart (*control)));
                // A window manager holds a click on a window without the keys until it has given it them.
                if (! TestSupport::pumpMessagesUntil ([&presses] { return presses.count > 0 || openMenu() != nullptr; }, 5000))
                {
                    ASSERT_LT (++clicks, 2 * kFirstClicksPerDoor) << "the clicks never reached the control (" << whereTheKeysAre() << ")";
                    --attempt;
                    continue;
                }

                // Without a window manager a click on a control that takes no keys leaves them where
                // they were. Watched at every turn of the message loop: a list that opens and closes by itself
                // fails at once.
                bool opened = false, closedByItself = false;
                TestSupport::pumpMessagesUntil ([&]
                {
                    const auto open = openMenu() != nullptr;
                    closedByItself = closedByItself || (opened && ! open);
                    opened = opened || open;
                    return closedByItself || (open && (holdsTheKeys (*beside) || ! withWindowManager) && juce::Process::isForegroundProcess());
                }, 10000);
                ASSERT_TRUE (UiInput::readDisplayNotices (*beside));
                EXPECT_TRUE (opened) << "the click opened the list (" << whereTheKeysAre() << ")";
                EXPECT_FALSE (closedByItself) << "the list closed by itself (" << whereTheKeysAre() << ")";
                EXPECT_NE (openMenu(), nullptr) << "the list is still open once the program read the display's notices (" << whereTheKeysAre() << ")";

                // The list's end hands the keys back to the window it opened in on a later turn of
                // the message loop: done before the next click, as long before a user's.
                juce::PopupMenu::dismissAllActiveMenus();
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return openMenu() == nullptr; }, 10000));
                ASSERT_TRUE (TestSupport::deliverPostedCalls());
                EXPECT_TRUE (main.getProject().toJson() == song) << "the clicks left the song as it was; it differs in "
                                                                 << WindowKinds::whatDiffers (song, main.getProject().toJson());
                if (HasFailure())
                    return;
            }
            if (whileLoading)
            {
                EXPECT_TRUE (main.isRebuildInProgress()) << "the load's rebuild was held throughout";
                ASSERT_TRUE (load.release (main));
                EXPECT_TRUE (load.loadedAs (main, song)) << "B as it opened, nothing of A";
            }
            EXPECT_TRUE (main.getProjectManager().currentFile.loadFileAsString() == songFile) << "nothing wrote over the song's file; it differs in "
                << WindowKinds::whatDiffers (songFile, main.getProjectManager().currentFile.loadFileAsString());
        }
    }
}
