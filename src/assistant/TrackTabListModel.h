#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class MainComponent;
class MusicProject;
struct ProjectTab;

/** The rows of the Tracks section's list: the project's tabs that pass the search filter, as cards
    with a name, a meta line and a play button. A click on the play button (the row's rightmost 64
    pixels) plays the tab, anywhere else opens it. Message thread only. */
class TrackTabListModel : public juce::ListBoxModel
{
public:
    TrackTabListModel (MainComponent& owner, std::function<void (int)> openTab, std::function<void (int)> playTab);

    /** Sets the search text (trimmed and lower-cased here); empty lists every tab. Takes effect at
        the next refresh. */
    void setFilter (const juce::String& searchText);
    /** Rebuilds the rows from the open project (whose tabs are first made to exist) and the filter. */
    void refresh();
    /** The tab index shown in `row`, -1 for a row outside the list. */
    int tabIndexForRow (int row) const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    /** Whether tab `tabIndex` passes the filter: by its shown name or by a track's name. */
    bool matchesFilter (const MusicProject& project, int tabIndex) const;

    /** The tab's name, or the default name for number tabIndex + 1 when the name is empty or
        exactly that default of older files ("Song " + number). */
    static juce::String makeDisplayName (const ProjectTab& tab, int tabIndex);
    /** "4/4  |  120 BPM  |  00:20  |  5 tracks" (English only). */
    static juce::String buildMetaLine (const MusicProject& project, const ProjectTab& tab);
    /** The tab's length as "mm:ss", at least four beats. */
    static juce::String formatDuration (const MusicProject& project, const ProjectTab& tab);

private:
    MainComponent& mainComponent;
    juce::String filter;
    std::vector<int> rows;
    /** The width of the last painted row: clicks are placed against it. */
    int lastRowWidth = 0;
    std::function<void (int)> onOpenTab, onPlayTab;

    JUCE_DECLARE_NON_COPYABLE (TrackTabListModel)
};
