#include "viewstaging/UiViews.h"

#include "editors/DrumSequencerComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/MainComponent.h"
#include "mixing/LowerPanelComponent.h"

namespace EditorViewStaging
{
    namespace
    {
        /** The timeline at a zoom, scrolled to the start. */
        TimelineComponent& timelineAt (MainComponent& main, float pixelsPerTick, int trackHeight)
        {
            auto& timeline = *main.getTimeline();
            g_timelinePixelsPerTick = pixelsPerTick;
            g_timelineTrackHeight = trackHeight;
            timeline.syncZoomSlider();
            timeline.syncVZoomSlider();
            timeline.refresh();
            return timeline;
        }

        TimelineComponent& timelineAtStartZoom (MainComponent& main)
        {
            return timelineAt (main, TimelineGeometry::kStartPixelsPerTick, TimelineGeometry::kStartTrackHeight);
        }

        /** A left-button event at a point of the component, pressed there (as JUCE hands it over). */
        juce::MouseEvent pressAt (juce::Component& component, juce::Point<int> at, juce::Point<int> pressedAt, juce::ModifierKeys mods)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                     mods.withFlags (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                     0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, pressedAt.toFloat(), now, 1, at != pressedAt);
        }

        /** The MIDI-editor page in front with the "Lead" track's melody clip selected, three of its
            notes selected and the other tracks' notes as ghosts. */
        NoteGridComponent& noteGridWithMelody (MainComponent& main)
        {
            // The workspace switch of the centre area is not built yet: the page is brought forward here.
            main.getTimeline()->setVisible (false);
            auto& page = *main.getMidiEditorPage();
            page.setVisible (true);
            page.toFront (false);

            main.setSelectedTrackIndex (2);
            main.setSelectedClipIndex (0);
            auto& grid = page.getNoteGrid();
            g_pianoNoteHeight = 14;
            grid.showGhostNotes = true;
            // The melody's pitches in the middle of the view.
            int lowest = 127, highest = 0;
            for (const auto& note : main.getProject().tracks[2].clips[0].notes)
            {
                lowest = juce::jmin (lowest, note.pitch);
                highest = juce::jmax (highest, note.pitch);
            }
            page.setView (0, juce::jmax (0, (127 - (lowest + highest) / 2) * g_pianoNoteHeight - grid.getHeight() / 2), 0.12f);
            grid.clearSelection();
            for (int n = 0; n < 3; ++n)
                grid.addToSelection ({ 2, 0, n });
            grid.repaint();
            return grid;
        }

        /** The falling-note window over the whole song (no clip in focus), the playhead just past
            the start of the "Lead" track's first melody note, so its key and others are lit. */
        ResponsivePianoRollComponent& fallingNotesInMelody (MainComponent& main, int ticksBeforeNote)
        {
            main.setSelectedTrackIndex (-1);
            main.setSelectedClipIndex (-1);
            const auto& tracks = main.getProject().tracks;
            if (tracks.size() > 2 && ! tracks[2].clips.empty() && ! tracks[2].clips[0].notes.empty())
            {
                const auto& clip = tracks[2].clips[0];
                main.getTransport().seek (clip.startTick + clip.notes[0].startTick - ticksBeforeNote);
            }
            main.showResponsivePianoRollWindow();
            return *main.getResponsivePianoRoll();
        }

        /** A piano roll on the "Lead" track's melody clip with three of its notes selected. */
        PianoRollComponent& withMelodySelected (MainComponent& main, PianoRollComponent& roll)
        {
            g_pianoNoteHeight = 14;
            main.setSelectedTrackIndex (2);
            main.setSelectedClipIndex (0);
            roll.refreshAndScrollTo (0);
            auto& grid = roll.getNoteGrid();
            grid.clearSelection();
            for (int n = 0; n < 3; ++n)
                grid.addToSelection ({ 2, 0, n });
            grid.repaint();
            return roll;
        }

