#include "app/JapaneseLookAndFeel.h"
#include "app/foundation/L10n.h"
#include "assistant/AIPanelComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "export/dialog/ExportDialogTestSupport.h"
#include "mixing/InspectorComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <functional>

// Escape closes every box of the program that has a Cancel as its Cancel does, wherever the keys
// are inside it (its text field after typing among them), and changes nothing. The keys come from
// the display's keyboard to wherever the program's focus is, with a window manager on the display
// or without one (the test command chooses), in English and Japanese.
namespace
{
    using UiTestSupport::HeadlessMain;

    /** The box that holds the program's keys: the modal box on top, else the export dialog shown
        over the main window. */
    juce::Component* openBox (MainComponent& main)
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent (0))
            return modal;
        auto* overlay = main.getExportDialog();
        return overlay != nullptr && overlay->isVisible() ? overlay : nullptr;
    }

    bool isOpen (juce::Component* box)
    {
        if (box == nullptr)
            return false;
        return box->isOnDesktop() ? box->isCurrentlyModal (false) : box->isVisible();
    }

    void close (juce::Component& box)
    {
        if (box.isOnDesktop())
            box.exitModalState (0);
        else
            box.setVisible (false);
    }

    /** Presses Escape in the box as a user does, from a timer (a box may wait for its answer in a
        loop of its own): once the box (the one titled `title`, where one is given, as a box may come
        after another) holds the keys, `typed` goes in, then Escape. A box Escape left open is
        closed once the program has read the key and handled what it posted, so that the test goes
        on and says so. */
    class EscapeDriver : private juce::Timer
    {
    public:
        EscapeDriver (MainComponent& mainToDrive, juce::String typedFirst, juce::String title)
            : main (mainToDrive), typed (std::move (typedFirst)), boxTitle (std::move (title))
        {
            startTimer (20);
        }

        ~EscapeDriver() override { stopTimer(); }

        bool finished() const { return done; }

        bool escapePressed = false;
        bool escapeClosedTheBox = false;

    private:
        void timerCallback() override
        {
            if (! escapePressed)
                pressEscapeOnceTheBoxHoldsTheKeys();
            else if (*keyRead && ++turnsAfterKey > kTurnsToHandleTheKey && ! done)
                finish();
            else if (! isOpen (box) && ! done)
                finish();
        }

        void pressEscapeOnceTheBoxHoldsTheKeys()
        {
            auto* open = openBox (main);
            if (open == nullptr || open->getPeer() == nullptr || ! DesktopFocus::keysReach (*open->getPeer())
                || (boxTitle.isNotEmpty() && open->getName() != boxTitle))
            {
                holding = nullptr;
                return;
            }
            // A window manager may still hand the keys on to a window shown just before: they are
            // pressed once the box kept them while the program read what the display sent.
            if (open != holding)
            {
                holding = open;
                *noticesRead = false;
                DesktopFocus::nudge (*open->getPeer());
                juce::MessageManager::callAsync ([flag = noticesRead] { *flag = true; });
                return;
            }
            if (! *noticesRead)
                return;
            holding = nullptr;
            if (typed.isNotEmpty())
                X11Desktop::typeText (typed);
            escapePressed = X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
            box = open;
            // Once the program has read the notice sent after the key, it has read the key.
            DesktopFocus::nudge (*open->getPeer());
            juce::MessageManager::callAsync ([flag = keyRead] { *flag = true; });
        }

        void finish()
        {
            escapeClosedTheBox = ! isOpen (box);
            if (box != nullptr && ! escapeClosedTheBox)
                close (*box);
            done = true;
            stopTimer();
        }

        /** Timer turns the program is given, after reading the key, to close the box with what the
            key posted (a button's click comes as a message of its own). */
        static constexpr int kTurnsToHandleTheKey = 500;

        MainComponent& main;
        const juce::String typed, boxTitle;
        juce::Component::SafePointer<juce::Component> box, holding;
        std::shared_ptr<bool> noticesRead = std::make_shared<bool> (false);
        std::shared_ptr<bool> keyRead = std::make_shared<bool> (false);
        int turnsAfterKey = 0;
        bool done = false;
    };

    /** The program's look-and-feel as the default for the length of a test, as start-up installs it. */
    struct ScopedProgramLook
    {
        ScopedProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedProgramLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        JapaneseLookAndFeel look;
    };

    int showingWindows()
    {
        int count = 0;
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            count += juce::TopLevelWindow::getTopLevelWindow (i)->isShowing() ? 1 : 0;
        return count;
    }

    /** The songs, MIDI and audio files under `folder` and its subfolders. */
    int writtenFiles (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true, "*.tesk;*.mid;*.wav").size();
    }

    /** One box: how the user comes to it in the main window, what is typed into it before Escape, and what its Cancel leaves as it was
        (beside the song, the files and the windows, which every case checks). */
    struct Case
    {
        const char* name;
        std::function<juce::String()> title;   // the box's title where another box comes first, else empty
        bool fileBox;
        std::function<void (MainComponent&)> prepare;
        std::function<void (MainComponent&, const juce::File& folder)> open;
        const char* typed;
        std::function<void (MainComponent&)> expectCancelled;
    };

    void nothing (MainComponent&) {}

    /** The first clip, chosen as a click in the lanes chooses it. */
    void selectFirstClip (MainComponent& main)
    {
        main.setSelectedTrackIndex (0);
        main.setSelectedClipIndex (0);
        main.getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
    }
}

