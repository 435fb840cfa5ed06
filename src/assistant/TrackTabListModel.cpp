/*
 * Lists project tabs as clickable cards, filtered by a search text. The rows vector maps each
 * visible row to a tab index; it is rebuilt only by refresh, so a new filter or a changed set of
 * tabs shows up after the next call. Painting and clicking both go through that map, and painting
 * also records the row width that clicks are measured against. The text helpers are static and
 * work from the project and tab they are given.
 */
#include "assistant/TrackTabListModel.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "model/MusicProject.h"

#include <cmath>

namespace
{
    /** The right end of a card that holds its play button; a click there plays. */
    constexpr int kPlayAreaWidth = 64;

    bool isTabIndex (const MusicProject& project, int tabIndex)
    {
        return tabIndex >= 0 && tabIndex < (int) project.tabs.size();
    }

    // Null stands for an index outside the project, so callers can walk a tab's trackIndices
    // without checking them first.
    const MusicTrack* trackAt (const MusicProject& project, int trackIndex)
    {
        return trackIndex >= 0 && trackIndex < (int) project.tracks.size() ? &project.tracks[(size_t) trackIndex] : nullptr;
    }
}

TrackTabListModel::TrackTabListModel (MainComponent& owner, std::function<void (int)> openTab, std::function<void (int)> playTab)
    : mainComponent (owner), onOpenTab (std::move (openTab)), onPlayTab (std::move (playTab))
{
}

void TrackTabListModel::setFilter (const juce::String& searchText)
{
    // Matching compares lower-cased names with this text, so it has to be stored lower-cased too.
    filter = searchText.trim().toLowerCase();
}

void TrackTabListModel::refresh()
{
    auto& project = mainComponent.getProject();
    // This may change the project, so it has to come before the tabs are counted.
    project.ensureTabsExist();

    rows.clear();
    for (int i = 0; i < (int) project.tabs.size(); ++i)
        if (matchesFilter (project, i))
            rows.push_back (i);
}

int TrackTabListModel::tabIndexForRow (int row) const
{
    return row >= 0 && row < (int) rows.size() ? rows[(size_t) row] : -1;
}

int TrackTabListModel::getNumRows()
{
    return (int) rows.size();
}

bool TrackTabListModel::matchesFilter (const MusicProject& project, int tabIndex) const
{
    // An empty filter accepts even an index outside the project; the range check matters only once
    // names are looked up.
    if (filter.isEmpty())
        return true;
    if (! isTabIndex (project, tabIndex))
        return false;

    const auto& tab = project.tabs[(size_t) tabIndex];
    if (makeDisplayName (tab, tabIndex).toLowerCase().contains (filter))
        return true;

    for (auto trackIndex : tab.trackIndices)
        if (const auto* track = trackAt (project, trackIndex); track != nullptr && track->name.toLowerCase().contains (filter))
            return true;
    return false;
}

juce::String TrackTabListModel::makeDisplayName (const ProjectTab& tab, int tabIndex)
{
    // The number has to match the tab's own position: at index 2, "Song 3" is shown as the
    // localized default, while a tab called "Song 3" at index 0 keeps its name.
    if (tab.name.isEmpty() || tab.name == "Song " + juce::String (tabIndex + 1))
        return L10n::tabName (tabIndex + 1);
    return tab.name;
}

juce::String TrackTabListModel::formatDuration (const MusicProject& project, const ProjectTab& tab)
{
    int end = 0;
    // The length runs to the latest end among the tab's tracks; indices that point to no track are
    // passed over.
    for (auto trackIndex : tab.trackIndices)
        if (const auto* track = trackAt (project, trackIndex))
            end = juce::jmax (end, track->getEndTick());

    // A tab always counts as at least four beats long.
    const auto ticks = juce::jmax ((juce::int64) end, (juce::int64) 4 * project.ppq);
    // The lower bounds on ppq and tempo keep the divisions away from zero. With ppq 480, 120 BPM
    // and no notes, ticks is 1920, which is 4 quarters, 4 * 60 / 120 = 2 seconds, shown as
    // "00:02".
    const auto ticksPerQuarter = project.ppq < 2 ? 1.0f : (float) project.ppq;
    const auto exactSeconds = (float) ticks / ticksPerQuarter * 60.0f / juce::jmax (project.tempoBpm, 1.0f);
    const auto seconds = (int) juce::jmax (0L, std::lround (exactSeconds));
    // Minutes are not wrapped into hours: 6000 seconds gives "100:00".
    return juce::String::formatted ("%02d:%02d", seconds / 60, seconds % 60);
}

