/*
 * Runs the assistant's change_vst tool on a real main component with a three-track song and
 * fixture plugins, and reads the outcome from the song, the transcript, the undo history and the
 * queue of pending changes. A call writes the instrument into the song and queues the track;
 * flushPendingVstRebuild then loads the plugins and reports for the queue. The fixture opens a
 * tool batch first, because the backup, the undo step and the queue are shared by the calls of one
 * batch. The transcript is not emptied within a test, so texts from earlier calls remain in it.
 */
#include "model/ProjectUndoManager.h"
#include "audio/AudioEngine.h"
#include "audio/PluginTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include "AssistantPanelFixture.h"

namespace
{
    // Describes a plugin without a file behind it, enough for matching by name or maker. The path
    // and the identifier both come from the name, so two entries with the same name would count as
    // one plugin in the known list.
    juce::PluginDescription knownInstrument (const juce::String& name, const juce::String& maker, bool instrument = true)
    {
        juce::PluginDescription description;
        description.name = name;
        description.manufacturerName = maker;
        description.pluginFormatName = "VST3";
        description.fileOrIdentifier = "/opt/plugins/" + name + ".vst3";
        description.uniqueId = description.deprecatedUid = name.hashCode();
        description.isInstrument = instrument;
        description.category = instrument ? "Instrument" : "Fx";
        return description;
    }

    // The panel of a real main component with a song of three tracks ("T0", "T1", "T2") in one tab
    // and "Fixture Sine Synth" installed in the user's VST3 folder and known to the host.
    class AIPanelPluginTools : public ::testing::Test
    {
    protected:
        // By now the hub is built and its panel settled, since members are initialised in the
        // order they are declared. The bundle is linked into the home folder under the hub's own
        // root.
        AIPanelPluginTools()
        {
            UiTestSupport::openSong (main(), SongBuilders::keysTracks (3));
            synth = PluginTestSupport::describe (host(), PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(),
                                                                                          hub.root.getChildFile ("home/.vst3"),
                                                                                          "Fixture Sine Synth"));
            AIPanelTestAccess::beginToolBatch (panel());
        }

        // The destructor body runs before the members are destroyed, so plugin editors are closed
        // while the hub and its host still exist.
        ~AIPanelPluginTools() override { host().closeAllPluginEditors(); }

        AIPanelComponent& panel() { return *hub->getAIPanel(); }
        MainComponent& main() { return hub.main(); }
        PluginHost& host() { return main().getPluginHost(); }
        MusicProject& song() { return main().getProject(); }
        // Counts from 0, while a number given to the tool counts from 1: trackId "1" is
        // instrumentOf (0), the track named "T0". The name "T1" means instrumentOf (1).
        const MusicInstrument& instrumentOf (int track) { return song().tracks[(size_t) track].instrument; }

        void changeVst (const char* json) { panel().executeChangeVstTool (juce::JSON::parse (json)); }

        /** Ends the batch (one change_vst call when `single`) and waits for the rebuild's report. */
        void flush (bool single)
        {
            panel().flushPendingVstRebuild (single);
            // An ASSERT in a helper leaves only the helper; the calling test continues and meets
            // the failure in its own checks.
            ASSERT_TRUE (hub.settle());
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
        }

        int countOf (const juce::String& text)
        {
            int count = 0;
            // Each search starts one character after the last hit, so hits that overlap would be
            // counted separately.
            for (auto from = transcript().indexOf (text); from >= 0; from = transcript().indexOf (from + 1, text))
                ++count;
            return count;
        }

        juce::String transcript() { return panel().getTranscriptText(); }

        // The tests compare this number with an earlier value, so the steps made while the song
        // was opened do not matter.
        int undoSteps() { return song().getUndoManager()->getHistory().getUndoDescriptions().size(); }

