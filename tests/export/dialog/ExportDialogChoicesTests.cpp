/*
 * Checks how the export dialog's choices are stored, read back and corrected, and how its boxes
 * act on each other. Stored values reach a dialog in two ways: the parameterised fixture passes
 * them to its base constructor, and other tests write settings and then build another
 * ExportDialogComponent, which reads them as it is constructed. The remaining steps work on the
 * fixture's own dialog and look at its controls, the stored keys and the recent list.
 */
#include "export/dialog/ExportDialogTestSupport.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "support/SongBuilders.h"

using namespace ExportDialogTestSupport;

namespace
{
    juce::StringPairArray exportKeys (std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        juce::StringPairArray keys;
        for (const auto& [key, value] : pairs)
            keys.set (key, value);
        return keys;
    }

    class StoredChoices : public ExportDialogTest
    {
    protected:
        explicit StoredChoices (const juce::StringPairArray& keys) : ExportDialogTest (keys) {}

        juce::String shown (const char* id) { return control<juce::ComboBox> (id).getText(); }
    };

    // The first four fields are stored ids as text, the last four what the boxes should make of
    // them. Box ids start at 1, so 0 and -4 become the first item, and ids past the end become the
    // last: rate 7 turns into 3, 96 kHz, and format 9 into 6, AAC. The rate field holds the value
    // before the limit that AAC sets.
    struct StoredCase
    {
        const char* formatId;
        const char* sampleRateId;
        const char* bitDepthId;
        const char* bitrateId;
        const char* format;
        const char* rate;
        const char* depth;
        const char* bitrate;
    };

    // Out-of-range ids are corrected; a stored MP3 reads as AAC (MP3 cannot be exported here).
    constexpr StoredCase kStoredCases[] = {
        { "0", "0", "0", "0", "WAV", "44.1 kHz", "16-bit", "128 kbps" },
        { "3", "2", "1", "7", "AAC / M4A", "48 kHz", "16-bit", "320 kbps" },
        { "9", "7", "5", "3", "AAC / M4A", "96 kHz", "24-bit", "256 kbps" },
        { "5", "-4", "2", "1", "Ogg Vorbis", "44.1 kHz", "24-bit", "128 kbps" },
    };

    class StoredChoiceCorrections : public StoredChoices, public ::testing::WithParamInterface<StoredCase>
    {
    protected:
        // GetParam is static in GoogleTest, so it can be called here although the
        // WithParamInterface base is constructed only after StoredChoices.
        StoredChoiceCorrections()
            : StoredChoices (exportKeys ({ { "export.formatId", GetParam().formatId },
                                           { "export.sampleRateId", GetParam().sampleRateId },
                                           { "export.bitDepthId", GetParam().bitDepthId },
                                           { "export.bitrateId", GetParam().bitrateId } }))
        {
        }
    };
}

TEST_P (StoredChoiceCorrections, StoredIdsAreReadWithTheirCorrections)
{
    const auto& expected = GetParam();
    EXPECT_EQ (shown ("formatBox"), expected.format);
    EXPECT_EQ (shown ("bitDepthBox"), expected.depth);
    EXPECT_EQ (shown ("bitrateBox"), expected.bitrate);
    // AAC offers no 96 kHz: a stored 96 kHz reads as 48 kHz then.
    EXPECT_EQ (shown ("sampleRateBox"), juce::String (expected.format) == "AAC / M4A" && juce::String (expected.rate) == "96 kHz"
                                            ? juce::String ("48 kHz") : juce::String (expected.rate));
}

INSTANTIATE_TEST_SUITE_P (Table, StoredChoiceCorrections, ::testing::ValuesIn (kStoredCases));

TEST_F (ExportDialogTest, AnUnreadableSettingsFileKeepsTheInitialChoicesAndTheRememberedFiles)
{
    {
        SettingsFile settings (0);
        settings.setValue ("export.formatId", 2);
        settings.setValue ("export.recent.0", "/music/a.wav");
    }
    // The block above ends the SettingsFile before its file is overwritten with broken XML, so
    // nothing it does on closing can replace this text. The stored format 2 and the recent path
    // must then have no effect on a new dialog.
    AppBrand::settingsFile().replaceWithText ("<PROPERTIES><VALUE name=");

    ExportDialogComponent fresh (main());
    EXPECT_EQ (control<juce::ComboBox> ("formatBox", &fresh).getText(), "WAV");
    EXPECT_EQ (control<juce::ComboBox> ("sampleRateBox", &fresh).getText(), "44.1 kHz");
    // Unreadable settings leave the initial 192 kbps, whereas a stored id of 0 is corrected to 128
    // kbps.
    EXPECT_EQ (control<juce::ComboBox> ("bitrateBox", &fresh).getText(), "192 kbps");
    EXPECT_EQ (control<juce::ComboBox> ("recentBox", &fresh).getNumItems(), 0);
}

