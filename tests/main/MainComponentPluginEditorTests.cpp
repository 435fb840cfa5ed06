/*
 * Checks how a track's plug-in editor is opened, refused, reopened and closed, and what the song
 * and the user are told about it. Tests put a song with synth tracks into a headless hub, then
 * call openPluginEditorForTrack with one flag for alerts and one that allows a rebuild. Where a
 * rebuild loads the plug-in, the call returns before the editor exists, so the tests pump messages
 * until it appears. Other tests place a fake plug-in straight into the track's processor to
 * control its programs, its editor and the moment of its deletion. Alerts are shared desktop
 * windows, so they are collected and closed between checks.
 */
#include "audio/FakePlugins.h"
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // The pointers are not owned and hold only until an alert is closed, so the list is built
    // afresh for each use.
    std::vector<juce::AlertWindow*> openAlerts()
    {
        std::vector<juce::AlertWindow*> alerts;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                alerts.push_back (alert);
        return alerts;
    }

    /** The titles of the open alert boxes, oldest first, after which they are closed. */
    juce::StringArray takeAlertTitles()
    {
        // An alert may still be waiting in the message queue, so posted calls are delivered before
        // the windows are listed.
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
        juce::StringArray titles;
        for (auto* alert : openAlerts())
        {
            // The name is read first, because the alert may go away once its modal state has
            // ended.
            titles.add (alert->getName());
            alert->exitModalState (0);
        }
        // Lets the closing take effect, so that the next check does not count these alerts again.
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
        return titles;
    }

    // The description starts with the title and ". ", which are cut off to leave the message. When
    // no such alert is open, the returned marker names the missing title, so a failed comparison
    // explains itself.
    juce::String alertText (const juce::String& title)
    {
        for (auto* alert : openAlerts())
            if (alert->getName() == title)
                return alert->getDescription().fromFirstOccurrenceOf (title + ". ", false, false);
        return "<no alert " + title + ">";
    }

    // The preset is the name that messages show as the instrument. The plug-in id may be empty, a
    // bundle's path or a name that resolves to nothing, depending on what a test needs.
    MusicTrack synthTrack (const juce::String& name, const juce::String& pluginId)
    {
        auto track = SongBuilders::trackWithClip (name, "melody", 0, 1920, 2);
        track.instrument.kind = "vst3";
        track.instrument.pluginId = pluginId;
        track.instrument.preset = "Fixture Sine Synth";
        return track;
    }

    // Turns the asynchronous rebuild into a blocking step by pumping messages until its callback
    // has run, for at most ten seconds.
    void rebuildNow (MainComponent& main)
    {
        bool done = false;
        main.rebuildProcessorsAsync ([&] { done = true; });
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return done; }, 10000));
    }

    // Gives null when the track has no processor or no plug-in. Callers compare the pointer with
    // the open editor's plug-in, to see that the window belongs to the instance now in use.
    juce::AudioPluginInstance* instrumentOf (MainComponent& main, int track)
    {
        auto* strip = main.getAudioEngine().getTrackProcessor (track);
        auto plugin = strip != nullptr ? strip->getInstrument().getPlugin() : nullptr;
        return plugin != nullptr ? &plugin->getInstance() : nullptr;
    }

    /** A plug-in with eight programs, set to the given one. */
    class ProgrammedFake : public FakePlugin
    {
    public:
        // The number of programs is whatever the caller passes; 0 stands for a plug-in that has
        // none.
        ProgrammedFake (int programs, int current, juce::String name, bool editorFails)
            : FakePlugin (true, 0, 2, "Programmed"), numPrograms (programs), program (current),
              programName (std::move (name)), failingEditor (editorFails) {}

        int getNumPrograms() override                    { return numPrograms; }
        int getCurrentProgram() override                 { return program; }
        // Any index but the current one answers "Other", so reading the wrong program shows up in
        // the stored name.
        const juce::String getProgramName (int index) override { return index == program ? programName : "Other"; }
        // True only for the fake whose editor must fail: it claims an editor, and the open is then
        // expected to return false. With false the open is expected to succeed.
        bool hasEditor() const override                  { return failingEditor; }

    private:
        int numPrograms, program;
        juce::String programName;
        bool failingEditor;
    };

    class TrackPluginEditor : public ::testing::Test
    {
    protected:
        // A skip in SetUp keeps the test body from running, but TearDown still runs.
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        }

        // Closes whatever alerts a test left open, so that the next one starts with none on the
        // desktop.
        void TearDown() override
        {
            takeAlertTitles();
        }

        // Built before SetUp and kept until after TearDown, so alert titles can be matched in
        // English throughout.
        const ScopedLanguage english { false };
    };
}

