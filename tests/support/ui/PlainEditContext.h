#pragma once

#include "audio/TransportState.h"
#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

// An editor's seam over a plain song and transport, with no main component behind it: editor
// logic runs in milliseconds, and the test reads how often the song was fanned out.
namespace UiTestSupport
{
    class PlainEditContext : public EditContext
    {
    public:
        explicit PlainEditContext (MusicProject startSong = {});

        MusicProject& getProject() override                 { return song; }
        TransportState& getTransport() override             { return transport; }
        int getSelectedTrackIndex() const override          { return selectedTrack; }
        int getSelectedClipIndex() const override           { return selectedClip; }
        void setSelectedTrackIndex (int index) override;
        void setSelectedClipIndex (int index) override;
        EditTool getEditTool() const override               { return tool; }
        void setEditTool (EditTool newTool) override        { tool = newTool; }
        int getRangeStartTick() const override              { return rangeStart; }
        int getRangeEndTick() const override                { return rangeEnd; }
        void setRange (int startTick, int endTick) override { rangeStart = startTick; rangeEnd = endTick; }
        EditorZoom getZoom() const override                 { return zoom; }
        void setZoom (const EditorZoom& newZoom) override   { zoom = newZoom; }
        void timelineScrollBy (int dx, int dy) override     { scrolled += { dx, dy }; }
        void timelineHandleWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        void playheadMoved() override                       { ++playheadMoves; }
        void stopSoundingNotes() override                   { ++silences; }
        void projectChanged() override;
        void songEditedInPlace() override                   { ++inPlaceEdits; }
        void togglePlayPause() override                     { ++playToggles; }
        void applyLiveTrackVolume (int trackIndex, float volume) override;
        MusicInstrument& getPendingDragInstrument() override { return dragInstrument; }
        // The instrument changes rebuild processors in the program: here they are only written down.
        void applyInstrumentToTrack (int trackIndex, const MusicInstrument& instrument) override;
        void addTrackWithInstrument (const MusicInstrument& instrument) override { instrumentRequests.add ("add track " + instrument.preset); }
        void setStatusMessage (const juce::String& text) override { statusMessage = text; }
        // The tab commands are the main component's: here they are only written down.
        void switchToTab (int index) override               { tabRequests.add ("switch " + juce::String (index)); }
        void createNewTab (const juce::String& name) override { tabRequests.add ("create " + name); }
        void deleteTab (int index, bool removeExclusiveTracks, bool pushUndo) override;
        void closeOtherTabs (int keepIndex) override        { tabRequests.add ("close others " + juce::String (keepIndex)); }
        void renameTab (int index, const juce::String& name) override { tabRequests.add ("rename " + juce::String (index) + " " + name); }

        /** The undo steps the song holds. */
        int undoSteps() const;

        MusicProject song;
        TransportState transport;
        EditorZoom zoom;
        int selectedTrack = -1, selectedClip = -1;
        EditTool tool = EditTool::Select;
        int rangeStart = -1, rangeEnd = -1;
        MusicInstrument dragInstrument;
        int fanOuts = 0, playToggles = 0;
        int wheels = 0, playheadMoves = 0, silences = 0, inPlaceEdits = 0;
        juce::Point<int> scrolled;
        juce::String statusMessage;
        /** The tab commands asked for, in order ("switch 1", "create ", "delete 1 own-tracks undo", ...). */
        juce::StringArray tabRequests;
        /** The instrument changes asked for ("track 1 Piano", "add track Strings"). */
        juce::StringArray instrumentRequests;
        /** Runs at each fan-out, after the count went up. */
        std::function<void()> onFanOut;
    };
}
