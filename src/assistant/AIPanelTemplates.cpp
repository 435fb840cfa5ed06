// AIPanelComponent: the Templates section's buttons. Not built yet: the section lists none.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::buildTemplateList()
{
}

void AIPanelComponent::rebuildTemplatesUi()
{
}

void AIPanelComponent::layoutTemplatesContent (int)
{
}
