/*
 * Writes a song with one plain track and one plug-in track to disk, opens it in a headless main
 * window, then checks the alert and the processor of the track at index 1. The skip list and the
 * known plug-ins are set up before the song is opened, because the alert and the instrument are
 * judged by what opening made of them. The case that is not skipped ends early; the others go on
 * to read the message and close the box.
 */
#include "audio/PluginTestSupport.h"
#include "model/ProjectManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

using UiTestSupport::HeadlessMain;

// A song whose plug-in is on the skip list plays the built-in synth in its place: opening it says
// which plug-in, on which track and why, and where to take it off the list, in either language,
// whether the song names the plug-in by a known description or by one the list has never held,
// or by its file. A song whose plug-ins are not skipped says nothing and plays them.
TEST (SkippedPluginSong, OpeningASongWhosePluginIsSkippedSaysWhichAndWhy)
{
    SKIP_WITHOUT_DISPLAY();
    enum class Naming { knownIdentifier, identifierNeverScanned, file };
    struct Case { const char* name; bool japanese; Naming naming; bool skipped; };
    const Case cases[] = {
        { "known identifier", false, Naming::knownIdentifier, true },
        { "identifier never scanned, Japanese", true, Naming::identifierNeverScanned, true },
        { "file", false, Naming::file, true },
        { "not skipped", false, Naming::knownIdentifier, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedLanguage language (c.japanese);
        HeadlessMain hub (HeadlessMain::inWindow());
        auto& host = hub->getPluginHost();
        // The link is called Lead Synth while the message is expected to say Fixture Sine Synth,
        // so a message that took the plug-in's name from its file would fail.
        const auto synth = PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), hub.root.getChildFile ("plugins"), "Lead Synth");
        const auto description = PluginTestSupport::describe (host, synth);
        // The song and the skip list both use this path; if the description held another, the list
        // entry and the song would speak of different plug-ins.
        ASSERT_EQ (description.fileOrIdentifier, synth.getFullPathName());

        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "melody", 0, 1920, 4));
        song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
        song.tracks[1].instrument.pluginId = c.naming == Naming::file ? synth.getFullPathName() : description.createIdentifierString();
        const auto file = hub.root.getChildFile ("songs/lead.tesk");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        if (c.skipped)
        {
            ASSERT_TRUE (host.getScanSkipListFile().replaceWithText (synth.getFullPathName() + "\n"));
        }
        // Cleared only after the identifier went into the song, which now names a plug-in that no
        // entry of the list matches.
        if (c.naming == Naming::identifierNeverScanned)
            host.knownPluginList.clear();

        const auto title = L10n::text ("Plug-in Not Loaded", "プラグインを読み込めません");
        ASSERT_TRUE (hub->openProjectFile (file));
        ASSERT_TRUE (hub.settle());
        // Looked up again at each use, so no processor pointer is held while messages run.
        const auto strip = [&] { return hub->getAudioEngine().getTrackProcessor (1); };
        ASSERT_NE (strip(), nullptr);
        if (! c.skipped)
        {
            EXPECT_EQ (UiInput::findAlert (title), nullptr) << "nothing to say";
            EXPECT_NE (strip()->getInstrument().getPlugin(), nullptr);
            // Going on would wait for an alert that must not come, and then fail on the null box.
            continue;
        }

        auto* box = UiInput::waitForAlert (title, 10000);
        ASSERT_NE (box, nullptr) << "the song's refused plug-in was named nowhere but the log";
        const auto message = UiInput::messageOf (*box);
        const auto expectedLine = c.japanese ? juce::String::fromUTF8 ("- Fixture Sine Synth：トラック「Lead」")
                                             : juce::String ("- Fixture Sine Synth on track \"Lead\"");
        // Matching across the line break ties the path to this plug-in's own entry: it must follow
        // directly, indented by two spaces.
        EXPECT_TRUE (message.contains (expectedLine + "\n  " + synth.getFullPathName())) << message;
        EXPECT_TRUE (message.contains (L10n::text ("crashed or did not answer when it was scanned",
                                                   "スキャン中にクラッシュしたか応答しなかった"))) << message;
        EXPECT_TRUE (message.contains (host.getScanSkipListFile().getFullPathName())) << message;
        EXPECT_FALSE (message.contains ("Piano")) << "only the track whose plug-in was refused";
        EXPECT_EQ (strip()->getInstrument().getPlugin(), nullptr) << "the built-in synth plays in its place";

        ASSERT_TRUE (UiInput::pressOnKeyboard (*box, juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::alertClosed (title); }, 10000));
    }
}