        UiTestSupport::HeadlessMain hub;
        // Declared after the hub because its initialiser uses it. It delivers the panel's start-up
        // calls before the constructor body opens the song.
        AIPanelComponent& settled = AIPanelTestSupport::settledPanel (hub);
        juce::PluginDescription synth;
    };
}

TEST_F (AIPanelPluginTools, ThePluginIsMatchedByExactNameLastPartialOrMakerAndNeverAnEffect)
{
    struct Case
    {
        const char* name;
        std::vector<juce::PluginDescription> known;
        const char* query;
        const char* chosen;   // empty: no match
    };
    const auto gain = PluginTestSupport::describe (host(), PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(),
                                                                                          hub.root.getChildFile ("home/.vst3"), "Fixture Gain"));
    // In the first case the exact name stands between two partial ones, so neither the first nor
    // the last entry is right by position. In the effect case both names contain "acme", and by
    // the rule that the last partial match wins Acme Verb would be chosen if effects were not left
    // out.
    const Case cases[] = {
        { "exact beats partial wherever it stands", { knownInstrument ("Big Sine", "A"), knownInstrument ("sine", "B"), knownInstrument ("Sine Lead", "C") },
          "SINE", "sine" },
        { "last partial wins", { knownInstrument ("Alpha Keys", "A"), knownInstrument ("Beta Keys", "B") }, "keys", "Beta Keys" },
        { "maker", { knownInstrument ("Pad One", "Acme Audio"), knownInstrument ("Other", "Zed") }, "acme", "Pad One" },
        { "effect ignored", { knownInstrument ("Acme Piano", "Acme"), knownInstrument ("Acme Verb", "Acme", false) }, "acme", "Acme Piano" },
        { "only an effect, its file in the user's folder too", { gain }, "fixture gain", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host().knownPluginList.clear();
        // The list puts each added description first: added backwards, they stand in the case's order.
        for (auto description = c.known.rbegin(); description != c.known.rend(); ++description)
            host().knownPluginList.addType (*description);
        // Puts the track back to its default, so a plugin assigned by the case before cannot pass
        // for this case's result or make the tool report the track as already done.
        song().tracks[0].instrument = MusicInstrument();

        changeVst ((juce::String (R"({"trackId":"1","pluginName":")") + c.query + "\"}").toRawUTF8());
        if (juce::String (c.chosen).isEmpty())
        {
            EXPECT_EQ (instrumentOf (0).kind, "builtin_synth");
            // The list does hold one entry here, the effect, but the message still says that
            // nothing was scanned: it speaks of instruments alone.
            EXPECT_TRUE (transcript().contains (juce::String ("change_vst: plugin not found matching \"") + c.query
                                                + "\". No plugins scanned yet. Please scan plugins in Settings."));
        }
        else
        {
            EXPECT_EQ (instrumentOf (0).preset, c.chosen);
            EXPECT_EQ (instrumentOf (0).kind, "vst3");
        }
    }
}

TEST_F (AIPanelPluginTools, APluginFileOnlyInTheUsersFolderIsFoundByItsPathWithoutWritingTheList)
{
    // Linked after the fixture was set up and never described to the host, so the known list
    // cannot supply it and the folder has to.
    const auto bundle = PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), hub.root.getChildFile ("home/.vst3"), "Quick Bell");
    const auto listFile = host().getPluginListFile();
    // A missing list file counts as empty text, here and in the last check, so the comparison also
    // catches a file that the call created.
    const auto listBefore = listFile.existsAsFile() ? listFile.loadFileAsString() : juce::String();
    const auto knownBefore = host().knownPluginList.getNumTypes();

    // Uses the spelling with underscores, track_id and plugin_name, which the tool takes as well
    // as trackId and pluginName.
    changeVst (R"({"track_id":"T1","plugin_name":"quick bell"})");

    // A plugin found this way is stored under the path of its bundle, while the track prepared in
    // the next test carries an identifier string made from a description.
    EXPECT_EQ (instrumentOf (1).pluginId, bundle.getFullPathName());
    EXPECT_EQ (instrumentOf (1).kind, "vst3");
    EXPECT_EQ (instrumentOf (1).preset, "Quick Bell");
    EXPECT_EQ (host().knownPluginList.getNumTypes(), knownBefore);
    EXPECT_EQ (listFile.existsAsFile() ? listFile.loadFileAsString() : juce::String(), listBefore);
}

