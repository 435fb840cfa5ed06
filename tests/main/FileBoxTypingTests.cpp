#include "app/JapaneseLookAndFeel.h"
#include "assistant/AIPanelComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "export/dialog/ExportDialogTestSupport.h"
#include "main/ProjectFileChooser.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// Every file box of the program takes a name typed the moment it opens: the keys come from the X
// server as a keyboard sends them, to wherever the box left the focus, with a window manager on
// the display or without one (the test command chooses), in English and Japanese.
namespace
{
    using UiTestSupport::HeadlessMain;

    /** The file box on the screen, or null. */
    juce::FileChooserDialogBox* showingFileBox()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->isShowing())
                    return box;
        return nullptr;
    }

    /** True once the box's window holds the keys on the display (a window manager activates a
        window a moment after it is mapped). */
    bool fileBoxHoldsTheKeys (juce::FileChooserDialogBox& box)
    {
        return box.getPeer() != nullptr && box.getPeer()->isFocused();
    }

    /** How many boxes typeIntoTheBoxWhenItOpens found open and typed into, and those boxes. */
    int boxesTypedInto = 0;
    std::vector<juce::Component::SafePointer<juce::Component>> boxesTyped;
    /** Timer calls of the two below still to come: a case ends once none is left, so that none
        outlives the test. */
    int callsToCome = 0;

    void callSoon (std::function<void()> call)
    {
        ++callsToCome;
        juce::Timer::callAfterDelay (50, [call = std::move (call)]
        {
            --callsToCome;
            call();
        });
    }

    /** Closes `box` if it is still open after about 30 s, so that the test ends and says what the
        box did. */
    void closeIfStillOpen (juce::Component::SafePointer<juce::Component> box, int triesLeft = 600)
    {
        callSoon ([box, triesLeft]
        {
            if (box == nullptr || ! box->isShowing())
                return;
            if (triesLeft > 0)
                closeIfStillOpen (box, triesLeft - 1);
            else
                box->exitModalState (0);
        });
    }

    /** Once a file box shows, on the X server too, and holds the keys, types `text` and Return into
        it through the X server (from a timer: a box may wait for its answer in a loop of its own). */
    void typeIntoTheBoxWhenItOpens (const juce::String& text, int triesLeft = 600)
    {
        callSoon ([text, triesLeft]
        {
            auto* box = showingFileBox();
            if (box == nullptr || ! fileBoxHoldsTheKeys (*box) || ! X11Desktop::isMapped (*box))
            {
                if (triesLeft > 0)
                    typeIntoTheBoxWhenItOpens (text, triesLeft - 1);
                return;
            }
            ++boxesTypedInto;
            boxesTyped.emplace_back (box);
            X11Desktop::typeText (text + "\n");
            closeIfStillOpen (box);
        });
    }

    bool aMessageBoxShows()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr)
                return true;
        return false;
    }

    void closeMessageBoxes()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                alert->exitModalState (0);
        TestSupport::deliverPostedCalls();
    }

    /** The program's look-and-feel as the default for the length of a test, as start-up installs it. */
    struct ScopedFileBoxLook
    {
        ScopedFileBoxLook() { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~ScopedFileBoxLook() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
        JapaneseLookAndFeel look;
    };

    /** One file box: how the user opens it in the main window, the name typed, and the file that
        name must give (null when the box answered nothing or something else). */
    struct FileBoxCase
    {
        const char* name;
        const char* typed;
        std::function<void (MainComponent&, const juce::File& folder)> open;
        /** The file the box's answer reached once it arrived, or none while it has not. */
        std::function<juce::File (MainComponent&, const juce::File& folder)> answer;
        const char* expected;
    };

    juce::File firstFileIn (const juce::File& folder, const char* pattern)
    {
        const auto found = folder.findChildFiles (juce::File::findFiles, false, pattern);
        return found.isEmpty() ? juce::File() : found.getFirst();
    }

    /** The file an export wrote, once its run has ended with its "Export Complete" box: a box
        coming after the case was closed would keep the next case's window from the keys. */
    juce::File exportedFile (MainComponent& main, const juce::File& folder, const char* pattern)
    {
        return main.getExportDialog()->isExportRunning() || ! aMessageBoxShows() ? juce::File() : firstFileIn (folder, pattern);
    }

    /** The export dialog's way: Export in the dialog, which proposes the song's name in the last
        export folder. */
    void exportThrough (MainComponent& main, bool midi)
    {
        midi ? main.showMidiExportDialog() : main.showAudioExportDialog();
        if (auto* button = dynamic_cast<juce::Button*> (main.getExportDialog()->findChildWithID ("exportButton")))
            button->triggerClick();
    }
}

