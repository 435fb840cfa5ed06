#include "main/MainComponent.h"

#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "model/ProjectUndoManager.h"

void MainComponent::endEditGestures()
{
    // An in-place gesture's changes are already in the song: what follows fans them out.
    if (auto* history = project.getUndoManager())
        history->endInPlaceStep();

    if (timeline != nullptr)
        timeline->endGesture();

    PianoRollComponent* rolls[] = { midiEditorPage.get(), midiEditorWindowRoll,
                                    lowerPanel != nullptr ? &lowerPanel->getPianoRoll() : nullptr };
    for (auto* roll : rolls)
        if (roll != nullptr)
            roll->getNoteGrid().endGesture();
    if (responsivePianoRoll != nullptr)
        responsivePianoRoll->endGesture();
}