TEST_F (AIPanelPluginTools, AllTracksSkipTheOneThatAlreadyUsesItUnderOneBackupAndOneUndoStep)
{
    auto& already = song().tracks[1].instrument;
    already.kind = "vst3";
    already.pluginId = synth.createIdentifierString();
    already.preset = synth.name;
    // Differs from the requested "warm pad" only in its capitals. Track 2 must still count as
    // done, so the program names are compared without regard to case.
    already.pluginProgramName = "Warm Pad";
    main().projectChanged();
    const auto stepsBefore = undoSteps();

    changeVst (R"({"trackId":"ALL","pluginName":"Fixture Sine Synth","program":"warm pad"})");
    EXPECT_EQ (countOf (" already uses "), 1);
    EXPECT_TRUE (transcript().contains ("Track 2 already uses Fixture Sine Synth."));
    EXPECT_TRUE (transcript().contains ("Assigning Fixture Sine Synth (VST3, program: warm pad) to track 1, 3."));
    // Two tracks changed, but the history grew by one: a single undo takes back the whole call.
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    const auto backup = AIPanelTestAccess::lastAiBackupFile (panel());
    EXPECT_TRUE (backup.existsAsFile());
    ASSERT_EQ (AIPanelTestAccess::pendingVstApplies (panel()).size(), 2u);
    // The program is kept as it was typed in the request, with -1 as its index.
    EXPECT_EQ (instrumentOf (0).pluginProgramName, "warm pad");
    EXPECT_EQ (instrumentOf (0).pluginProgramIndex, -1);

    // A second call of the batch for a queued track: still one entry for it, one backup, one undo step.
    changeVst (R"({"trackId":"1","pluginName":"Fixture Sine Synth","patch_name":"Deep Bass"})");
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (AIPanelTestAccess::lastAiBackupFile (panel()), backup);
    const auto& pending = AIPanelTestAccess::pendingVstApplies (panel());
    ASSERT_EQ (pending.size(), 2u);
    // The queue held tracks 1 and 3. The new request replaces the entry of track 1 and goes to the
    // end, so the order is now 3, then 1, and the program is the later one.
    EXPECT_EQ (pending[0].trackId, song().tracks[2].id);
    EXPECT_EQ (pending[1].trackId, song().tracks[0].id);
    EXPECT_EQ (pending[1].program, "Deep Bass");
}

TEST_F (AIPanelPluginTools, AllTracksLeaveATrackOfRecordedSoundAlone)
{
    // Track 2 holds a take recorded in the program: the built-in synth and its role stay.
    auto& take = song().tracks[1];
    // The track's role is left as it was. What keeps it out of the call is its content: no note
    // clips and one audio clip.
    take.clips.clear();
    take.audioClips.push_back (AudioClip {});
    main().projectChanged();
    const auto before = juce::JSON::toString (song().tracks[1].toVar());

    changeVst (R"({"trackId":"all","pluginName":"Fixture Sine Synth"})");
    EXPECT_TRUE (transcript().contains ("Assigning Fixture Sine Synth (VST3) to track 1, 3.")) << transcript();
    ASSERT_EQ (AIPanelTestAccess::pendingVstApplies (panel()).size(), 2u);
    EXPECT_EQ (juce::JSON::toString (song().tracks[1].toVar()), before);

    // A tab of recorded tracks only is refused with its reason, in both languages.
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        // Here the role alone marks the tracks as audio, the other way for a track to be left out.
        // With all three excluded, the call has nothing to assign and must say why.
        main().edit ("only takes", [] (MusicProject& edited)
        {
            for (auto& track : edited.tracks)
                track.role = "audio";
        });
        const auto songBefore = juce::JSON::toString (song().toVar());
        changeVst (R"({"trackId":"all","pluginName":"Fixture Sine Synth"})");
        // The transcript still holds the first pass's text in the second, but the two languages
        // have different sentences, so neither pass can succeed on the other's message.
        EXPECT_TRUE (transcript().contains (japanese ? juce::String::fromUTF8 (u8"change_vst: アクティブタブにはオーディオトラックしかありません。")
                                                     : juce::String ("change_vst: the active tab holds only audio tracks.")))
            << transcript();
        EXPECT_EQ (juce::JSON::toString (song().toVar()), songBefore);
    }
}