TEST_F (ExportDialogTest, ChoicesInterplayAndAreSavedAsTheyChange)
{
    dialog().showAudioExport();
    auto& rate = control<juce::ComboBox> ("sampleRateBox");
    auto& preset = control<juce::ComboBox> ("presetBox");

    choose ("sampleRateBox", 3);
    choose ("formatBox", 6);
    EXPECT_EQ (rate.getText(), "48 kHz") << "AAC takes 44.1 or 48 kHz only";
    EXPECT_FALSE (rate.isItemEnabled (3));
    EXPECT_TRUE (control<juce::ComboBox> ("bitrateBox").isVisible());
    EXPECT_FALSE (control<juce::ComboBox> ("bitDepthBox").isVisible());

    choose ("formatBox", 5);
    choose ("sampleRateBox", 3);
    EXPECT_EQ (rate.getText(), "96 kHz") << "Ogg Vorbis keeps 96 kHz";
    EXPECT_EQ (storedValue ("export.formatId"), "5");
    EXPECT_EQ (storedValue ("export.sampleRateId"), "3");

    // A preset changes several other boxes, and those changes must not count as edits by the user,
    // which would put the preset back to Custom.
    choose ("presetBox", 2);
    EXPECT_EQ (preset.getSelectedId(), 2) << "a preset stays shown";
    EXPECT_EQ (control<juce::ComboBox> ("formatBox").getText(), "WAV");
    EXPECT_EQ (rate.getText(), "48 kHz");
    EXPECT_EQ (control<juce::ComboBox> ("bitDepthBox").getText(), "24-bit");
    EXPECT_FALSE (control<juce::ToggleButton> ("stemsToggle").getToggleState());
    EXPECT_EQ (storedValue ("export.bitDepthId"), "2");

    choose ("formatBox", 2);
    EXPECT_EQ (preset.getSelectedId(), 1) << "changing the format puts the preset back to Custom";

    choose ("presetBox", 3);
    EXPECT_EQ (control<juce::ComboBox> ("formatBox").getText(), "AAC / M4A");
    EXPECT_EQ (control<juce::ComboBox> ("bitrateBox").getText(), "320 kbps");
    choose ("bitrateBox", 2);
    EXPECT_EQ (preset.getSelectedId(), 1);
}

TEST_F (ExportDialogTest, AnMp3NameSelectsMp3WhichTheExportRefusesAndWhichReadsBackAsAac)
{
    openSong (beatSong (1, 2));
    dialog().showAudioExport();
    choose ("sampleRateBox", 3);

    const auto target = folder.getChildFile ("song.mp3");
    // The chosen name's extension overrides the format box: .mp3 selects MP3 and pulls the rate
    // from 96 kHz down to 48 kHz. The format is stored as 3 even though the run is refused.
    dialog().exportToChosenFile (target);

    EXPECT_EQ (control<juce::ComboBox> ("formatBox").getText(), "MP3");
    EXPECT_EQ (control<juce::ComboBox> ("sampleRateBox").getText(), "48 kHz");
    EXPECT_FALSE (dialog().isExportRunning());
    ASSERT_NE (findBox ("Export Not Started"), nullptr);
    EXPECT_TRUE (findBox ("Export Not Started")->message.contains ("MP3")) << findBox ("Export Not Started")->message;
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (storedValue ("export.formatId"), "3");

    ExportDialogComponent reopened (main());
    EXPECT_EQ (control<juce::ComboBox> ("formatBox", &reopened).getText(), "AAC / M4A");
}

TEST_F (ExportDialogTest, ModesShowTheirControlsAndTheTitleSaysWhichModeRuns)
{
    auto& title = control<juce::Label> ("titleLabel");
    dialog().showMidiExport();
    EXPECT_TRUE (dialog().isVisible());
    EXPECT_EQ (title.getText(), "Export MIDI");
    for (const auto* hidden : { "rangeBox", "presetBox", "formatBox", "sampleRateBox", "bitDepthBox", "bitrateBox", "stemsToggle" })
        EXPECT_FALSE (control<juce::Component> (hidden).isVisible()) << hidden;
    EXPECT_TRUE (control<juce::Component> ("tabBox").isVisible());
    EXPECT_TRUE (control<juce::Component> ("recentBox").isVisible());
    EXPECT_EQ (dialog().getChooserStartFile().getFileExtension(), ".mid");

    dialog().showAudioExport();
    EXPECT_EQ (title.getText(), "Export Audio");
    // bitDepthBox belongs to this list because the format is still WAV; with AAC it would be
    // hidden.
    for (const auto* shown : { "rangeBox", "presetBox", "formatBox", "sampleRateBox", "bitDepthBox", "stemsToggle" })
        EXPECT_TRUE (control<juce::Component> (shown).isVisible()) << shown;
    EXPECT_EQ (dialog().getChooserStartFile().getFileExtension(), ".wav");

    // Rows never run into the buttons.
    EXPECT_LE (control<juce::Component> ("statusLabel").getBottom(), control<juce::Component> ("exportButton").getY());

    // With no export running, the request closes the dialog, as there is nothing to cancel.
    dialog().requestCancelOrClose();
    EXPECT_FALSE (dialog().isVisible());
}

