/*
 * Feeds a JUCE list box with generation history rows and draws them. A row number goes through
 * rowIndices to an index into entries, and the fields of the entry found there are shortened for
 * display during painting. Both arrays are held by reference and read afresh at each call, so no
 * text is cached here. Selection changes are only passed on to the callback.
 */
#include "assistant/HistoryListModel.h"

#include "app/foundation/Theme.h"

namespace
{
    /** The prompt on one line, at most 80 characters. */
    juce::String promptLine (const juce::String& prompt)
    {
        // Line breaks and tabs become spaces one for one, so a CR LF pair leaves two. From 81
        // characters on, 77 are kept and three dots bring the line to 80.
        const auto line = prompt.replaceCharacters ("\r\n\t", "   ").trim();
        return line.length() >= 81 ? line.substring (0, 77) + "..." : line;
    }

    /** A model id without its provider prefix ("vendor/model" shows "model"). */
    juce::String shortModelName (const juce::String& model)
    {
        return model.containsChar ('/') ? model.fromLastOccurrenceOf ("/", false, false) : model;
    }
}

HistoryListModel::HistoryListModel (const juce::Array<juce::var>& historyEntries, const juce::Array<int>& indices,
                                    std::function<void()> selectionChanged)
    : entries (historyEntries), rowIndices (indices), onSelectionChanged (std::move (selectionChanged))
{
}

int HistoryListModel::getNumRows()
{
    return rowIndices.size();
}

void HistoryListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (row, rowIndices.size()))
        return;
    const auto index = rowIndices[row];
    // The two arrays are separate, so the stored index is checked against entries as well; one out
    // of range leaves the row blank.
    if (! juce::isPositiveAndBelow (index, entries.size()))
        return;
    const auto& entry = entries.getReference (index);
    if (entry.getDynamicObject() == nullptr)
        return;

    if (rowIsSelected)
        g.fillAll (Theme::cyan600.withAlpha (0.3f));
    else if (row % 2 == 0)
        g.fillAll (Theme::bgDarker.withAlpha (0.4f));

    const auto half = (width - 16) / 2;
    g.setFont (Theme::fontOptions (12.8f, 0));
    g.setColour (Theme::textSecondary);
    g.drawText (relativeTime (entry["timestamp"].toString()), 8, 3, half, 16, juce::Justification::centredLeft, true);
    g.setColour (Theme::textTertiary);
    g.drawText (shortModelName (entry["model"].toString()), half + 8, 3, half, 16, juce::Justification::centredRight, true);

    g.setFont (Theme::fontOptions (14.0f, 0));
    g.setColour (rowIsSelected ? Theme::textBright : Theme::textPrimary);
    g.drawText (promptLine (entry["prompt"].toString()), 8, 22, width - 16, 20, juce::Justification::centredLeft, true);
}

void HistoryListModel::selectedRowsChanged (int)
{
    if (onSelectionChanged)
        onSelectionChanged();
}

juce::String HistoryListModel::relativeTime (const juce::String& isoText, juce::Time now)
{
    const auto then = juce::Time::fromISO8601 (isoText);
    // Text that cannot be parsed gives time zero, so times at or before the 1970 epoch are handed
    // back as text too.
    if (then.toMilliseconds() <= 0)
        return isoText;

    // A time in the future counts as 0 sec ago. The divisions below drop the remainder: 7199
    // seconds shows as 1 hours ago.
    const auto seconds = juce::jmax ((juce::int64) 0, (now.toMilliseconds() - then.toMilliseconds()) / 1000);
    if (seconds < 60)
        return juce::String (seconds) + " sec ago";
    if (seconds < 3600)
        return juce::String (seconds / 60) + " min ago";
    if (seconds < 86400)
        return juce::String (seconds / 3600) + " hours ago";
    if (seconds < 2592000)
        return juce::String (seconds / 86400) + " days ago";
    return then.formatted ("%Y-%m-%d %H:%M");
}