        /** The main area's piano roll (the MIDI-editor page) on the melody. */
        PianoRollComponent& workspaceRollWithMelody (MainComponent& main)
        {
            main.switchWorkspace (MainComponent::WorkspaceView::midiEditor);
            return withMelodySelected (main, *main.getMidiEditorPage());
        }
    }

    std::vector<UiView> views()
    {
        return {
            { "timeline", "song", [] (MainComponent& main) { timelineAtStartZoom (main); } },
            { "timeline-zoomed", "song", [] (MainComponent& main) { timelineAt (main, 0.2f, 120); } },
            // The smallest rows: the title and the instrument button share a line.
            { "timeline-short-rows", "song", [] (MainComponent& main) { timelineAt (main, 0.03f, 56); } },
            { "timeline-tab-menu", "song", [] (MainComponent& main) { timelineAtStartZoom (main).getTabBar().showTabContextMenu (0); } },
            { "timeline-drop", "song", [] (MainComponent& main)
              {
                  auto& timeline = timelineAtStartZoom (main);
                  timeline.getArrangement().setDropIndicator (timeline.visualRowToTrackIndex (2), false);
              } },
            { "note-grid", "song", [] (MainComponent& main) { noteGridWithMelody (main); } },
            { "note-grid-menu", "song", [] (MainComponent& main)
              {
                  auto& grid = noteGridWithMelody (main);
                  const auto& clip = main.getProject().tracks[2].clips[0];
                  const auto& note = clip.notes[0];
                  const juce::Point<int> at { juce::roundToInt (grid.tickToX (clip.startTick + note.startTick)) + 4, grid.pitchToY (note.pitch) + 7 };
                  grid.showNoteContextMenu (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {},
                                                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &grid, &grid,
                                                              juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1, false));
              } },
            { "falling-notes", "song", [] (MainComponent& main) { fallingNotesInMelody (main, -10); } },
            { "falling-notes-edit", "song", [] (MainComponent& main)
              {
                  auto& view = fallingNotesInMelody (main, 240);
                  view.setSelectedNotes ({ { 2, 0, 0 }, { 2, 0, 1 } });
                  view.setSpeedMultiplier (1.5f);
              } },
            { "falling-notes-empty", "", [] (MainComponent& main)
              {
                  auto& song = main.getProject();
                  song.tracks.clear();
                  song.tabs.clear();
                  song.ensureTabsExist();
                  main.projectChanged();
                  main.setSelectedTrackIndex (-1);
                  main.getTransport().seek (0);
                  main.showResponsivePianoRollWindow();
              } },
            { "piano-roll", "song", [] (MainComponent& main)
              {
                  main.setLowerPanelTab (0);
                  withMelodySelected (main, main.getLowerPanel()->getPianoRoll());
              } },
            { "piano-roll-chords", "song", [] (MainComponent& main)
              {
                  auto& song = main.getProject();
                  song.keyRootNote = 9;
                  song.scale = "minor";
                  auto& grid = workspaceRollWithMelody (main).getNoteGrid();
                  grid.showChordPanel = true;
                  grid.repaint();
              } },
            { "piano-roll-narrow", "song", [] (MainComponent& main)
              {
                  auto& roll = workspaceRollWithMelody (main);
                  roll.setBounds (roll.getBounds().withWidth (500));
              } },
            { "timeline-selection", "song", [] (MainComponent& main)
              {
                  // Three clips selected, a range over the second bar, and a Shift rubber band being
                  // dragged over the empty lanes after the song.
                  auto& lanes = timelineAtStartZoom (main).getArrangement();
                  main.setRange (1920, 3840);
                  lanes.setSelectedClips ({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
                  const juce::Point<int> from { 560, 30 }, to { 760, 170 };
                  lanes.mouseDown (pressAt (lanes, from, from, juce::ModifierKeys::shiftModifier));
                  // The first move past five pixels turns the seek into a band; the next one sizes it.
                  lanes.mouseDrag (pressAt (lanes, from + juce::Point<int> (6, 6), from, juce::ModifierKeys::shiftModifier));
                  lanes.mouseDrag (pressAt (lanes, to, from, juce::ModifierKeys::shiftModifier));
              } },
            { "timeline-track-menu", "song", [] (MainComponent& main)
              {
                  // The menu opens at the pointer, as after a right click on the bass track's header.
                  auto& lanes = timelineAtStartZoom (main).getArrangement();
                  main.setSelectedTrackIndex (1);
                  lanes.showTrackContextMenu (1, lanes.localPointToGlobal (lanes.getLaneHeaderBoundsForTrack (1).getCentre()));
              } },
            { "ruler-loop", "song", [] (MainComponent& main)
              {
                  // The song's markers and loop with the playhead inside the loop, zoomed so the whole song fills the ruler.
                  timelineAt (main, 0.08f, TimelineGeometry::kStartTrackHeight);
                  main.getTransport().seek (4320);
                  main.getTimeline()->repaint();
              } },
            { "drum-sequencer-new-clip", "song", [] (MainComponent& main)
              {
                  // The bass's four-bar part is more than the steps hold: the groove is offered for a new clip.
                  main.showDrumSequencerWindow (1);
              } },
            { "drum-sequencer-past-clip", "song", [] (MainComponent& main)
              {
                  // "32 steps" over the one-bar fill: the steps past its end say why they take no clicks.
                  main.showDrumSequencerWindow (0);
                  if (auto* sequencer = main.getDrumSequencer())
                      sequencer->getStepCountBox().setSelectedId (32, juce::sendNotificationSync);
              } },
            { "drum-velocity", "song", [] (MainComponent& main)
              {
                  // The velocity pop-up of the drums track's first kick.
                  main.showDrumSequencerWindow (0);
                  if (auto* sequencer = main.getDrumSequencer())
                      sequencer->openVelocityMenu (0, 0);
              } },
        };
    }
}