TEST (FileBoxTyping, EveryFileBoxTakesANameTypedAsItOpens)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const ScopedFileBoxLook look;
    // The answers of the boxes that hand them to a callback of the caller's.
    juce::File imported, saved;
    const FileBoxCase cases[] = {
        { "Save Project", "Night Drive",
          // The project's box waits for its answer in a loop of its own.
          [&saved] (MainComponent&, const juce::File& folder)
          {
              saved = ProjectFileChooser::chooseWithSystemDialog ({ true, "Save Project", folder.getChildFile ("Song.tesk") });
          },
          [&saved] (MainComponent&, const juce::File&) { return saved; }, "Night Drive.tesk" },
        { "MIDI Import", "Night Drive.mid",
          [&imported] (MainComponent& main, const juce::File& folder)
          {
              ASSERT_TRUE (folder.getChildFile ("Night Drive.mid").replaceWithText ("picked by name"));
              ASSERT_TRUE (folder.getChildFile ("Other.mid").replaceWithText ("not this one"));
              main.chooseImportFile ({ "Import MIDI File", folder, "*.mid;*.midi" }, [&imported] (const juce::File& file) { imported = file; });
          },
          [&imported] (MainComponent&, const juce::File&) { return imported; }, "Night Drive.mid" },
        { "MIDI Export", "Night Drive",
          [] (MainComponent& main, const juce::File&) { exportThrough (main, true); },
          [] (MainComponent& main, const juce::File& folder) { return exportedFile (main, folder, "*.mid"); }, "Night Drive.mid" },
        { "Audio Export", "Night Drive",
          [] (MainComponent& main, const juce::File&) { exportThrough (main, false); },
          [] (MainComponent& main, const juce::File& folder) { return exportedFile (main, folder, "*.wav"); }, "Night Drive.wav" },
        { "Attach files", "notes.txt",
          [] (MainComponent& main, const juce::File&) { main.getAIPanel()->launchAttachChooser(); },
          [] (MainComponent& main, const juce::File&)
          {
              const auto& files = main.getAIPanel()->getPendingAttachments();
              return files.empty() ? juce::File() : files.front();
          }, "notes.txt" },
    };

    for (const bool japanese : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (japanese ? " (Japanese)" : " (English)"));
            const ScopedLanguage language (japanese);
            const auto folder = TestSupport::freshFolder ("file-box-typing");
            auto setup = HeadlessMain::inWindow();
            setup.settings.set ("export.lastOutput", folder.getFullPathName());
            HeadlessMain hub (setup);
            UiTestSupport::openSong (hub.main(), ExportDialogTestSupport::beatSong (1, 1));
            // The attach box opens in the home folder, where the typed name must be found.
            ASSERT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("notes.txt").replaceWithText ("typed"));
            const auto songBefore = hub->getProject().toVar();

            imported = saved = juce::File();
            boxesTypedInto = 0;
            typeIntoTheBoxWhenItOpens (c.typed);
            c.open (hub.main(), folder);
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return c.answer (hub.main(), folder) != juce::File(); }, 40000))
                << "the typed name answered the box";
            EXPECT_EQ (boxesTypedInto, 1) << "the box opened and took the keys";
            EXPECT_EQ (c.answer (hub.main(), folder).getFileName(), c.expected);
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return showingFileBox() == nullptr; }, 40000)) << "the box closed";
            EXPECT_TRUE (juce::JSON::toString (hub->getProject().toVar()) == juce::JSON::toString (songBefore))
                << "the song is as it was";
            closeMessageBoxes();   // the export's "Export Complete"
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return callsToCome == 0; }, 40000));
        }
    }
}

// An import asks its question (or says why it failed) once its file box has closed: by then the
// box is gone from the screen, for the framework and for the X server, and only the question
// stands over the window.
TEST (FileBoxTyping, TheImportQuestionOpensOnceTheFileBoxIsOffTheScreen)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    struct Case { const char* name; const char* folderKey; const char* file; const char* question; void (MainComponent::*open)(); };
    const Case cases[] = {
        { "MIDI", "midi.lastImportDir", "Night Drive.mid", "Import MIDI", &MainComponent::showMidiImportDialog },
        { "audio that no reader opens", "audio.lastImportDir", "Night Drive.wav", "Audio Import Failed", &MainComponent::showAudioImportDialog },
    };
    const ScopedFileBoxLook look;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = TestSupport::freshFolder ("file-box-import-question");
        SongBuilders::writeMidiFile (folder.getChildFile ("Night Drive.mid"), 120.0, 4, 4);
        ASSERT_TRUE (folder.getChildFile ("Night Drive.wav").replaceWithText ("not a sound"));
        auto setup = HeadlessMain::inWindow();
        setup.settings.set (c.folderKey, folder.getFullPathName());
        HeadlessMain hub (setup);
        UiTestSupport::openSong (hub.main(), ExportDialogTestSupport::beatSong (1, 1));
        const auto songBefore = juce::JSON::toString (hub->getProject().toVar());

        // Every file box window the program made; the typing waits for the X server to show one.
        auto boxes = std::vector<juce::Component::SafePointer<juce::Component>>();
        boxesTypedInto = 0;
        boxesTyped.clear();
        typeIntoTheBoxWhenItOpens (c.file);
        (hub.main().*c.open)();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (std::find (boxes.begin(), boxes.end(), box) == boxes.end())
                        boxes.emplace_back (box);
            return UiInput::findAlert (c.question) != nullptr;
        }, 40000)) << "the question opened";
        EXPECT_EQ (boxesTypedInto, 1) << "the box opened, the server showed it, and it took the name";

        EXPECT_EQ (showingFileBox(), nullptr) << "no file box shows beside the question";
        boxes.insert (boxes.end(), boxesTyped.begin(), boxesTyped.end());
        for (auto& box : boxes)
        {
            if (box != nullptr)
            {
                EXPECT_FALSE (X11Desktop::isMapped (*box)) << "the X server still shows the closed box";
            }
        }
        EXPECT_EQ (juce::JSON::toString (hub->getProject().toVar()), songBefore) << "nothing imported before the answer";
        closeMessageBoxes();
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return callsToCome == 0; }, 40000));
    }
}