juce::String TrackTabListModel::buildMetaLine (const MusicProject& project, const ProjectTab& tab)
{
    return juce::String (project.timeSigNumerator) + "/" + juce::String (project.timeSigDenominator)
         + "  |  " + juce::String ((juce::int64) std::lround (project.tempoBpm)) + " BPM"
         + "  |  " + formatDuration (project, tab)
         + "  |  " + juce::String ((int) tab.trackIndices.size()) + " tracks";
}

void TrackTabListModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    // Stored before the early return, because listBoxItemClicked is told only the mouse position
    // and needs a width to find the play area.
    lastRowWidth = width;

    const auto& project = mainComponent.getProject();
    const auto tabIndex = tabIndexForRow (row);
    // The project may have lost tabs since the last refresh, so a row's index is checked against
    // it again before use.
    if (! isTabIndex (project, tabIndex))
        return;
    const auto& tab = project.tabs[(size_t) tabIndex];
    const bool active = tabIndex == project.activeTabIndex;

    // The jmax calls keep the card's size from going negative in a very small row.
    const juce::Rectangle<float> card (6.0f, 5.0f, (float) (juce::jmax (width, 12) - 12), (float) (juce::jmax (height, 10) - 10));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (active ? 0xff343438 : 0xff27272a), card.getY(),
                                                       juce::Colour (active ? 0xff28282b : 0xff1e1e20), card.getBottom()));
    g.fillRoundedRectangle (card, 6.0f);

    g.setColour (active ? juce::Colour (0xffe7edf5).withAlpha (0.52f) : juce::Colour (0xffd8e2ed).withAlpha (0.12f));
    g.drawRoundedRectangle ({ 6.5f, 5.5f, juce::jmax (0.0f, card.getWidth() - 1.0f), juce::jmax (0.0f, card.getHeight() - 1.0f) },
                            6.0f, active ? 1.4f : 1.0f);

    if (active)
    {
        g.setColour (juce::Colour (0xffeef4fb).withAlpha (0.84f));
        g.fillRoundedRectangle (6.0f, 15.0f, 3.0f, card.getHeight() - 20.0f, 2.0f);
    }

    // The 36-pixel button ends 22 pixels before the right edge. At width 300 it spans 242 to 278,
    // inside the click area that starts at 300 - 64 = 236.
    const auto bx = (float) (juce::jmax (width, 58) - 58);
    const auto by = (float) juce::jmax (0, (height - 36) / 2);
    const juce::Colour playColour (0xffeef4fb);
    g.setColour (playColour.withAlpha (active ? 0.18f : 0.1f));
    g.fillRoundedRectangle (bx, by, 36.0f, 36.0f, 5.0f);
    g.setColour (playColour.withAlpha (active ? 0.62f : 0.28f));
    g.drawRoundedRectangle (bx + 0.5f, by + 0.5f, 35.0f, 35.0f, 5.0f, 1.0f);
    juce::Path triangle;
    triangle.addTriangle (bx + 13.0f, by + 10.0f, bx + 13.0f, by + 26.0f, bx + 26.0f, by + 18.0f);
    g.setColour (juce::Colour (0xfff7f9fc));
    g.fillPath (triangle);

    // Text only where it fits beside the play button.
    const auto textWidth = juce::jmax (width, 44) - 44 < 54 ? 0 : juce::jmax (width, 44) - 98;
    const auto blockHeight = juce::jmax (height, 28) - 28;
    // The name takes its height first and the meta line gets what remains, up to 18: at height 60
    // the block is 32, split into 22 and 10.
    const auto nameHeight = juce::jmin (blockHeight, 22);

    g.setFont (Theme::fontOptions (14.2f, 1));
    g.setColour (active ? juce::Colour (0xfffbfdff) : Theme::textBright);
    g.drawText (makeDisplayName (tab, tabIndex), 22, 14, textWidth, nameHeight, juce::Justification::centredLeft, true);

    g.setFont (Theme::fontOptions (12.2f, 0));
    g.setColour (active ? juce::Colour (0xffc8d3df) : Theme::textSecondary);
    g.drawText (buildMetaLine (project, tab), 22, 14 + nameHeight, textWidth, juce::jmin (blockHeight - nameHeight, 18),
                juce::Justification::centredLeft, true);
}

void TrackTabListModel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const auto tabIndex = tabIndexForRow (row);
    if (tabIndex < 0)
        return;

    // In a row 300 wide, x = 235 still opens the tab and x = 236 plays it. Either callback may be
    // empty, in which case the click does nothing.
    const auto& callback = e.x < lastRowWidth - kPlayAreaWidth ? onOpenTab : onPlayTab;
    if (callback)
        callback (tabIndex);
}
