// The hub's side of the arrangement's gestures.
#include "main/MainComponent.h"

#include "editors/TimelineComponent.h"

void MainComponent::endTimelineGesture()
{
    if (timeline != nullptr)
        timeline->endGesture();
}
