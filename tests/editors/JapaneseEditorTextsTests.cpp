/*
 * Opens three things a track offers, with Japanese switched on, and compares their visible texts
 * with the expected Japanese. The helpers read texts straight from the menu and dialog objects,
 * while the sequencer is asked for its buttons.
 */
#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/TimelineComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // The literals hold UTF-8 bytes, which juce::String's plain char constructor does not decode.
    juce::String ja (const char* text) { return juce::String::fromUTF8 (text); }

    // Keeps menu order and skips items without a submenu, so ordinary entries do not affect the
    // comparison.
    juce::StringArray subMenuNames (const juce::PopupMenu& menu)
    {
        juce::StringArray names;
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            if (items.getItem().subMenu != nullptr)
                names.add (items.getItem().text);
        return names;
    }

    // Texts come in child order, so the comparison also fixes OK before the cancel button.
    juce::StringArray buttonTexts (juce::AlertWindow& dialog)
    {
        juce::StringArray texts;
        for (auto* child : dialog.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());
        return texts;
    }
}

// With Japanese chosen, what a musician opens from a track (its menu, the rename dialog, the drum
// sequencer) speaks Japanese.
TEST (JapaneseEditorTexts, TheTrackMenuRenameDialogAndDrumSequencerSpeakJapanese)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // Set before the main component is built and destroyed after it, so texts made during
    // construction are Japanese too.
    const ScopedLanguage japanese (true);
    HeadlessMain hub (HeadlessMain::inWindow());
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Beat", "drums", 0, 1920, 4));
    UiTestSupport::openSong (hub.main(), song);

    auto& lanes = hub->getTimeline()->getArrangement();
    EXPECT_EQ (subMenuNames (lanes.buildTrackMenu (0)), juce::StringArray (ja ("トラック音量")));

    lanes.renameTrackWithDialog (0);
    auto* rename = UiInput::findAlert (ja ("トラック名を変更"));
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (buttonTexts (*rename), juce::StringArray ("OK", ja ("キャンセル")));
    UiInput::closeAlerts();

    hub->showDrumSequencerWindow (0);
    auto* sequencer = hub->getDrumSequencer();
    ASSERT_NE (sequencer, nullptr);
    EXPECT_EQ (sequencer->getClearButton().getButtonText(), ja ("クリア"));
    EXPECT_EQ (sequencer->getFillButton().getButtonText(), ja ("フィル"));
}
