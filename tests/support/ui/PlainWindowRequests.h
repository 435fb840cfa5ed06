/*
 * Adds one line of text to a shared list for each request, with the track, tick or path it was
 * given after the name, so a test can compare the whole list at once. The list only grows here: a
 * test interested in one step clears it first or looks from where it stood. The answer about
 * plug-in windows is set by the test, while both quantize calls answer false.
 */
#pragma once

#include "editors/WindowRequests.h"

// The windows an editor asks for, written down in order instead of opened.
namespace UiTestSupport
{
    class PlainWindowRequests : public WindowRequests
    {
    public:
        void showMidiEditorWindow (int focusTick) override                 { asked.add ("midi editor " + juce::String (focusTick)); }
        void showDrumSequencerWindow (int trackIndex) override             { asked.add ("drum sequencer " + juce::String (trackIndex)); }
        void showResponsivePianoRollWindow() override                      { asked.add ("falling notes"); }
        void showMidiReferenceGeneratorWindow() override                   { asked.add ("reference generator"); }
        void showVideoPreviewWindow (const juce::String& path) override    { asked.add ("video " + path); }
        void showChangeInstrumentDialog (int trackIndex, bool newTrack) override
        {
            // Track 2 gives "instrument 2 new" with newTrack set and "instrument 2" without it.
            asked.add ("instrument " + juce::String (trackIndex) + (newTrack ? " new" : ""));
        }
        void showAddTrackDialog() override                                 { asked.add ("add track dialog"); }
        void showTrackAddMenu() override                                   { asked.add ("add track menu"); }
        // Keeps the file's name without its folder, so the line is the same wherever the test put
        // the file.
        void showMidiImportDialogFromFile (const juce::File& file) override { asked.add ("midi import " + file.getFileName()); }
        // The two flags leave no trace in the list.
        bool openPluginEditorForTrack (int trackIndex, bool, bool) override
        {
            asked.add ("plug-in window " + juce::String (trackIndex));
            return pluginWindows;
        }
        void addTrackInstrumentToCollection (int trackIndex, std::optional<juce::Point<int>>) override
        {
            asked.add ("collection " + juce::String (trackIndex));
        }

        // Both quantize calls write the same word, so the list does not tell them apart.
        bool quantizeSelectedClipNotes() override                          { asked.add ("quantize"); return false; }
        bool quantizeShownClipNotes() override                             { asked.add ("quantize"); return false; }

        juce::StringArray asked;
        /** What openPluginEditorForTrack answers: whether the track has a plug-in window to show. */
        bool pluginWindows = false;
    };
}
