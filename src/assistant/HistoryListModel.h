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
    /** Two lines: the age and the model on the first, the prompt on one line below. */
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** How long ago an ISO 8601 time was, as of `now`: seconds, minutes, hours or days ago, and the
        local date and time after 30 days. A text that is not such a time comes back unchanged. */
    static juce::String relativeTime (const juce::String& isoText, juce::Time now = juce::Time::getCurrentTime());

private:
    const juce::Array<juce::var>& entries;
    const juce::Array<int>& rowIndices;
    std::function<void()> onSelectionChanged;

    JUCE_DECLARE_NON_COPYABLE (HistoryListModel)
};
