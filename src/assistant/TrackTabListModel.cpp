#include "assistant/TrackTabListModel.h"

TrackTabListModel::TrackTabListModel (MainComponent& owner, std::function<void (int)> openRow, std::function<void (int)> playRow)
    : mainComponent (owner), onOpen (std::move (openRow)), onPlay (std::move (playRow))
{
}

int TrackTabListModel::getNumRows()
{
    return 0;
}

void TrackTabListModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}
