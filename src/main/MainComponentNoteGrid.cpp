/*
 * Ends gestures in both piano rolls' note grids, skipping a roll that is null.
 */
#include "main/MainComponent.h"

#include "editors/PianoRollComponent.h"

void MainComponent::endNoteGridGestures()
{
    for (auto* roll : { midiEditorPage.get(), midiEditorWindowRoll })
        if (roll != nullptr)
            roll->getNoteGrid().endGesture();
}
