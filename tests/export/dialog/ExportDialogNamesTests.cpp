/*
 * Checks which tracks and which names an export works with. makeActiveTabExportProject is called
 * directly on small songs, while the other tests drive the dialog through its show calls, its tab
 * box and its clock and read back the labels and file names it offers. getChooserStartFile and
 * buildQuickExportFile give a name without running an export, so most tests need no wait; those
 * that do export wait for the run to end before looking at the result. Names with a time in them
 * are compared only after the clock has been fixed.
 */
#include "export/dialog/ExportDialogTestSupport.h"

#include "support/SongBuilders.h"

using namespace ExportDialogTestSupport;

namespace
{
    /** Four tracks "T0".."T3" under the given tabs (name and indices), active tab `active`. */
    MusicProject tabbedSong (std::vector<std::pair<const char*, std::vector<int>>> tabs, int active)
    {
        auto song = SongBuilders::emptySong (960);
        for (int i = 0; i < 4; ++i)
        {
            auto track = SongBuilders::track ({ { 60 + i, 0, 480 } });
            track.name = "T" + juce::String (i);
            song.tracks.push_back (track);
        }
        for (const auto& [name, indices] : tabs)
        {
            ProjectTab tab;
            tab.id = juce::Uuid().toString();
            tab.name = name;
            tab.trackIndices = indices;
            song.tabs.push_back (tab);
        }
        song.activeTabIndex = active;
        // The settings from here on have nothing to do with tabs. The first test reads them back
        // to show that building the export song leaves them alone.
        song.tempoBpm = 93.0f;
        song.loopStartTick = 960;
        song.loopEndTick = 3840;
        song.masterVolume = 0.5f;
        song.masterComp.enabled = true;
        return song;
    }

    juce::StringArray trackNames (const MusicProject& song)
    {
        juce::StringArray names;
        for (const auto& track : song.tracks)
            names.add (track.name);
        return names;
    }
}

TEST (ExportDialogTabProject, TheExportedSongHoldsTheTabsTracksInItsOrderAndEverythingElse)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, std::vector<int>>> tabs;
        int active, tabIndex;
        const char* tracks;
        const char* tabName;
    };
    // Trace of the fourth case: -1, 9 and 4 lie outside the four tracks (0 to 3), and the second 2
    // and second 0 are repeats, so { 2, -1, 9, 2, 0, 4, 0 } leaves T2 and T0. The second case
    // shows that the tab's order counts and not the song's: { 3, 1 } gives T3 before T1.
    const Case cases[] = {
        { "no tabs: every track", {}, 0, 0, "T0 T1 T2 T3", "Session" },
        { "negative index: the active tab", { { "A", { 0 } }, { "B", { 3, 1 } } }, 1, -1, "T3 T1", "B" },
        { "an index past the tabs: the last", { { "A", { 0 } }, { "B", { 2 } } }, 0, 7, "T2", "B" },
        { "invalid and repeated indices skipped", { { "A", { 2, -1, 9, 2, 0, 4, 0 } } }, 0, 0, "T2 T0", "A" },
        { "a tab without valid tracks: no tracks", { { " ", { 5, -2 } } }, 0, 0, "", " " },
    };

    // The case without tabs expects the English word "Session", so the language has to be fixed
    // before the export song is built.
    const ScopedLanguage english (false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto source = tabbedSong (c.tabs, c.active);
        const auto result = makeActiveTabExportProject (source, c.tabIndex);

        EXPECT_EQ (trackNames (result).joinIntoString (" "), c.tracks);
        // An ASSERT, because the lines below read tabs[0].
        ASSERT_EQ (result.tabs.size(), 1u);
        EXPECT_EQ (result.tabs[0].name, c.tabName);
        EXPECT_TRUE (result.tabs[0].id.isNotEmpty());
        EXPECT_EQ (result.tabs[0].trackIndices.size(), result.tracks.size());
        // The kept tracks are packed together, so the tab's indices are numbered anew: tracks 3
        // and 1 of the source become 0 and 1 here. Keeping the old numbers would point past the
        // end of the shorter track list.
        for (size_t i = 0; i < result.tabs[0].trackIndices.size(); ++i)
            EXPECT_EQ (result.tabs[0].trackIndices[i], (int) i);
        EXPECT_EQ (result.activeTabIndex, 0);

        EXPECT_EQ (result.ppq, 960);
        EXPECT_EQ (result.tempoBpm, 93.0f);
        EXPECT_EQ (result.loopStartTick, 960);
        EXPECT_EQ (result.loopEndTick, 3840);
        EXPECT_EQ (result.masterVolume, 0.5f);
        EXPECT_TRUE (result.masterComp.enabled);
        EXPECT_EQ (source.tracks.size(), 4u) << "the source stays as it was";
    }
}

