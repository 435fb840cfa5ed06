#include "main/MainComponent.h"

#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "mixing/LowerPanelComponent.h"

void MainComponent::endEditGestures()
{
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
