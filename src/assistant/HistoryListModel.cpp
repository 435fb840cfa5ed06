#include "assistant/HistoryListModel.h"

HistoryListModel::HistoryListModel (const juce::Array<juce::var>& historyEntries, const juce::Array<int>& indices,
                                    std::function<void()> selectionChanged)
    : entries (historyEntries), rowIndices (indices), onSelectionChanged (std::move (selectionChanged))
{
}

int HistoryListModel::getNumRows()
{
    return rowIndices.size();
}

void HistoryListModel::paintListBoxItem (int, juce::Graphics&, int, int, bool)
{
}

void HistoryListModel::selectedRowsChanged (int)
{
    if (onSelectionChanged)
        onSelectionChanged();
}