TEST_F (AIPanelPluginTools, RefusedCallsChangeNothing)
{
    // A second tab without tracks. Cases with activeTab 1 run there: "all" finds nothing to
    // change, and "T0" exists in the song but belongs to the other tab.
    song().tabs.push_back ({ "tab-empty", "Empty", {} });
    main().projectChanged();
    struct Case
    {
        const char* args;
        const char* message;
        int activeTab = 0;
    };
    const Case cases[] = {
        { R"(["not", "an object"])", "change_vst: invalid arguments." },
        { R"({"pluginName":"Fixture Sine Synth"})", "change_vst: trackId is required." },
        { R"({"trackId":"1"})", "change_vst: pluginName is required." },
        { R"({"trackId":"Nope","pluginName":"Fixture Sine Synth"})", "change_vst: track not found: Nope" },
        { R"({"trackId":"1","pluginName":"Glass Organ"})", "change_vst: plugin not found matching \"Glass Organ\". Available: Fixture Sine Synth (VST3)" },
        { R"({"trackId":"all","pluginName":"Fixture Sine Synth"})", "change_vst: no tracks in the active tab.", 1 },
        { R"({"trackId":"T0","pluginName":"Fixture Sine Synth"})", "change_vst: refusing to edit a track outside the active tab in alpha.", 1 },
    };

    const auto songBefore = song().toJson();
    const auto stepsBefore = undoSteps();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args);
        song().activeTabIndex = c.activeTab;
        panel().executeChangeVstTool (juce::JSON::parse (c.args));
        // The messages differ from one another, so a text left by an earlier case cannot satisfy a
        // later one, although the transcript keeps growing.
        EXPECT_TRUE (transcript().contains (c.message));
    }
    // The last cases leave the second tab active. The index goes back to where it was when
    // songBefore was taken, so the comparison shows what the tool did and not the test's own
    // switching.
    song().activeTabIndex = 0;
    EXPECT_EQ (song().toJson(), songBefore);
    EXPECT_EQ (undoSteps(), stepsBefore);
    EXPECT_TRUE (AIPanelTestAccess::pendingVstApplies (panel()).empty());
}

