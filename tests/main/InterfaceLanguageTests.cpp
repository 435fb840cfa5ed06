/*
 * Builds the main component in English and in Japanese and compares the texts it shows with the
 * expected wording. Each case sets the language first, then creates its own HeadlessMain, brings
 * it into the state that shows the text and reads it back. The texts come from a menu, a modal
 * box, the backup manager and the hint of the empty note grid.
 */
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** The text of the menu's first item (a section header or an item). */
    juce::String firstItemText (const juce::PopupMenu& menu)
    {
        // An empty menu has no item to step to, and getItem may only be read after next() has
        // returned true, hence the empty string.
        juce::PopupMenu::MenuItemIterator items (menu);
        return items.next() ? items.getItem().text : juce::String();
    }

    /** The first choice of the Quantize box's metre menu, read while the box waits for an answer. */
    juce::String quantizeBoxMetreChoice (MainComponent& main, const juce::String& title)
    {
        juce::String choice;
        // The timer has to be set before the command runs, because quantizeSelectedClipNotes does
        // not return until its box is answered. The callback fires inside that wait, so writing to
        // the local choice by reference is valid: this function is still on the stack.
        juce::Timer::callAfterDelay (50, [&choice, title]
        {
            if (auto* box = UiInput::findAlert (title))
            {
                if (auto* metre = box->getComboBoxComponent ("meter"))
                    choice = metre->getItemText (0);
                // Closes the box even when it has no metre menu; otherwise the command would go on
                // waiting and the test would hang.
                box->exitModalState (0);
            }
        });
        // The clip is selected both in the main component and in the timeline's arrangement before
        // the command runs.
        main.setSelectedTrackIndex (0);
        main.setSelectedClipIndex (0);
        main.getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
        main.quantizeSelectedClipNotes();
        return choice;
    }
}

// Texts the Japanese interface showed in English: each reads in the interface's language.
TEST (InterfaceLanguage, TextsOnceLeftInEnglishReadInJapanese)
{
    // GTEST_SKIP returns from the test, so no HeadlessMain is built without a display.
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    struct Case
    {
        const char* where;
        std::function<juce::String (HeadlessMain&)> shown;
        const char* english;
        const char* japanese;
    };
    // The functions take the hub as an argument, so one table serves both languages and the text
    // is made only after the language is set.
    const Case cases[] = {
        { "the inspector's volume menu", [] (HeadlessMain& hub) { return firstItemText (hub->getInspector()->buildVolumeLearnMenu()); },
          "Volume", "音量" },
        { "the Quantize box's metre", [] (HeadlessMain& hub)
          { return quantizeBoxMetreChoice (hub.main(), L10n::text ("Quantize", "クオンタイズ")); },
          "Project 4/4", "プロジェクト 4/4" },
        { "a backup's preview", [] (HeadlessMain& hub)
          {
              auto& backups = hub->getBackupManager();
              backups.setProjectContext ({}, "Language Song");
              EXPECT_TRUE (backups.writeManualSnapshot (hub->getProject(), "language"));
              const auto entries = backups.listBackupsForCurrentProject();
              // Cuts one line out of the details: everything up to the first blank line is
              // dropped, then everything from the next line break on, which leaves for example
              // "Tempo: 120.0 BPM". With no backup listed the result is empty and the comparison
              // fails.
              return entries.isEmpty() ? juce::String() : backups.inspectBackup (entries[0].file).detailsText.fromFirstOccurrenceOf ("\n\n", false, false)
                                                                                 .upToFirstOccurrenceOf ("\n", false, false);
          },
          "Tempo: 120.0 BPM", "テンポ: 120.0 BPM" },
        { "a backup that is gone", [] (HeadlessMain& hub)
          { return hub->getBackupManager().inspectBackup (hub.root.getChildFile ("gone.tesk")).error; },
          "Backup file not found.", "バックアップファイルが見つかりません。" },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.where) + (japanese ? ", Japanese" : ", English"));
            // Declared before the hub, so it is destroyed after it and the language holds for the
            // hub's whole life.
            const ScopedLanguage language (japanese);
            HeadlessMain hub;
            EXPECT_EQ (c.shown (hub), juce::String::fromUTF8 (japanese ? c.japanese : c.english));
        }
}

// The lower editor says what an empty grid means: an audio track holds sound, not notes. A track
// is one by its instrument, by its role, or by holding audio clips and no MIDI clip (a take
// recorded in the program leaves the built-in synth and a new track's role).
TEST (InterfaceLanguage, TheEmptyNoteGridSaysWhenTheTrackIsAnAudioTrack)
{
    struct Case
    {
        const char* name;
        const char* role;
        const char* kind;
        bool audioClip, midiClip;
        bool japanese;
        const char* startsWith;
    };
    // The take rows differ from the last row only in the MIDI clip: with role "melody" and the
    // built-in synth, an audio clip alone makes an audio track, but a MIDI clip beside it does
    // not.
    const Case cases[] = {
        { "an audio track", "audio", "audio", true, false, false, "An audio track: its clips hold recorded sound, not notes." },
        { "an audio track, in Japanese", "audio", "audio", true, false, true, u8"オーディオトラックです。" },
        { "a take recorded in the program", "melody", "builtin_synth", true, false, false, "An audio track:" },
        { "a take recorded in the program, in Japanese", "melody", "builtin_synth", true, false, true, u8"オーディオトラックです。" },
        { "a track of the role audio", "audio", "builtin_synth", false, false, false, "An audio track:" },
        { "an instrument track without notes", "melody", "builtin_synth", false, true, false, "No notes yet" },
        { "an instrument track with a take beside its clip", "melody", "builtin_synth", true, true, false, "No notes yet" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedLanguage language (c.japanese);
        HeadlessMain hub;
        auto song = SongBuilders::emptySong();
        auto track = SongBuilders::trackWithClip ("Take", c.role, 0, 1920, 0);
        track.instrument.kind = c.kind;
        // The builder puts a MIDI clip on the track, so rows without one have to remove it.
        if (! c.midiClip)
            track.clips.clear();
        if (c.audioClip)
        {
            // The path leads nowhere on purpose: the hint must follow from the clip being on the
            // track, not from sound that can be read.
            AudioClip clip;
            clip.id = "audio-clip";
            clip.filePath = "/nowhere/take.wav";
            track.audioClips.push_back (clip);
        }
        song.tracks.push_back (track);
        UiTestSupport::openSong (hub.main(), song);
        hub->setSelectedTrackIndex (0);
        const auto hint = hub->getLowerPanel()->getPianoRoll().getNoteGrid().getHintText();
        // Only the start is compared, which is enough to tell the two hints apart.
        EXPECT_TRUE (hint.startsWith (juce::String::fromUTF8 (c.startsWith))) << hint;
    }
}
