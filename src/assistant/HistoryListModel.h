#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The rows of the History section's list: the generation history entries that `rowIndices`
    picks, newest first. It reads the panel's arrays, which outlive it. Message thread only. */
class HistoryListModel : public juce::ListBoxModel
{
public:
    HistoryListModel (const juce::Array<juce::var>& entries, const juce::Array<int>& rowIndices,
                      std::function<void()> onSelectionChanged);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

private:
    [[maybe_unused]] const juce::Array<juce::var>& entries;
    const juce::Array<int>& rowIndices;
    std::function<void()> onSelectionChanged;

    JUCE_DECLARE_NON_COPYABLE (HistoryListModel)
};
