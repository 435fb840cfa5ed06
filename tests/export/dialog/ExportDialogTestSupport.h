#pragma once

#include "export/dialog/ExportDialogComponent.h"
#include "main/MainComponent.h"

#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

// The export dialog as the hub builds it (the real main component, headless, in folders of its
// own), with its message boxes recorded instead of shown.
namespace ExportDialogTestSupport
{
    /** A message box the dialog asked for; `answer` presses a button (1 the first of two, 0 the second). */
    struct Box
    {
        juce::String title, message;
        juce::StringArray buttons;
        std::function<void (int)> answer;
    };

    /** A song of `tracks` built-in synth tracks (named "Part 1" ...) with a note on every beat for
        `seconds` at 120 bpm, under one tab "Song". */
    MusicProject beatSong (int tracks, int seconds);

    class ExportDialogTest : public ::testing::Test
    {
    protected:
        ExportDialogTest() : ExportDialogTest (juce::StringPairArray()) {}
        explicit ExportDialogTest (const juce::StringPairArray& settings);

        ExportDialogComponent& dialog() { return *hub->main().getExportDialog(); }
        MainComponent& main() { return hub->main(); }

        /** Replaces the open song the way a load does (tabs ensured, views refreshed). */
        void openSong (const MusicProject& song);
        /** Records the boxes of `target` in `boxes` (the hub's dialog is recorded from the start). */
        void recordBoxes (ExportDialogComponent& target);
        /** The last recorded box with that title, or null. */
        const Box* findBox (const juce::String& title) const;

        template <typename Control>
        Control& control (const char* id, ExportDialogComponent* target = nullptr)
        {
            auto* found = dynamic_cast<Control*> ((target != nullptr ? target : &dialog())->findChildWithID (id));
            if (found == nullptr)
                throw std::runtime_error (std::string ("no control ") + id);
            return *found;
        }

        /** A user's choice in a combo box (the change handler runs). */
        void choose (const char* boxId, int itemId) { control<juce::ComboBox> (boxId).setSelectedId (itemId, juce::sendNotificationSync); }
        juce::String status() { return control<juce::Label> ("statusLabel").getText(); }

        /** Dispatches messages until the running export has ended (false after the timeout). */
        bool waitForRunEnd (ExportDialogComponent* target = nullptr, int timeoutMs = 60000);

        /** The user's Documents folder (created). */
        juce::File documents() const;
        juce::String storedValue (const juce::String& key) const;

        const ScopedLanguage english { false };
        std::unique_ptr<UiTestSupport::HeadlessMain> hub;
        std::vector<Box> boxes;
        const juce::File folder = TestSupport::freshFolder ("export-dialog");
    };
}