TEST_F (ExportDialogTest, TheTabChoiceListsEveryTabAndNamesTheQuickExport)
{
    auto song = tabbedSong ({ { "A/B:C", { 0, 1 } }, { "   ", { 2 } } }, 1);
    openSong (song);
    // juce::Time counts months from 0, so month 2 is March and the stamp reads 20240309.
    const auto stamp = juce::Time (2024, 2, 9, 14, 5, 7);
    dialog().clock = [stamp] { return stamp; };
    dialog().showAudioExport();

    auto& tabs = control<juce::ComboBox> ("tabBox");
    ASSERT_EQ (tabs.getNumItems(), 2);
    EXPECT_EQ (tabs.getItemText (0), "Tab: A/B:C");
    // A blank name is listed by the tab's position, counted from 1.
    EXPECT_EQ (tabs.getItemText (1), "Tab: Tab 2");
    // Combo box ids start at 1, since JUCE keeps 0 for "nothing selected"; active index 1 is
    // therefore id 2.
    EXPECT_EQ (tabs.getSelectedId(), 2) << "the active tab";

    // A blank tab name falls back to the song's file, else to "Session".
    EXPECT_EQ (dialog().buildQuickExportFile().getFileName(), "Session_20240309_140507.wav");
    const auto songFile = folder.getChildFile ("My Song.tesk");
    ASSERT_TRUE (songFile.replaceWithText ("{}"));
    main().getProjectManager().currentFile = songFile;
    EXPECT_EQ (dialog().buildQuickExportFile().getFileName(), "My Song_20240309_140507.wav");

    // Back to the first tab. Its own name wins over the song's file, which is still set, and the
    // characters "/" and ":" turn into underscores because they cannot stand in a file name.
    choose ("tabBox", 1);
    EXPECT_TRUE (dialog().buildQuickExportFile().getFileName().startsWith ("A_B_C_20240309_140507"));
}

TEST_F (ExportDialogTest, AudioAndMidiExportsProposeTheSongsName)
{
    openSong (beatSong (1, 1));
    // The tab has a name too, so the checks show that the song's file comes first for the chooser;
    // the tab's name is expected only once the file is cleared.
    main().getProject().tabs[0].name = "Tab 1";
    main().getProjectManager().currentFile = folder.getChildFile ("Maple Rag.tesk");

    dialog().showAudioExport();
    EXPECT_EQ (dialog().getChooserStartFile().getFileName(), "Maple Rag.wav");
    // Exports under another name first: the next proposal should keep this folder but not "first
    // take".
    dialog().exportToChosenFile (folder.getChildFile ("first take.wav"));
    ASSERT_TRUE (waitForRunEnd());
    dialog().showMidiExport();
    EXPECT_EQ (dialog().getChooserStartFile(), folder.getChildFile ("Maple Rag.mid")) << "the last export's folder, the song's name";
    dialog().showAudioExport();
    EXPECT_EQ (dialog().getChooserStartFile().getFileName(), "Maple Rag.wav");

    // A song never saved: its tab's name.
    main().getProjectManager().currentFile = juce::File();
    EXPECT_EQ (dialog().getChooserStartFile().getFileName(), "Tab 1.wav");
}

TEST_F (ExportDialogTest, ASongWithoutTabsOffersSession)
{
    auto song = beatSong (1, 1);
    song.tabs.clear();
    main().getProject() = song;
    dialog().showMidiExport();
    auto& tabs = control<juce::ComboBox> ("tabBox");
    // The box still has one entry when the song has no tabs.
    ASSERT_EQ (tabs.getNumItems(), 1);
    EXPECT_EQ (tabs.getItemText (0), "Tab: Session");
    EXPECT_EQ (dialog().getChooserStartFile().getFileName(), "Session.mid");
}

TEST_F (ExportDialogTest, QuickExportsLandInDocumentsAndNeverReplaceAFile)
{
    openSong (beatSong (1, 1));
    const auto stamp = juce::Time (2024, 0, 31, 23, 59, 58);
    // The clock stands still, so each quick export below asks for the same name and has to find a
    // free one.
    dialog().clock = [stamp] { return stamp; };
    const auto docs = documents();

    dialog().quickExportAudio();
    EXPECT_EQ (control<juce::Label> ("titleLabel").getText(), "Quick Export");
    ASSERT_TRUE (waitForRunEnd());
    const auto first = docs.getChildFile ("Song_20240131_235958.wav");
    EXPECT_TRUE (first.existsAsFile()) << "the first quick export goes straight into Documents";
    EXPECT_FALSE (dialog().isVisible()) << "a finished export hides the dialog";

    // The same second again: a second name; a file already there is never replaced.
    const auto third = docs.getChildFile ("Song_20240131_235958_3.wav");
    // The planted file takes the suffix _3. The three exports therefore end up as the plain name,
    // _2 and _4.
    ASSERT_TRUE (third.replaceWithText ("keep me"));
    dialog().quickExportAudio();
    ASSERT_TRUE (waitForRunEnd());
    EXPECT_TRUE (docs.getChildFile ("Song_20240131_235958_2.wav").existsAsFile());
    dialog().quickExportAudio();
    ASSERT_TRUE (waitForRunEnd());
    EXPECT_EQ (third.loadFileAsString(), "keep me");
    EXPECT_TRUE (docs.getChildFile ("Song_20240131_235958_4.wav").existsAsFile());

    // Entry 0 holds the latest export.
    EXPECT_EQ (storedValue ("export.recent.0"), docs.getChildFile ("Song_20240131_235958_4.wav").getFullPathName());
    EXPECT_TRUE (status().startsWith ("Exported: ")) << status();

    // The next show keeps that line, and the next quick export goes where the last one went.
    dialog().showAudioExport();
    EXPECT_TRUE (status().startsWith ("Exported: ")) << status();
    EXPECT_EQ (dialog().buildQuickExportFile().getParentDirectory(), docs);
}

TEST_F (ExportDialogTest, WithoutADocumentsFolderQuickExportsGoToTheirOwnFolderInIt)
{
    openSong (beatSong (1, 1));
    const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The fallback is reached only while Documents is missing, so this is asserted before the file
    // name is built.
    ASSERT_FALSE (docs.exists());
    const auto file = dialog().buildQuickExportFile();
    EXPECT_EQ (file.getParentDirectory(), docs.getChildFile ("Brindlestave Exports"));
    // Building the name also creates the fallback folder, before an export has started.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
}
