// AIPanelComponent: the Tracks section: the list of project tabs, its search field, opening and
// playing a tab from its card, and Add Tab.
#include "assistant/AIPanelComponent.h"

#include "assistant/TrackTabListModel.h"
#include "main/MainComponent.h"

void AIPanelComponent::refreshTrackTabList()
{
    if (trackTabListModel == nullptr)
        return;

    trackTabListModel->setFilter (tabSearchEditor.getText());
    trackTabListModel->refresh();
    trackTabList.updateContent();

    // The active tab's row is selected (and scrolled to); a filtered-out active tab leaves the
    // selection as it is.
    const auto activeTab = mainComponent.getProject().activeTabIndex;
    for (int row = 0; row < trackTabListModel->getNumRows(); ++row)
    {
        if (trackTabListModel->tabIndexForRow (row) == activeTab)
        {
            trackTabList.selectRow (row, false, false);
            break;
        }
    }
    trackTabList.repaint();
}

void AIPanelComponent::refreshShownTabList()
{
    // A hidden list is rebuilt when its section is shown.
    if (currentTab == AssistantTab::TrackList)
        refreshTrackTabList();
}

void AIPanelComponent::applyTabSearchFilter()
{
    if (trackTabListModel == nullptr)
        return;

    trackTabListModel->setFilter (tabSearchEditor.getText());
    trackTabListModel->refresh();
    trackTabList.updateContent();
    trackTabList.repaint();
}

void AIPanelComponent::openProjectTabFromList (int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= (int) mainComponent.getProject().tabs.size())
        return;

    mainComponent.switchToTab (tabIndex);
    refreshTrackTabList();
    repaint();
}

void AIPanelComponent::playProjectTabFromList (int tabIndex)
{
    if (tabIndex < 0 || tabIndex >= (int) mainComponent.getProject().tabs.size())
        return;

    // Whatever plays stops first; the chosen tab then plays from its start.
    mainComponent.stopPlayback();
    mainComponent.switchToTab (tabIndex);
    mainComponent.getTransport().seek (0);
    mainComponent.togglePlayPause();
    refreshTrackTabList();
    repaint();
}

void AIPanelComponent::addProjectTabFromList()
{
    mainComponent.createNewTab ({});
    refreshTrackTabList();
    resized();
    repaint();
}