TEST_F (TrackPluginEditor, TracksOutOfRangeOrWithoutAPluginInstrumentGiveFalse)
{
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "melody", 0, 1920, 2));
    song.tracks.push_back (synthTrack ("No id", ""));
    hub->getProject() = song;
    // The start-up's own rebuild ends first, so that any later one is this operation's.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->isRebuildInProgress(); }, 10000));

    struct Case
    {
        int track;
        bool showAlerts;
        juce::StringArray alerts;
    };
    // The song has tracks 0 and 1, so -1 and 2 fall on either side of the range and stay silent
    // even with alerts on. Track 0 has no plug-in instrument and does raise an alert, but only
    // when asked to.
    const Case cases[] = {
        { -1, true, {} },
        { 2, true, {} },
        { 0, false, {} },
        { 0, true, { "No Plugin Instrument" } },
        { 1, true, { "No Plugin Instrument" } },   // "vst3" without a plug-in id
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + (c.showAlerts ? " with alerts" : " silently"));
        EXPECT_FALSE (hub->openPluginEditorForTrack (c.track, c.showAlerts, true));
        // The call was allowed to rebuild, so this shows it gave up before scheduling one.
        EXPECT_FALSE (hub->isRebuildInProgress());
        if (! c.alerts.isEmpty())
        {
            // The wait comes first because the alert may appear only after the call has returned;
            // openAlerts().at (0) needs it to be there.
            ASSERT_NE (UiInput::waitForAlert (c.alerts[0]), nullptr);
            EXPECT_EQ (openAlerts().at (0)->getAlertType(), juce::MessageBoxIconType::InfoIcon);
            EXPECT_EQ (alertText ("No Plugin Instrument"), "The selected track is not assigned to a plugin instrument.");
        }
        // The whole list is compared, so an unexpected extra alert fails the case too.
        EXPECT_EQ (takeAlertTitles(), c.alerts);
    }
}

TEST_F (TrackPluginEditor, APluginNotLoadedYetIsLoadedByARebuildAndItsEditorOpensAfterwards)
{
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "melody", 0, 1920, 2));
    song.tracks.push_back (synthTrack ("Lead", PluginTestSupport::synthBundle().getFullPathName()));
    hub->getProject() = song;

    EXPECT_TRUE (hub->openPluginEditorForTrack (1, true, true)) << "true at once: the rebuild was scheduled";
    // While the rebuild runs, the loading overlay is a child of the main component and no editor
    // is open yet.
    EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), &hub.main());
    EXPECT_FALSE (hub->getPluginHost().hasOpenPluginEditors());

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getPluginHost().hasOpenPluginEditors(); }, 10000));
    EXPECT_EQ (hub->getPluginHost().getOpenEditorPlugin(), instrumentOf (hub.main(), 1));
    const auto& instrument = hub->getProject().tracks[1].instrument;
    // Opening the editor also writes the plug-in's current program into the song, which synthTrack
    // had left unset.
    EXPECT_EQ (instrument.pluginProgramIndex, 0);
    EXPECT_EQ (instrument.pluginProgramName, "Soft Sine");
    EXPECT_TRUE (takeAlertTitles().isEmpty());

    // Another rebuild closes the editor before the instances change, and opens it again after.
    rebuildNow (hub.main());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getPluginHost().hasOpenPluginEditors(); }, 10000));
    // The instance is looked up again instead of being compared with the earlier pointer, as the
    // rebuild may have replaced it.
    EXPECT_EQ (hub->getPluginHost().getOpenEditorPlugin(), instrumentOf (hub.main(), 1));
}