TEST_F (AIPanelPluginTools, TheReportNamesTheLoadedProgramOrOpensTheEditorToPickOne)
{
    struct Case
    {
        const char* name;
        const char* args;
        bool single;
        std::vector<const char*> lines;
        const char* absent;
    };
    // The order of the cases matters. The transcript keeps earlier reports, so an absent text must
    // not have been written by a case before it: "was not found" could not be ruled out after the
    // second case. In the third, one editor opens for track 1 and the other 3 - 1 = 2 tracks are
    // given as a number.
    const Case cases[] = {
        { "a program it has", R"({"trackId":"1","pluginName":"Fixture Sine Synth","program":"Deep Bass"})", true,
          { "VST loaded on track 1 (Fixture Sine Synth: Deep Bass)" }, "was not found" },
        { "a program it lacks, one call", R"({"trackId":"2","pluginName":"Fixture Sine Synth","program":"Glass Harp"})", true,
          { "Track 2: program 'Glass Harp' was not found in Fixture Sine Synth" }, "Opened the plugin UI" },
        { "a program it lacks, all tracks", R"({"trackId":"all","pluginName":"Fixture Sine Synth","program":"Glass Harp"})", false,
          { "Track 1: program 'Glass Harp' was not found", "Track 3: program 'Glass Harp' was not found",
            "Opened the plugin UI for track 1. Pick its sound. Then set the remaining 2 track(s) from each track's instrument editor." },
          "failed to load" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AIPanelTestAccess::beginToolBatch (panel());
        // Without this, an editor left open by the case before would satisfy the check at the end
        // of the loop.
        host().closeAllPluginEditors();
        changeVst (c.args);
        flush (c.single);
        for (const auto* line : c.lines)
            EXPECT_TRUE (transcript().contains (line)) << line;
        EXPECT_FALSE (transcript().contains (c.absent));
        EXPECT_TRUE (host().hasOpenPluginEditors());
    }
}

TEST_F (AIPanelPluginTools, APluginThatFailsToLoadIsReportedAndStaysInTheSong)
{
    // Stays set to the end of the test, because the plugin is loaded by the flush and not by the
    // tool call.
    TestSupport::ScopedEnvironmentVariable refuse ("BRINDLESTAVE_FIXTURE_ON_LOAD", "throw");
    changeVst (R"({"trackId":"2","pluginName":"Fixture Sine Synth"})");
    flush (true);

    EXPECT_TRUE (transcript().contains ("Track 2: Fixture Sine Synth failed to load (reverted to Built-in Synth)."));
    EXPECT_FALSE (transcript().contains ("VST loaded on track"));
    // The report speaks of the built-in synth, but the song's own data goes on naming the plugin,
    // so the user's choice is not lost by a failed load.
    EXPECT_EQ (instrumentOf (1).kind, "vst3");
    EXPECT_EQ (instrumentOf (1).preset, "Fixture Sine Synth");
}

TEST_F (AIPanelPluginTools, AReportFollowsItsTrackWhenALaterDeletionMovesIt)
{
    // In this mode the deletion below takes effect within the call, as the track count right after
    // it requires.
    AIPanelTestAccess::setApplySafetyMode (panel(), "direct");
    // Queues the track named "T2" as number 3. Once track 1 is deleted it is number 2, and the
    // report must use the number it has at the flush. The queue can follow it because an entry
    // holds the track's id, not its position.
    changeVst (R"({"trackId":"3","pluginName":"Fixture Sine Synth","program":"Deep Bass"})");
    panel().executeDeleteTrackTool (juce::JSON::parse (R"({"trackId":"1"})"));
    ASSERT_EQ (song().tracks.size(), 2u);
    flush (false);

    EXPECT_TRUE (transcript().contains ("VST loaded on track 2 (Fixture Sine Synth: Deep Bass)"));
    EXPECT_FALSE (transcript().contains ("VST loaded on track 3"));
}

TEST_F (AIPanelPluginTools, ABatchOfOneChangeRebuildsOnceAndOpensTheEditor)
{
    // Goes through the entry point for a whole list of tool calls, so the batch begins and ends on
    // its own and the test calls neither beginToolBatch nor flush.
    panel().executeToolCalls ({ { "change_vst", juce::JSON::parse (R"({"trackId":"1","pluginName":"Fixture Sine Synth"})") } }, "use the synth");
    ASSERT_TRUE (hub.settle());
    // The report and the editor come with later messages, so both are awaited together; the
    // transcript is printed if they do not arrive.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return transcript().contains ("VST loaded on track 1 (Fixture Sine Synth") && host().hasOpenPluginEditors(); }, 10000))
        << transcript();
    EXPECT_TRUE (transcript().contains ("VST loaded on track 1 (Fixture Sine Synth"));
    EXPECT_TRUE (host().hasOpenPluginEditors());
    EXPECT_TRUE (AIPanelTestAccess::pendingVstApplies (panel()).empty());
}
