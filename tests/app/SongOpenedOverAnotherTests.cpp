// A song opened over another, in the moment before its plug-ins are loaded (the strips still run
// the song before): whatever saves, exports, backs up or closes the song then takes nothing of the
// song before.
#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "export/dialog/ExportDialogComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include "WindowKinds.h"
#include "WindowTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>

using namespace WindowTestSupport;

namespace
{
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;

    /** The song a file or copy holds, as its text: a copy written in another line ending or
        by another writer compares by what it holds. */
    juce::String songIn (const juce::String& text)
    {
        MusicProject song;
        return song.fromJson (text) ? song.toJson() : "(not a song: " + text.substring (0, 80) + ")";
    }

    float rmsOf (const juce::File& file, std::vector<float>& samples)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr)
            return -1.0f;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        samples.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        return buffer.getRMSLevel (0, 0, buffer.getNumSamples());
    }

    class SongOpenedOverAnother : public WindowTest
    {
    protected:
        void SetUp() override
        {
            WindowTest::SetUp();
            if (IsSkipped())
                return;
            auto& host = main().getPluginHost();
            PluginTestSupport::holdScansUntilEnded (host);
            main().setPluginHostingEnabled (true);
            synthId = PluginTestSupport::describe (host, PluginTestSupport::synthBundle()).createIdentifierString();
            gainId = PluginTestSupport::describe (host, PluginTestSupport::gainBundle()).createIdentifierString();
            blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder.getChildFile ("plugins"),
                                                        "Blocking Plugin");
        }

        /** A song of one track, "Lead", that plays the sine instrument through a gain insert, and a
            gain insert on the master: the same plug-ins, slots and track in both songs, which
            differ only in the plug-ins' settings. */
        MusicProject songWith (float instrumentLevel, float trackGainDb, float masterGainDb)
        {
            auto& host = main().getPluginHost();
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
            auto& lead = song.tracks.back();
            lead.instrument.pluginId = synthId;
            lead.instrument.state = PluginTestSupport::stateOf (host, PluginTestSupport::synthBundle(), { { "Level", instrumentLevel } });
            TrackFxSlot insert;
            insert.pluginId = gainId;
            insert.pluginName = "Fixture Gain";
            insert.state = PluginTestSupport::stateOf (host, PluginTestSupport::gainBundle(), { { "Gain", PluginTestSupport::gainValue (trackGainDb) } });
            lead.fxChain.push_back (insert);
            insert.state = PluginTestSupport::stateOf (host, PluginTestSupport::gainBundle(), { { "Gain", PluginTestSupport::gainValue (masterGainDb) } });
            song.masterFxChain.push_back (insert);
            return song;
        }

        /** Opens the file and waits until its plug-ins are loaded. */
        void openAndLoad (const juce::File& file)
        {
            ASSERT_TRUE (main().openProjectFile (file));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! main().isRebuildInProgress(); }, 60000));
            ASSERT_NE (main().getAudioEngine().getMasterFxProcessor().getPluginChain().getSlot (0), nullptr);
        }

        /** Quick-exports the song (Ctrl+E, or the dialog's own call once it is there) and waits
            for the file. */
        juce::File quickExport (bool byKey)
        {
            if (byKey)
                EXPECT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress ('e', ctrl, 0)));
            else
                main().getExportDialog()->quickExportAudio();
            auto* dialog = main().getExportDialog();
            if (dialog == nullptr)
                return {};
            dialog->showMessageBox = [] (const juce::MessageBoxOptions&, std::function<void (int)>) {};
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([dialog] { return ! dialog->isExportRunning(); }, 120000));
            return juce::File (SettingsFile (0).getValue ("export.recent.0"));
        }

        juce::String synthId, gainId;
        juce::File blocking;
    };
}