TEST_F (TrackPluginEditor, WithoutARebuildTheMessageNamesTheTrackThePluginAndTheKnownCount)
{
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack ("Lead", "Missing Synth"));
    hub->getProject() = song;

    // With the last flag false nothing is loaded, so an id that matches no plug-in fails at once.
    EXPECT_FALSE (hub->openPluginEditorForTrack (0, false, false));
    EXPECT_TRUE (takeAlertTitles().isEmpty()) << "silent without alerts";

    EXPECT_FALSE (hub->openPluginEditorForTrack (0, true, false));
    EXPECT_NE (UiInput::waitForAlert ("Plugin Not Loaded"), nullptr);
    EXPECT_EQ (alertText ("Plugin Not Loaded"),
               "Could not open the plugin UI for this track.\n\nTrack: Lead\nInstrument: Fixture Sine Synth\n"
               "pluginId: Missing Synth\nKnown plugins: 0\n\nNo scanned plugins found. Run plugin scan first.\n"
               "\nTry re-assigning the instrument.");
    EXPECT_EQ (takeAlertTitles(), juce::StringArray ("Plugin Not Loaded"));

    // This makes one plug-in known to the host, though not the one the track asks for. The count
    // in the message goes from 0 to 1, and the advice changes from running a scan to a failed
    // load.
    PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
    // Overrides the fixture's English until the end of this test, so the title has to be looked up
    // in Japanese.
    const ScopedLanguage japanese (true);
    EXPECT_FALSE (hub->openPluginEditorForTrack (0, true, false));
    EXPECT_NE (UiInput::waitForAlert (juce::String::fromUTF8 ("プラグイン未読み込み")), nullptr);
    EXPECT_EQ (alertText (juce::String::fromUTF8 ("プラグイン未読み込み")),
               juce::String::fromUTF8 ("このトラックのプラグインUIを開けませんでした。\n\nトラック: Lead\n音源: Fixture Sine Synth\n"
                                       "pluginId: Missing Synth\n認識済みプラグイン: 1\n\n現在の割り当てからプラグインを読み込めませんでした。\n"
                                       "\n音源を再度割り当ててみてください。"));
}

TEST_F (TrackPluginEditor, TheEditorStoresThePluginsProgramWithItsNameTrimmed)
{
    struct Case
    {
        int programs, current;
        const char* name;
        bool editorFails;
        int expectedIndex;
        const char* expectedName;
        juce::StringArray alerts;
    };
    // Each case starts from index -1 and the name "Old", so a kept value can be told from a
    // written one. The first case stores 5 and "Glass Keys" without the spaces around it. In the
    // last one the editor fails, yet program 3 and "Pad" are stored all the same, and two alerts
    // follow in this order.
    const Case cases[] = {
        { 8, 5, "  Glass Keys  ", false, 5, "Glass Keys", {} },
        { 0, 0, "Ignored", false, -1, "Old", {} },        // no programs: both kept
        { 8, 2, "   ", false, 2, "Old", {} },             // an empty name keeps the stored one
        { 8, 3, "Pad", true, 3, "Pad", { "Plugin UI Unavailable", "Plugin Not Loaded" } },
    };

    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack ("Lead", "Fake Synth"));
    hub->getProject() = song;
    // The rebuild must have ended before a fake is put in; the loop uses track 0's processor
    // without checking it for null.
    rebuildNow (hub.main());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& instrument = hub->getProject().tracks[0].instrument;
        instrument.pluginProgramIndex = -1;
        instrument.pluginProgramName = "Old";
        // The window from the previous case belongs to the previous fake, so it is closed before
        // that plug-in is replaced.
        hub->getPluginHost().closeAllPluginEditors();
        auto fake = std::make_unique<ProgrammedFake> (c.programs, c.current, c.name, c.editorFails);
        ASSERT_TRUE (hub->getAudioEngine().getTrackProcessor (0)->getInstrument().setPlugin (std::make_shared<HostedPlugin> (std::move (fake))));

        // Rebuilding is not allowed here, so the call works on the fake just installed instead of
        // loading the track's id.
        EXPECT_EQ (hub->openPluginEditorForTrack (0, true, false), ! c.editorFails);
        EXPECT_EQ (instrument.pluginProgramIndex, c.expectedIndex);
        EXPECT_EQ (instrument.pluginProgramName, c.expectedName);
        EXPECT_EQ (takeAlertTitles(), c.alerts);
    }
    hub->getPluginHost().closeAllPluginEditors();
}

TEST_F (TrackPluginEditor, NoEditorWindowOutlivesItsPluginWhenTheHubGoes)
{
    /** Counts the editor windows still on the desktop when the instance is deleted. */
    struct Watched : ProgrammedFake
    {
        explicit Watched (int& windowsSeen) : ProgrammedFake (1, 0, "Only", false), seen (windowsSeen) {}
        ~Watched() override
        {
            // Starting again from 0 replaces the caller's -1, so a result of -1 means that the
            // destructor never ran.
            seen = 0;
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (dynamic_cast<PluginHost::PluginEditorWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)) != nullptr)
                    ++seen;
        }
        int& seen;
    };

    // Declared outside the block because the plug-in writes to it while the hub is being destroyed
    // at the block's end.
    int windowsAtDeletion = -1;
    {
        HeadlessMain hub;
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (synthTrack ("Lead", "Fake Synth"));
        hub->getProject() = song;
        rebuildNow (hub.main());
        ASSERT_TRUE (hub->getAudioEngine().getTrackProcessor (0)->getInstrument().setPlugin (
            std::make_shared<HostedPlugin> (std::make_unique<Watched> (windowsAtDeletion))));
        ASSERT_TRUE (hub->openPluginEditorForTrack (0, false, false));
        // Without an open window at this point, a count of 0 at deletion would prove nothing.
        ASSERT_TRUE (hub->getPluginHost().hasOpenPluginEditors());
    }
    EXPECT_EQ (windowsAtDeletion, 0) << "the editor window went before its plug-in";
}