TEST_F (ExportDialogTest, RecentExportsMoveToTheFrontKeepTenAndMarkMissingFiles)
{
    openSong (beatSong (1, 1));
    std::vector<juce::File> files;
    for (int i = 0; i < 11; ++i)
        files.push_back (folder.getChildFile ("mix-" + juce::String (i) + ".mid"));

    dialog().showMidiExport();
    auto& recent = control<juce::ComboBox> ("recentBox");
    const auto exportTo = [&] (const juce::File& file)
    {
        // Each run has to end before the next one starts, since the order of the list depends on
        // it. ASSERT_TRUE returns from the function it stands in, which is why the lambda has no
        // return value.
        dialog().startExport (file, true);
        ASSERT_TRUE (waitForRunEnd());
        dialog().showMidiExport();
    };

    exportTo (files[0]);
    exportTo (files[1]);
    exportTo (files[0]);
    EXPECT_EQ (recent.getNumItems(), 2) << "the same path is listed once";
    EXPECT_TRUE (recent.getItemText (0).startsWith ("mix-0.mid | ")) << recent.getItemText (0);
    EXPECT_EQ (storedValue ("export.recent.0"), files[0].getFullPathName());
    EXPECT_EQ (storedValue ("export.recent.1"), files[1].getFullPathName());

    // Before this loop the list is 0, 1. Nine more exports put 10 down to 2 in front, giving 10, 9
    // and so on to 2, then 0, 1. That is eleven entries, so mix-1 falls off and mix-0 stays at
    // index 9.
    for (int i = 2; i < 11; ++i)
        exportTo (files[(size_t) i]);
    EXPECT_EQ (recent.getNumItems(), 10);
    EXPECT_EQ (storedValue ("export.recent.0"), files[10].getFullPathName());
    EXPECT_EQ (storedValue ("export.recent.8"), files[2].getFullPathName());
    EXPECT_EQ (storedValue ("export.recent.9"), files[0].getFullPathName()) << "the oldest, mix-1, dropped out";
    EXPECT_FALSE (SettingsFile (0).containsKey ("export.recent.10"));

    // The chooser proposes the song's name in the last export's folder.
    EXPECT_EQ (dialog().getChooserStartFile(), folder.getChildFile ("Song.mid"));

    // mix-9 is second in the list, so a new dialog must mark entry 1. Its label then shows the
    // path trimmed to 48 characters, where an existing file shows its name first.
    files[9].deleteFile();
    ExportDialogComponent reopened (main());
    auto& reopenedRecent = control<juce::ComboBox> ("recentBox", &reopened);
    EXPECT_EQ (reopenedRecent.getItemText (0).substring (0, 12), "mix-10.mid |");
    EXPECT_EQ (reopenedRecent.getSelectedItemIndex(), 0) << "the newest is selected";
    EXPECT_EQ (reopenedRecent.getItemText (1), "(missing) " + trimPathLabel (files[9].getFullPathName(), 48));
}

TEST_F (ExportDialogTest, ChoosingARecentExportShowsItsPathCutToTheStatusLine)
{
    auto deep = folder;
    // The path must be longer than the 62 characters that the status line allows, or nothing would
    // be cut.
    while (deep.getFullPathName().length() < 80)
        deep = deep.getChildFile ("deeper-folder");
    ASSERT_TRUE (deep.createDirectory());
    const auto file = deep.getChildFile ("take.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));
    SettingsFile (0).setValue ("export.recent.0", folder.getChildFile ("gone.wav").getFullPathName());
    SettingsFile (0).setValue ("export.recent.1", file.getFullPathName());

    ExportDialogComponent fresh (main());
    auto& recent = control<juce::ComboBox> ("recentBox", &fresh);
    auto& statusLine = control<juce::Label> ("statusLabel", &fresh);
    // Box ids are one above the index in the settings key, so id 1 is recent.0, the file that does
    // not exist. sendNotificationSync runs the change handler before the call returns, so the
    // label can be read at once.
    recent.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (statusLine.getText(), "") << "a missing export leaves the status line as it was";

    recent.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (statusLine.getText(), "Recent: ..." + file.getFullPathName().getLastCharacters (59));
}

TEST (ExportDialogPathLabel, LongPathsKeepTheirEnd)
{
    const auto seventy = juce::String::repeatedString ("abcdefghij", 7);
    // A path exactly as long as the limit stays whole. Beyond that the three dots count towards
    // the limit, so 62 leaves room for the last 59 characters.
    EXPECT_EQ (trimPathLabel (seventy, 70), seventy);
    EXPECT_EQ (trimPathLabel (seventy, 62), "..." + seventy.getLastCharacters (59));
    EXPECT_EQ (trimPathLabel (seventy, 62).length(), 62);
    EXPECT_EQ (trimPathLabel ("", 10), "");
}
