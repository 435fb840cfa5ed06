/*
 * Drives the reference generator page as a user would: load a MIDI file, generate candidates,
 * preview them and import one into the song. The fixture writes small MIDI files, replaces the
 * file chooser with one that answers at once, and clicks real buttons in the page's window. Most
 * steps depend on the one before, since generating needs a loaded reference and rows exist only
 * after generating. The tests then compare the page's texts and buttons with the state of the main
 * component, its transport and its project.
 */
#include "editors/MidiReferenceGeneratorComponent.h"
#include "main/MidiReferenceGeneratorWindow.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // Channels count from 1, as in juce::MidiMessage, and start and length are in ticks.
    struct FileNote
    {
        int channel, pitch, start, length;
    };

    /** A Standard MIDI File at 480 ticks per quarter, 120 bpm and 4/4 with the notes given. */
    juce::File writeMidi (const juce::File& file, std::initializer_list<FileNote> notes)
    {
        juce::MidiMessageSequence sequence;
        // The tempo event holds microseconds per quarter note: 500000 is half a second, so 120
        // bpm.
        sequence.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
        sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
        for (const auto& n : notes)
        {
            // The cast picks the overload taking a velocity of 0 to 127 rather than the one taking
            // a float from 0 to 1.
            sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.pitch, (juce::uint8) 100), n.start);
            sequence.addEvent (juce::MidiMessage::noteOff (n.channel, n.pitch), n.start + n.length);
        }
        sequence.updateMatchedPairs();

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (sequence);
        // juce::FileOutputStream appends to an existing file, so an older file of the same name
        // has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && midi.writeTo (out)) << file.getFullPathName();
        // The stream closes as the function returns, so the caller gets a file that is completely
        // written.
        return file;
    }

    // Holds the main component, a folder for the test's files and the fake chooser's state. The
    // chooser appends each request to requests and replies with answer, so a test sets the reply
    // beforehand and can read afterwards what was asked.
    class MidiReferenceGenerator : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

            folder = TestSupport::freshFolder ("reference-generator");
            // Eight bars in C: a melody whose last note ends at 15360.
            melodyFile = writeMidi (folder.getChildFile ("melody.mid"),
                                    { { 1, 60, 0, 480 }, { 1, 64, 1920, 480 }, { 1, 67, 7680, 960 }, { 1, 60, 14400, 960 } });
            hub->setImportFileChooser ([this] (const ImportFileRequest& request, std::function<void (const juce::File&)> onChosen)
            {
                // Calls back straight away instead of opening a dialog, so the tests can check the
                // page right after load().
                requests.push_back (request);
                onChosen (answer);
            });
        }

        void TearDown() override
        {
            // Runs before the fixture's members are destroyed, so open alerts and posted calls are
            // dealt with while the main component still exists.
            UiInput::closeAlerts();
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        /** The open generator window's page, or null. */
        static MidiReferenceGeneratorComponent* openPage()
        {
            // Finds the window by its type, going from the last top-level window to the first. The
            // result is null too if the window's content is some other component.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* window = dynamic_cast<MidiReferenceGeneratorWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    return dynamic_cast<MidiReferenceGeneratorComponent*> (window->getContentComponent());
            return nullptr;
        }

        // Opens the window or returns to the one already open. The reference holds only as long as
        // that window does.
        MidiReferenceGeneratorComponent& show()
        {
            hub->showMidiReferenceGeneratorWindow();
            auto* page = openPage();
            EXPECT_NE (page, nullptr);
            return *page;
        }

        /** Presses the page's Import Reference MIDI button with the chooser answering `file`. */
        void load (MidiReferenceGeneratorComponent& page, const juce::File& file)
        {
            // Has to be set before the click, because the chooser reads it while handling the
            // press.
            answer = file;
            click (page, page.getImportReferenceButton());
        }

        /** A left click in the middle of a button of the page, through the window's peer. */
        static void click (MidiReferenceGeneratorComponent& page, juce::Component& button)
        {
            // The centre is worked out in the button's own coordinates and then converted to the
            // page's, which also works for buttons nested inside a row.
            UiInput::click (page, page.getLocalPoint (&button, button.getLocalBounds().getCentre()));
        }

        static juce::String previewText (MidiReferenceGeneratorComponent& page, int row)
        {
            // The row must exist, so generate candidates before asking.
            return page.getRow (row)->getPreviewButton().getButtonText();
        }

        HeadlessMain hub;
        juce::File folder, melodyFile, answer;
        std::vector<ImportFileRequest> requests;
    };
}

