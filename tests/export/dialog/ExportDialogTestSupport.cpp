/*
 * Builds a headless main component for each test, keeps what its export dialog would have asked
 * the user, and supplies songs of a known length to export. The constructor creates the hub first
 * and then replaces the dialog's message box callback with one that appends to boxes, where
 * findBox looks and from where a test gives its answer. waitForRunEnd pumps messages until the run
 * is over.
 */
#include "export/dialog/ExportDialogTestSupport.h"

#include "app/foundation/SettingsFile.h"
#include "support/SongBuilders.h"

namespace ExportDialogTestSupport
{
    MusicProject beatSong (int tracks, int seconds)
    {
        auto song = SongBuilders::emptySong();
        ProjectTab tab;
        tab.id = juce::Uuid().toString();
        tab.name = "Song";

        // 120 bpm is two beats a second, so 60 seconds give 120 beats and a clip of 120 * ppq
        // ticks.
        const auto beats = seconds * 2;
        for (int t = 0; t < tracks; ++t)
        {
            auto track = SongBuilders::track ({});
            track.name = "Part " + juce::String (t + 1);
            auto& clip = track.clips.front();
            clip.lengthTick = beats * song.ppq;
            for (int beat = 0; beat < beats; ++beat)
            {
                MusicNote note;
                note.id = juce::Uuid().toString();
                // Tracks lie four semitones apart: 60, 64, 68. An 18th track would reach 128, past
                // the MIDI range.
                note.pitch = 60 + 4 * t;
                note.startTick = beat * song.ppq;
                note.durationTick = song.ppq / 2;
                clip.notes.push_back (note);
            }
            tab.trackIndices.push_back (t);
            song.tracks.push_back (track);
        }
        song.tabs = { tab };
        song.activeTabIndex = 0;
        return song;
    }

    ExportDialogTest::ExportDialogTest (const juce::StringPairArray& settings)
    {
        UiTestSupport::HeadlessMain::Setup setup;
        setup.settings = settings;
        hub = std::make_unique<UiTestSupport::HeadlessMain> (std::move (setup));
        recordBoxes (dialog());
    }

    void ExportDialogTest::openSong (const MusicProject& song)
    {
        main().getProject() = song;
        main().projectChanged();
    }

    void ExportDialogTest::recordBoxes (ExportDialogComponent& target)
    {
        target.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
        {
            // The result callback is kept, not called, so the dialog's question stays open until a
            // test calls answer.
            Box box { options.getTitle(), options.getMessage(), {}, std::move (onResult) };
            for (int i = 0; i < options.getNumButtons(); ++i)
                box.buttons.add (options.getButtonText (i));
            boxes.push_back (std::move (box));
        };
    }

    const Box* ExportDialogTest::findBox (const juce::String& title) const
    {
        // Searched from the newest, so a title asked twice gives the later box. The pointer holds
        // only until another box is recorded, as growing the vector may move its elements.
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            if (it->title == title)
                return &*it;
        return nullptr;
    }

    bool ExportDialogTest::waitForRunEnd (ExportDialogComponent* target, int timeoutMs)
    {
        auto& d = target != nullptr ? *target : dialog();
        return TestSupport::pumpMessagesUntil ([&d] { return ! d.isExportRunning(); }, timeoutMs);
    }

    juce::File ExportDialogTest::documents() const
    {
        const auto docs = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        docs.createDirectory();
        return docs;
    }

    juce::String ExportDialogTest::storedValue (const juce::String& key) const
    {
        return SettingsFile (0).getValue (key);
    }
}