// Song B is song A saved under another name with its plug-ins set otherwise, and a second tab
// whose track names a plug-in file never scanned: B's rebuild waits for that scan, held here,
// while A's plug-ins still run. Every way the song's live plug-in states are read meanwhile
// leaves B exactly as its file holds it; the export renders B as it renders once B's plug-ins
// are loaded.
TEST_F (SongOpenedOverAnother, NothingOfTheSongBeforeReachesItsFilesExportsOrCopies)
{
    auto a = songWith (0.2f, -6.0f, -12.95f);
    auto b = songWith (0.8f, 3.0f, 0.0f);
    auto held = SongBuilders::trackWithClip ("Held", "melody", 0, 1920, 2);
    held.instrument.kind = "vst3";
    held.instrument.pluginId = blocking.getFullPathName();
    b.tracks.push_back (held);
    b.tabs = { { "tab-main", "Main", { 0 } }, { "tab-held", "Held", { 1 } } };
    b.activeTabIndex = 0;
    const auto fileA = folder.getChildFile ("A.tesk");
    const auto fileB = folder.getChildFile ("B.tesk");
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (fileA, a.toJson()));
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (fileB, b.toJson()));
    openAndLoad (fileA);
    ASSERT_TRUE (UiInput::waitForKeys (main()));

    const TestSupport::HangGuard guard ("a song opened while a plug-in holds its scan", 300000);
    TestSupport::TickGaps gaps;
    ASSERT_TRUE (main().openProjectFile (fileB));
    const auto asOpened = main().getProject().toJson();
    const auto child = PluginTestSupport::waitForHeldScanChild (blocking, gaps);
    ASSERT_GT (child, 0) << "the rebuild is held by the scan";
    ASSERT_TRUE (main().isRebuildInProgress());

    // Ctrl+S writes the song over its file (which is marked first, so the write is seen).
    ASSERT_TRUE (fileB.replaceWithText ("marked"));
    ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress ('s', ctrl, 0)));
    EXPECT_TRUE (fileB.loadFileAsString() == asOpened) << "Ctrl+S";

    const auto copy = folder.getChildFile ("B copy.tesk");
    main().getProjectManager().chooseFile = [copy] (const ProjectManager::ChooserRequest&) { return copy; };
    ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress ('s', ctrl | shift, 0)));
    EXPECT_TRUE (copy.loadFileAsString() == asOpened) << "Ctrl+Shift+S";

    const auto heldExport = quickExport (true);
    ASSERT_TRUE (heldExport.existsAsFile()) << "Ctrl+E";
    auto* dialog = main().getExportDialog();
    dialog->showMidiExport();
    dialog->startExport (folder.getChildFile ("B.mid"), false);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([dialog] { return ! dialog->isExportRunning(); }, 60000));
    EXPECT_TRUE (folder.getChildFile ("B.mid").existsAsFile()) << "the MIDI export";
    EXPECT_TRUE (main().getProject().toJson() == asOpened) << "the exports left the song in memory as it opened";

    const auto backup = main().captureAIPreApplyBackup ("ai-apply");
    EXPECT_TRUE (songIn (backup.loadFileAsString()) == asOpened) << "the assistant's backup";
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().isSongTextPublished(); }, 60000));
    MainComponent::emergencySaveOnCrash();
    EXPECT_TRUE (songIn (CrashLog::recoveryFile().loadFileAsString()) == asOpened) << "the crash copy";
    CrashLog::recoveryFile().deleteFile();
    window->requestClose();
    EXPECT_EQ (quitRequests, 1) << "closing finds nothing unsaved";
    EXPECT_EQ (findAlert ("Confirm"), nullptr);
    EXPECT_TRUE (main().getProject().toJson() == asOpened);

    // Once B's plug-ins are loaded, B exports as it did while A's still ran.
    ::kill (child, SIGKILL);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! main().isRebuildInProgress(); }, 60000));
    auto running = main().getAudioEngine().getMasterFxProcessor().getPluginChain().getSlot (0);
    ASSERT_NE (running, nullptr);
    EXPECT_NEAR (PluginTestSupport::getParameter (running->getInstance(), "Gain"), PluginTestSupport::gainValue (0.0f), 1.0e-4f) << "B's master insert runs";
    const auto loadedExport = quickExport (false);
    ASSERT_TRUE (loadedExport.existsAsFile());
    std::vector<float> heldSamples, loadedSamples;
    const auto heldRms = rmsOf (heldExport, heldSamples);
    const auto loadedRms = rmsOf (loadedExport, loadedSamples);
    EXPECT_GT (loadedRms, 1.0e-4f) << "the song sounds";
    EXPECT_NEAR (heldRms, loadedRms, loadedRms * 1.0e-3f) << "the export during the load renders B as after it";
    EXPECT_EQ (heldSamples.size(), loadedSamples.size());
}

// In the first moment after song B opened over song A (the load's rebuild held, A's plug-ins still
// running), the inspector's insert slots, the track's and the master's, open no editor of A's
// plug-ins; once B's plug-ins run, they open B's. English and Japanese.
TEST_F (SongOpenedOverAnother, TheInsertSlotsOpenNoPluginOfTheSongBeforeWhileTheSongLoads)
{
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        openWindow();
        WindowKinds::SongLoadHeld load (TestSupport::freshFolder (japanese ? "held-ja" : "held-en"));
        load.open (main());
        ASSERT_FALSE (HasFatalFailure());
        auto& host = main().getPluginHost();
        auto* inspector = main().getInspector();
        const auto openSlot = [inspector] (int track) { track < 0 ? inspector->openMasterFxEditor (0) : inspector->openSelectedTrackFxEditor (0); };
        const auto notLoaded = L10n::text ("Effect Not Loaded", "エフェクト未ロード");
        for (const int track : { 0, -1 })
        {
            SCOPED_TRACE (track < 0 ? "the master's insert" : "the track's insert");
            openSlot (track);
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            EXPECT_FALSE (host.hasOpenPluginEditors()) << "an editor of the song before's plug-in opened";
            EXPECT_EQ (UiInput::findAlert (notLoaded), nullptr) << "a slot still loading was called not loaded";
            host.closeAllPluginEditors();
            UiInput::closeAlerts();
        }
        EXPECT_TRUE (main().getProject().toJson() == load.asOpened);
        ASSERT_TRUE (load.release (main()));
        // The slots clicked while the song loaded open once its plug-ins run, each in a rebuild of
        // its own, in whichever order the rebuilds take them: one of B's inserts stays open.
        const auto trackInsert = main().getAudioEngine().runningInsertOf (main().getProject(), 0, 0);
        const auto masterInsert = main().getAudioEngine().runningInsertOf (main().getProject(), -1, 0);
        ASSERT_TRUE (trackInsert != nullptr && masterInsert != nullptr);
        const auto* opened = host.getOpenEditorPlugin();
        EXPECT_TRUE (opened == &trackInsert->getInstance() || opened == &masterInsert->getInstance())
            << "a slot clicked during the load opened B's plug-in";
        EXPECT_EQ (UiInput::findAlert (notLoaded), nullptr);
        host.closeAllPluginEditors();
        for (const int track : { 0, -1 })
        {
            SCOPED_TRACE (track < 0 ? "the master's insert, loaded" : "the track's insert, loaded");
            openSlot (track);
            const auto running = main().getAudioEngine().runningInsertOf (main().getProject(), track, 0);
            ASSERT_NE (running, nullptr);
            EXPECT_EQ (host.getOpenEditorPlugin(), &running->getInstance()) << "the slot opened B's plug-in";
            host.closeAllPluginEditors();
        }
        EXPECT_TRUE (load.loadedAs (main(), load.asOpened));
    }
}