TEST (EscapeIsCancel, EscapeClosesEveryBoxAsItsCancelAndChangesNothing)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const bool desktopChooser = juce::FileChooser::isPlatformDialogAvailable();

    const auto noFileChosen = [] (MainComponent& main)
    {
        EXPECT_EQ (main.getProjectManager().currentFile, juce::File()) << "the song has no file yet";
    };
    const Case cases[] = {
        { "Save Project, a name typed", {}, true, nothing, [] (MainComponent& m, const juce::File&) { EXPECT_FALSE (m.saveProjectAs()); }, "night", noFileChosen },
        { "Save Project, nothing typed", {}, true, nothing, [] (MainComponent& m, const juce::File&) { EXPECT_FALSE (m.saveProjectAs()); }, "", noFileChosen },
        { "Import MIDI file box", {}, true, nothing, [] (MainComponent& m, const juce::File&) { m.showMidiImportDialog(); }, "night", nothing },
        { "Attach files", {}, true, nothing, [] (MainComponent& m, const juce::File&) { m.getAIPanel()->launchAttachChooser(); }, "night",
          [] (MainComponent& m) { EXPECT_TRUE (m.getAIPanel()->getPendingAttachments().empty()); } },
        { "Export MIDI file box", {}, true, nothing,
          [] (MainComponent& m, const juce::File&)
          {
              m.showMidiExportDialog();
              if (auto* button = dynamic_cast<juce::Button*> (m.getExportDialog()->findChildWithID ("exportButton")))
                  button->triggerClick();
          }, "night",
          [] (MainComponent& m)
          {
              EXPECT_FALSE (m.getExportDialog()->isExportRunning());
              EXPECT_TRUE (m.getExportDialog()->isVisible()) << "the export dialog stays for another try";
          } },
        { "Rename Track", {}, false, nothing,
          [] (MainComponent& m, const juce::File&) { m.getTimeline()->getArrangement().renameTrackWithDialog (0); }, "Other", nothing },
        { "Unsaved Changes", {}, false, [] (MainComponent& m) { m.renameTab (0, "Changed"); },
          [] (MainComponent& m, const juce::File&) { EXPECT_FALSE (m.newProject()); }, "", nothing },
        { "Quantize", {}, false, selectFirstClip,
          [] (MainComponent& m, const juce::File&) { EXPECT_FALSE (m.quantizeSelectedClipNotes()); }, "5", nothing },
        { "Import MIDI question", [] { return L10n::text ("Import MIDI", "MIDIのインポート"); }, false, nothing,
          [] (MainComponent& m, const juce::File& folder) { m.showMidiImportDialogFromFile (folder.getChildFile ("Night Drive.mid")); },
          "", [] (MainComponent& m) { EXPECT_EQ (m.getProject().tabs.size(), 1u); } },
        { "No Effect Plugins", {}, false, selectFirstClip,
          [] (MainComponent& m, const juce::File&) { m.getInspector()->addFxPluginForSelectedTrack(); }, "", nothing },
        { "Choose Instrument", {}, false, nothing, [] (MainComponent& m, const juce::File&) { m.showAddTrackDialog(); }, "", nothing },
        { "Change Instrument, a search typed", {}, false, selectFirstClip,
          [] (MainComponent& m, const juce::File&) { m.showChangeInstrumentDialog (0, false); }, "pia", nothing },
        { "An assistant's destructive edit", {}, false, nothing,
          [] (MainComponent& m, const juce::File&)
          {
              m.getAIPanel()->confirmDestructiveAiAction ("Delete Tracks", "Delete every track?", [&m] { m.renameTab (0, "Confirmed"); });
          }, "", nothing },
    };

    const ScopedProgramLook look;
    for (const bool japanese : { false, true })
    {
        for (const auto& c : cases)
        {
            if (c.fileBox && desktopChooser)
                continue;   // the desktop's own chooser answers there
            SCOPED_TRACE (juce::String (c.name) + (japanese ? " (Japanese)" : " (English)"));
            const ScopedLanguage language (japanese);
            const auto folder = TestSupport::freshFolder ("escape-is-cancel");
            SongBuilders::writeMidiFile (folder.getChildFile ("Night Drive.mid"), 120.0, 4, 4);
            auto setup = HeadlessMain::inWindow();
            setup.settings.set ("export.lastOutput", folder.getFullPathName());
            setup.settings.set ("midi.lastImportDir", folder.getFullPathName());
            HeadlessMain hub (setup);
            auto& main = hub.main();
            UiTestSupport::openSong (main, ExportDialogTestSupport::beatSong (1, 1));
            ASSERT_TRUE (UiInput::waitForKeys (main)) << "the main window holds the keys";
            c.prepare (main);
            const auto songBefore = main.getProject().toJson();
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            const auto filesBefore = writtenFiles (folder) + writtenFiles (home);
            const auto windowsBefore = showingWindows();

            EscapeDriver driver (main, c.typed, c.title ? c.title() : juce::String());
            c.open (main, folder);
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return driver.finished(); }, 40000)) << "the box opened";
            EXPECT_TRUE (driver.escapePressed);
            EXPECT_TRUE (driver.escapeClosedTheBox) << "Escape closed the box";
            TestSupport::deliverPostedCalls();

            EXPECT_TRUE (main.getProject().toJson() == songBefore) << "the song is as it was";
            EXPECT_EQ (writtenFiles (folder) + writtenFiles (home), filesBefore) << "no file written";
            EXPECT_EQ (showingWindows(), windowsBefore) << "no window left open or opened";
            c.expectCancelled (main);

            for (auto* box = openBox (main); box != nullptr; box = openBox (main))
            {
                close (*box);
                TestSupport::deliverPostedCalls();
            }
        }
    }
}