TEST_F (TrackPluginEditor, HostingSwitchedOffIsSwitchedOnFirst)
{
    {
        // setPluginHostingEnabled belongs to the track commands; until they are built it cannot act.
        HeadlessMain probe;
        probe->setPluginHostingEnabled (false);
        if (probe->isPluginHostingEnabled())
            GTEST_SKIP() << "waits for MainComponent::setPluginHostingEnabled";
    }

    HeadlessMain::Setup setup;
    // The setting has to be in place before the hub is built, so that hosting is off from the
    // start.
    setup.settings.set ("plugins.hostingEnabled", "0");
    HeadlessMain hub (setup);
    ASSERT_FALSE (hub->isPluginHostingEnabled());
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack ("Lead", PluginTestSupport::synthBundle().getFullPathName()));
    hub->getProject() = song;

    EXPECT_TRUE (hub->openPluginEditorForTrack (0, false, true));
    // Hosting is already on when the call returns, while the editor itself appears only after the
    // rebuild.
    EXPECT_TRUE (hub->isPluginHostingEnabled());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getPluginHost().hasOpenPluginEditors(); }, 10000));
}

// A plug-in's editor window passes the window commands on, as the other editor windows do: Ctrl+Z
// undoes and Ctrl+Shift+Z redoes the song's last edit whether the keys are on the editor or on the
// plug-in's own view inside it, while the main window's other keys (a tool's digit, a tab) change
// nothing there.
TEST_F (TrackPluginEditor, ThePluginsWindowPassesTheWindowCommandsOn)
{
    // The hub gets a window of its own here, so that the editor's peer can be compared with the
    // main window's.
    HeadlessMain hub (HeadlessMain::inWindow());
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (synthTrack ("Lead", PluginTestSupport::synthBundle().getFullPathName()));
    hub->getProject() = song;
    hub->projectChanged();
    ASSERT_TRUE (hub->openPluginEditorForTrack (0, true, true));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getPluginHost().hasOpenPluginEditors(); }, 10000));
    auto* editor = hub->getPluginHost().getOpenEditorPlugin()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (editor->getPeer(), nullptr);
    ASSERT_NE (editor->getPeer(), hub->getPeer()) << "the editor has a window of its own";

    struct Where { const char* name; juce::Component* target; };
    // The child may be null if the editor has no view inside it, which the loop checks before
    // sending keys.
    const Where places[] = { { "the editor", editor }, { "the plug-in's view in it", editor->getChildComponent (0) } };
    for (const auto& where : places)
    {
        SCOPED_TRACE (where.name);
        ASSERT_NE (where.target, nullptr);
        // Each round makes its own undo step, so Ctrl+Z has exactly this rename to take back.
        hub->edit ("rename", [] (MusicProject& target) { target.tracks[0].name = "Renamed"; });
        ASSERT_EQ (hub->getProject().tracks[0].name, "Renamed");

        const auto toolBefore = hub->getEditTool();
        UiInput::pressKey (*where.target, juce::KeyPress ('3', {}, '3'));
        EXPECT_EQ (hub->getEditTool(), toolBefore) << "a tool's digit is the main window's only";

        UiInput::pressKey (*where.target, UiInput::keyboardLetter ('z', UiInput::cmd));
        EXPECT_EQ (hub->getProject().tracks[0].name, juce::String ("Lead")) << "Ctrl+Z undid the rename";
        UiInput::pressKey (*where.target, UiInput::keyboardLetter ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)));
        EXPECT_EQ (hub->getProject().tracks[0].name, juce::String ("Renamed")) << "Ctrl+Shift+Z redid it";
        // Puts the name back to "Lead" for the next target. Otherwise the second round would
        // rename "Renamed" to itself, and undoing that could not give "Lead".
        hub->getProject().undo();
        hub->projectChanged();
    }
    EXPECT_TRUE (hub->getPluginHost().hasOpenPluginEditors()) << "the keys left the window open";
}