// A whole path to a file typed into a file box and one Return answer the box with that file,
// whichever folder the box shows. English and Japanese.
TEST (FileBoxTyping, AWholePathTypedWithOneReturnAnswersTheBox)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser answers here";

    const ScopedFileBoxLook look;
    juce::File answer;
    bool answered = false;
    struct Case
    {
        const char* name;
        /** What is typed before Return, given the song's folder. */
        std::function<juce::String (const juce::File&)> typed;
        std::function<void (MainComponent&, const juce::File& shown)> open;
        const char* expected;   // the answer's name, in the song's folder
    };
    const auto songsFolder = [] (const juce::File& folder) { return folder.getChildFile ("Songs"); };
    const Case cases[] = {
        { "Open Project, the song's whole path",
          [&] (const juce::File& folder) { return songsFolder (folder).getChildFile ("Night Drive.tesk").getFullPathName(); },
          [&] (MainComponent&, const juce::File& shown)
          {
              answer = ProjectFileChooser::chooseWithSystemDialog ({ false, "Open Project", shown });
              answered = true;
          }, "Night Drive.tesk" },
        // The typing replaces the proposed name, not its extension.
        { "Save Project, a new song's whole path",
          [&] (const juce::File& folder) { return songsFolder (folder).getChildFile ("Dawn").getFullPathName(); },
          [&] (MainComponent&, const juce::File& shown)
          {
              answer = ProjectFileChooser::chooseWithSystemDialog ({ true, "Save Project", shown.getChildFile ("Song.tesk") });
              answered = true;
          }, "Dawn.tesk" },
        { "MIDI Import, the file's whole path",
          [&] (const juce::File& folder) { return songsFolder (folder).getChildFile ("Night Drive.mid").getFullPathName(); },
          [&] (MainComponent& main, const juce::File& shown)
          {
              main.chooseImportFile ({ "Import MIDI File", shown, "*.mid;*.midi" }, [&] (const juce::File& file) { answer = file; answered = true; });
          }, "Night Drive.mid" },
    };

    for (const bool japanese : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (japanese ? " (Japanese)" : " (English)"));
            const ScopedLanguage language (japanese);
            const auto folder = TestSupport::freshFolder ("file-box-whole-path");
            const auto shown = folder.getChildFile ("Elsewhere");
            ASSERT_TRUE (shown.createDirectory());
            ASSERT_TRUE (shown.getChildFile ("Night Drive.tesk").replaceWithText ("not this one"));
            ASSERT_TRUE (songsFolder (folder).createDirectory());
            for (const auto* name : { "Night Drive.tesk", "Night Drive.mid", "Other.tesk" })
                ASSERT_TRUE (songsFolder (folder).getChildFile (name).replaceWithText ("picked by path"));
            HeadlessMain hub (HeadlessMain::inWindow());
            const auto songBefore = juce::JSON::toString (hub->getProject().toVar());

            answer = juce::File();
            answered = false;
            boxesTypedInto = 0;
            typeIntoTheBoxWhenItOpens (c.typed (folder));
            c.open (hub.main(), shown);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return answered; }, 40000)) << "the box answered";
            EXPECT_EQ (boxesTypedInto, 1) << "the box opened and took the keys";
            EXPECT_EQ (answer.getFullPathName(), songsFolder (folder).getChildFile (c.expected).getFullPathName());
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return showingFileBox() == nullptr; }, 40000)) << "the box closed";
            EXPECT_EQ (juce::JSON::toString (hub->getProject().toVar()), songBefore) << "the song is as it was";
            closeMessageBoxes();
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return callsToCome == 0; }, 40000));
        }
    }
}
