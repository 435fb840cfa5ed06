// AIPanelComponent: the plug-in change tools. Not built yet: no change_vst call queues a plug-in
// change, so there is nothing to rebuild.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::flushPendingVstRebuild (bool)
{
}
