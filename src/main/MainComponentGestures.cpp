/*
 * Ends edit gestures across the timeline, piano rolls, drum sequencer and mixers in one call,
 * without asking which of them has one underway; the undo history's in-place step is closed before
 * any view is told.
 */
#include "main/MainComponent.h"

#include "editors/DrumSequencerComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "model/ProjectUndoManager.h"

void MainComponent::endEditGestures()
{
    // An in-place gesture's changes are already in the song: what follows fans them out.
    if (auto* history = project.getUndoManager())
        history->endInPlaceStep();

    if (timeline != nullptr)
        timeline->endGesture();

    // A slot is null when that roll does not exist, so the loop tests each one.
    PianoRollComponent* rolls[] = { midiEditorPage.get(), midiEditorWindowRoll,
                                    lowerPanel != nullptr ? &lowerPanel->getPianoRoll() : nullptr };
    for (auto* roll : rolls)
        if (roll != nullptr)
        {
            roll->getNoteGrid().endGesture();
            roll->getVelocityLane().endGesture();
        }
    if (responsivePianoRoll != nullptr)
        responsivePianoRoll->endGesture();
    if (drumSequencer != nullptr)
        drumSequencer->endGesture();

    // The third slot stays null unless a mixer is found in a workspace window below.
    MixerWorkspaceComponent* mixers[] = { mixerPage.get(), lowerPanel != nullptr ? &lowerPanel->getMixerPage() : nullptr, nullptr };
    // Looking up with find adds no entry to the map, as indexing would; the cast gives null for
    // content of another type, which the loop skips.
    if (const auto floating = workspaceWindows.find (WorkspaceView::mixer); floating != workspaceWindows.end() && floating->second != nullptr)
        mixers[2] = dynamic_cast<MixerWorkspaceComponent*> (floating->second->getContentComponent());
    for (auto* mixer : mixers)
        if (mixer != nullptr)
            mixer->endGesture();
}
