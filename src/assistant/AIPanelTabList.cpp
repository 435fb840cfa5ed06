// AIPanelComponent: the Tracks section's list of project tabs, its search field and Add Tab. Not
// built yet: the list is empty.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::refreshTrackTabList()
{
}

void AIPanelComponent::openProjectTabFromList (int)
{
}

void AIPanelComponent::playProjectTabFromList (int)
{
}

void AIPanelComponent::applyTabSearchFilter()
{
}

void AIPanelComponent::addProjectTabFromList()
{
}