TEST_F (MidiReferenceGenerator, LoadingAReferenceShowsItsAnalysisAndEnablesGenerating)
{
    // The last drum note ends at 7560 + 120 = 7680 ticks, or four bars of 1920. At 120 bpm those
    // 16 quarters last 8 seconds; the melody's 15360 ticks make 8 bars and 16 seconds in the same
    // way.
    const auto drumsFile = writeMidi (folder.getChildFile ("beat.mid"), { { 10, 36, 0, 120 }, { 10, 38, 480, 120 }, { 10, 42, 7560, 120 } });
    struct Case { juce::File file; const char* info; const char* key; const char* structure; };
    const Case cases[] = {
        { melodyFile, "melody.mid | Imported 1 tracks / 4 notes", "C", "Structure: 8 bars, 16.0s" },
        { drumsFile, "beat.mid | Imported 1 tracks / 3 notes", "Unknown", "Structure: 4 bars, 8.0s" },
    };

    auto& page = show();
    EXPECT_EQ (page.getInfoText(), "No reference MIDI loaded.");
    EXPECT_FALSE (page.getGenerateButton().isEnabled());
    EXPECT_FALSE (page.getGenerateMoreButton().isEnabled());

    for (const auto& c : cases)
    {
        // Both files go into the same page, so the second pass also shows that a new reference
        // replaces the old analysis: the key goes from C to Unknown.
        load (page, c.file);
        EXPECT_EQ (page.getInfoText(), c.info);
        const auto lines = juce::StringArray::fromLines (page.getAnalysisText());
        EXPECT_EQ (lines[0], "Tempo: 120.0 BPM");
        EXPECT_EQ (lines[2], juce::String ("Estimated Key Centre: ") + c.key);
        EXPECT_EQ (lines[3], c.structure);
        EXPECT_TRUE (page.getGenerateButton().isEnabled());
        EXPECT_TRUE (page.getGenerateMoreButton().isEnabled());
        EXPECT_EQ (page.getStatusText(), "Reference loaded. Generate variations to build a preview list.");
    }

    // The chooser asks for MIDI files, starting where the last reference came from.
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0].title, "Import Reference MIDI");
    EXPECT_EQ (requests[0].patterns, "*.mid;*.midi");
    // The first request comes before any reference is loaded; the second follows the melody, so it
    // starts in that file's folder.
    EXPECT_NE (requests[0].initialFolder, folder);
    EXPECT_EQ (requests[1].initialFolder, folder);
}

TEST_F (MidiReferenceGenerator, AFailedOrCancelledLoadKeepsTheReferenceCandidatesAndButtons)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());
    // Four rows from a good reference are the state that each failed load below has to leave
    // alone.
    ASSERT_EQ (page.getNumRows(), 4);
    const auto info = page.getInfoText();
    const auto analysis = page.getAnalysisText();

    const auto broken = folder.getChildFile ("broken.mid");
    broken.replaceWithText ("not a MIDI file");
    struct Case { juce::File file; juce::String status; };
    // The order matters: the cancelled case expects the status text read here, while the table is
    // built, so it must run before the cases that put an error there.
    const Case cases[] = {
        { juce::File(), page.getStatusText() },                           // cancelled: nothing at all
        { broken, "MIDI parse failed." },                                 // the importer's own words
        { folder.getChildFile ("gone.mid"), "File not found." },
    };
    for (const auto& c : cases)
    {
        load (page, c.file);
        EXPECT_EQ (page.getStatusText(), c.status);
        EXPECT_EQ (page.getInfoText(), info);
        EXPECT_EQ (page.getAnalysisText(), analysis);
        EXPECT_EQ (page.getNumRows(), 4);
        // The melody gave one track, so a count of 1 shows that the failed load did not empty the
        // stored reference.
        EXPECT_EQ (page.getReferenceProject().tracks.size(), 1u);
        EXPECT_TRUE (page.getGenerateButton().isEnabled());
        EXPECT_TRUE (page.getGenerateMoreButton().isEnabled());
    }
}

TEST_F (MidiReferenceGenerator, GenerateMoreAppendsNumberedRowsThatScrollAndKeepTheirWidth)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());
    click (page, page.getGenerateMoreButton());

    ASSERT_EQ (page.getNumRows(), 8);
    // The four style names repeat while the numbers run on, so the fifth row is "Close Groove"
    // again but as Var 5.
    const char* names[] = { "Var 1 - Close Groove", "Var 2 - Warm Lift", "Var 3 - Night Drive", "Var 4 - Wide Air",
                            "Var 5 - Close Groove", "Var 6 - Warm Lift", "Var 7 - Night Drive", "Var 8 - Wide Air" };
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (page.getRow (i)->getNameLabel().getText(), names[i]);
        // Rows sit 86 pixels apart and are 78 high, which leaves a gap of 8: row 1 covers 86 to
        // 164 and row 2 starts at 172.
        EXPECT_EQ (page.getRow (i)->getBounds().getY(), 86 * i);
        EXPECT_EQ (page.getRow (i)->getHeight(), 78);
    }
    // Counts the four candidates just added, not the eight in the list.
    EXPECT_EQ (page.getStatusText(), "Generated 4 candidates. Each row supports preview and import.");
    auto& viewport = page.getViewport();
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), 8 * 86);
    EXPECT_TRUE (viewport.canScrollVertically());
    EXPECT_FALSE (viewport.canScrollHorizontally());

    // Generate 4 Variations starts the list again; the numbers go on.
    click (page, page.getGenerateButton());
    ASSERT_EQ (page.getNumRows(), 4);
    EXPECT_EQ (page.getRow (0)->getNameLabel().getText(), "Var 9 - Close Groove");
    // Four rows need only 4 * 86 = 344 pixels, and the content takes the viewport's height
    // instead.
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), viewport.getHeight());

    // A narrow page keeps its rows at least 320 wide.
    MidiReferenceGeneratorComponent narrow (hub.main());
    // This page has no window of its own, so it is driven by direct calls rather than clicks.
    narrow.setSize (300, 600);
    ASSERT_TRUE (narrow.loadReference (melodyFile));
    narrow.generateCandidates (false);
    EXPECT_EQ (narrow.getRow (0)->getWidth(), 320);
}

TEST_F (MidiReferenceGenerator, PreviewSwitchesBetweenRowsStopsAndFollowsTheTransport)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());
    // The ids read through this list stay the same for the whole test, because nothing is
    // generated again after this point.
    const auto& candidates = page.getCandidates();
    auto& transport = hub->getTransport();

    click (page, page.getRow (0)->getPreviewButton());
    // The main component tracks the preview by candidate id, while the button text is the page's
    // own view of it; the test checks both so they cannot drift apart.
    EXPECT_TRUE (hub->isGeneratedPreviewActive (candidates[0].id));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (previewText (page, 0), "Stop");
    EXPECT_EQ (page.getStatusText(), "Previewing Var 1 - Close Groove.");

    // Another row takes the preview over; the first row's button reads Preview again.
    click (page, page.getRow (1)->getPreviewButton());
    EXPECT_TRUE (hub->isGeneratedPreviewActive (candidates[1].id));
    EXPECT_FALSE (hub->isGeneratedPreviewActive (candidates[0].id));
    EXPECT_EQ (previewText (page, 0), "Preview");
    EXPECT_EQ (previewText (page, 1), "Stop");

    // Stop on the row that plays stops the transport and gives the engine back to the song.
    click (page, page.getRow (1)->getPreviewButton());
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (hub->isGeneratedPreviewActive ({}));
    EXPECT_EQ (previewText (page, 1), "Preview");
    EXPECT_EQ (page.getStatusText(), "Preview stopped.");

    // Stopped elsewhere: the 4 Hz watch returns the button to Preview.
    click (page, page.getRow (2)->getPreviewButton());
    ASSERT_EQ (previewText (page, 2), "Stop");
    // Stops playback behind the page's back, so the button still reads Stop until the page's timer
    // notices. Timers need the message loop, hence the pumping below.
    hub->stopPlayback();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return previewText (page, 2) == "Preview"; }, 10000));
    // The page's mark has to be cleared along with the button text, as it names the row being
    // previewed.
    EXPECT_TRUE (page.getPreviewingCandidateId().isEmpty());
}

TEST_F (MidiReferenceGenerator, APreviewAfterANewReferencePlaysTheNewCandidateOfTheSameName)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());
    click (page, page.getRow (0)->getPreviewButton());
    // The old preview must really be running, or the rest would not test one preview replacing
    // another.
    ASSERT_TRUE (hub->getTransport().isPlaying());

    // Loading clears the mark but leaves the old preview playing; the new "Var 1" must replace it
    // rather than pause it as if it were the same candidate.
    load (page, writeMidi (folder.getChildFile ("other.mid"), { { 1, 50, 0, 960 }, { 1, 55, 3840, 960 } }));
    click (page, page.getGenerateButton());
    // Numbering starts again with a new reference, unlike a second Generate on the same one, so
    // the old and new candidates share this name.
    ASSERT_EQ (page.getRow (0)->getNameLabel().getText(), "Var 1 - Close Groove");
    click (page, page.getRow (0)->getPreviewButton());
    EXPECT_TRUE (hub->getTransport().isPlaying());
    // Only the id tells the two candidates apart.
    EXPECT_TRUE (hub->isGeneratedPreviewActive (page.getCandidates()[0].id));
    EXPECT_EQ (previewText (page, 0), "Stop");
}

TEST_F (MidiReferenceGenerator, ImportAddsTheCandidateAsANewTabOnceAndMarksItsRow)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());
    const auto tabsBefore = hub->getProject().tabs.size();
    const auto tracksBefore = hub->getProject().tracks.size();

    // The same button is checked after the import, so importing has to update the row in place
    // rather than rebuild it.
    auto& importButton = page.getRow (2)->getImportButton();
    click (page, importButton);
    EXPECT_EQ (hub->getProject().tabs.size(), tabsBefore + 1);
    EXPECT_EQ (hub->getProject().tracks.size(), tracksBefore + 1);
    EXPECT_EQ (importButton.getButtonText(), "Imported");
    EXPECT_FALSE (importButton.isEnabled());
    EXPECT_TRUE (page.getCandidates()[2].imported);
    EXPECT_EQ (page.getStatusText(), "Var 3 - Night Drive imported into a new tab.");
    // Importing one candidate leaves the others available.
    EXPECT_TRUE (page.getRow (1)->getImportButton().isEnabled());

    // A second press on the disabled button adds nothing.
    click (page, importButton);
    EXPECT_EQ (hub->getProject().tracks.size(), tracksBefore + 1);

    // Fresh candidates can be imported again.
    click (page, page.getGenerateButton());
    // Generating replaces the rows, so the button is fetched again instead of using importButton,
    // which belonged to the old row.
    EXPECT_EQ (page.getRow (2)->getImportButton().getButtonText(), "Import");
    EXPECT_TRUE (page.getRow (2)->getImportButton().isEnabled());
}

TEST_F (MidiReferenceGenerator, AnImportTheSongRefusesLeavesTheRowImportable)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());

    // A song as full as a song may be: the candidate's track does not fit.
    auto& song = hub->getProject();
    const auto tracksBefore = song.tracks.size();
    // Pads the song with fillers up to the limit, so even one more track is too many.
    song.tracks.resize ((size_t) MusicProject::kMaxTracks, SongBuilders::trackWithClip ("Filler", "pad", 0, 1920, 0));
    page.importCandidate (0);
    EXPECT_EQ (song.tracks.size(), (size_t) MusicProject::kMaxTracks);
    // Cuts the fillers off the end again and leaves the original tracks in place. The limit was
    // already checked above, so the rest only looks at the page and the alert.
    song.tracks.resize (tracksBefore);   // before the hub's timers see the fillers

    EXPECT_FALSE (page.getCandidates()[0].imported);
    EXPECT_EQ (page.getRow (0)->getImportButton().getButtonText(), "Import");
    EXPECT_TRUE (page.getRow (0)->getImportButton().isEnabled());
    EXPECT_EQ (page.getStatusText(), "Var 1 - Close Groove was not imported.");
    // The alert is waited for through the message loop, which runs only now that the fillers are
    // gone.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Too Many Tracks") != nullptr; }, 10000));
}

TEST_F (MidiReferenceGenerator, ReopeningShowsTheSamePageUntilTheWindowIsClosed)
{
    auto& page = show();
    load (page, melodyFile);
    click (page, page.getGenerateButton());

    // Comparing addresses shows it is the same page object, not a new one filled with the same
    // contents.
    EXPECT_EQ (&show(), &page);
    EXPECT_EQ (page.getNumRows(), 4);

    auto* window = dynamic_cast<MidiReferenceGeneratorWindow*> (page.getTopLevelComponent());
    ASSERT_NE (window, nullptr);
    // The pointer turns null when the window is deleted, which happens some time after the close
    // button is handled, so the test waits for it.
    juce::Component::SafePointer<MidiReferenceGeneratorWindow> closed (window);
    window->closeButtonPressed();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return closed == nullptr; }, 10000));

    // The old page went with its window, so from here on only this new reference may be used.
    auto& fresh = show();
    EXPECT_EQ (fresh.getInfoText(), "No reference MIDI loaded.");
    EXPECT_EQ (fresh.getNumRows(), 0);
    EXPECT_FALSE (fresh.getGenerateButton().isEnabled());
}
