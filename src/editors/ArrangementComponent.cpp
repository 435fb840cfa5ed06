// ArrangementComponent: its state, its geometry and its selection queries (the painting is in
// ArrangementPainting.cpp).
#include "editors/ArrangementComponent.h"

#include "app/foundation/Theme.h"
#include "editors/TimelineGeometry.h"

#include <algorithm>

using namespace TimelineGeometry;

namespace
{
    /** From this row height on, a header shows the instrument on a line of its own under the title. */
    constexpr int kTwoLineHeaderHeight = 62;
    /** Below that, the title's share of its line; the quick-instrument button takes the rest. */
    constexpr int kShortTitleWidth = 104;
}

ArrangementComponent::ArrangementComponent (EditContext& editContext, WindowRequests& windowRequests)
    : context (editContext), windows (windowRequests)
{
    setWantsKeyboardFocus (true);
}

void ArrangementComponent::setScrollOffsets (int x, int y)
{
    scrollX = x;
    scrollY = y;
}

//==============================================================================
int ArrangementComponent::getTrackIndexAtY (int y) const
{
    const auto row = (y + scrollY) / trackRowHeight();
    const auto shown = context.getProject().getActiveTabTrackIndices();
    return row >= 0 && row < (int) shown.size() ? shown[(size_t) row] : -1;
}

int ArrangementComponent::getRowTopForTrack (int track) const
{
    const auto shown = context.getProject().getActiveTabTrackIndices();
    const auto found = std::find (shown.begin(), shown.end(), track);
    const auto row = found != shown.end() ? (int) (found - shown.begin()) : track;
    return row * trackRowHeight() - scrollY;
}

juce::Rectangle<int> ArrangementComponent::getLaneHeaderBoundsForTrack (int track) const
{
    return { 0, getRowTopForTrack (track), kHeaderWidth, trackRowHeight() };
}

juce::Rectangle<int> ArrangementComponent::getAddTrackButtonBounds() const
{
    // The button follows the last track like a row of its own, so it never covers a header; with
    // more tracks than fit, it is reached by scrolling to the end, as the mixer's add tile is.
    const auto rows = (int) context.getProject().getActiveTabTrackIndices().size();
    return { 8, rows * trackRowHeight() - scrollY + 8, 156, 34 };
}

bool ArrangementComponent::isInAddTrackButton (juce::Point<int> position) const
{
    return getAddTrackButtonBounds().contains (position);
}

juce::Rectangle<int> ArrangementComponent::getMuteButtonBounds (int track) const
{
    return { 14, getRowTopForTrack (track) + trackRowHeight() - 25, 25, 18 };
}

juce::Rectangle<int> ArrangementComponent::getSoloButtonBounds (int track) const
{
    return { 44, getRowTopForTrack (track) + trackRowHeight() - 25, 25, 18 };
}

juce::Rectangle<int> ArrangementComponent::getQuickInstrumentButtonBounds (int track) const
{
    // Over a two-line header the button is the instrument's line under the title; over a smaller
    // row it is the end of the title's line. Either way the title itself stays free to be
    // double-clicked to rename the track.
    const auto height = trackRowHeight(), top = getRowTopForTrack (track);
    if (height >= kTwoLineHeaderHeight)
        return { 12, top + 22, 148, juce::jmin (height, 66) - 48 };
    return { kShortTitleWidth + 14, top + 6, 146 - kShortTitleWidth, height - 32 };
}

juce::Rectangle<int> ArrangementComponent::getTitleBounds (int track) const
{
    if (trackRowHeight() < kTwoLineHeaderHeight)
        return { 12, getRowTopForTrack (track) + 6, kShortTitleWidth, trackRowHeight() - 32 };
    return { 12, getRowTopForTrack (track) + 6, 148, 16 };
}

juce::Rectangle<int> ArrangementComponent::getVolumeBarBounds (int track) const
{
    return { 78, getRowTopForTrack (track) + trackRowHeight() - 18, 76, 8 };
}

ArrangementComponent::RowButton ArrangementComponent::hitTestRowButton (int track, juce::Point<int> position) const
{
    if (getMuteButtonBounds (track).contains (position))
        return RowButton::Mute;
    if (getSoloButtonBounds (track).contains (position))
        return RowButton::Solo;
    if (getQuickInstrumentButtonBounds (track).contains (position))
        return RowButton::QuickInstrument;
    return RowButton::None;
}

const MusicClip* ArrangementComponent::findClip (int track, int clip) const
{
    const auto& tracks = context.getProject().tracks;
    if (track < 0 || track >= (int) tracks.size())
        return nullptr;
    const auto& clips = tracks[(size_t) track].clips;
    return clip >= 0 && clip < (int) clips.size() ? &clips[(size_t) clip] : nullptr;
}

int ArrangementComponent::clipHitEdgeX (int track, int clip, int x) const
{
    const auto* found = findClip (track, clip);
    if (found == nullptr)
        return 0;

    const auto left = (juce::int64) truncToInt (ticksToPixels (found->startTick)) - scrollX;
    const auto right = left + juce::jmax (4, truncToInt (ticksToPixels (found->lengthTick)));
    if (right + 166 <= x && x <= right + 174)
        return 1;
    if (left + 172 <= x && x < left + 178)
        return -1;
    return 0;
}

//==============================================================================
bool ArrangementComponent::isClipInSelectionList (int track, int clip) const
{
    return clipSelection.contains (track, clip);
}

bool ArrangementComponent::isClipSelected (int track, int clip) const
{
    // The clips chosen in the lanes, which the keys act on; the main selection's clip may be no
    // more than the first clip of a track chosen elsewhere (a header, a mixer strip, an import).
    return clipSelection.contains (track, clip);
}

const std::vector<std::pair<int, int>>& ArrangementComponent::chosenClips()
{
    followClipLists();
    return clipSelection.places();
}

std::optional<std::pair<int, int>> ArrangementComponent::leadingChosenClip()
{
    const auto& chosen = chosenClips();
    if (chosen.empty())
        return std::nullopt;
    if (clipSelection.contains (context.getSelectedTrackIndex(), context.getSelectedClipIndex()))
        return std::make_pair (context.getSelectedTrackIndex(), context.getSelectedClipIndex());
    return chosen.front();
}

bool ArrangementComponent::hasChosenClipWithNotes() const
{
    for (const auto& [track, clip] : clipSelection.places())
        if (const auto* found = findClip (track, clip); found != nullptr && ! found->notes.empty())
            return true;
    return false;
}

void ArrangementComponent::setSelectedClips (const std::vector<std::pair<int, int>>& clips)
{
    clipSelection.assign (context.getProject(), clips);
    repaint();
}

void ArrangementComponent::clearClipSelection()
{
    clipSelection.clear();
    repaint();
}

void ArrangementComponent::followClipLists()
{
    const auto& song = context.getProject();
    clipSelection.follow (song);
    // Only the clips of the tab in view are acted on: a clip chosen in another tab is let go.
    clipSelection.keepTracks (song.getActiveTabTrackIndices());
}

void ArrangementComponent::setHover (int track, RowButton button, bool overAddTrackButton)
{
    if (track == hoverTrack && button == hoverButton && overAddTrackButton == addTrackHovered)
        return;
    hoverTrack = track;
    hoverButton = button;
    addTrackHovered = overAddTrackButton;
    repaint();
}

void ArrangementComponent::setDropIndicator (int track, bool asNewTrack)
{
    dropTargetTrack = track;
    dropAsNewTrack = asNewTrack;
    repaint();
}

void ArrangementComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    context.timelineHandleWheel (e, wheel);
}

//==============================================================================
juce::Colour ArrangementComponent::getTrackLaneColour (const MusicTrack& track, int index)
{
    if (track.colour == 0xff4a90d9 || Theme::isGeneratedOrLegacyTrackColour (track.colour))
        return Theme::trackColour (index);
    return juce::Colour (track.colour);
}

ArrangementComponent::HeaderText ArrangementComponent::getHeaderText (const MusicTrack& track, int rowHeight)
{
    static const juce::String builtInSynth ("Built-in Synth");
    const auto& instrument = track.instrument;

    HeaderText text;
    if (instrument.kind == "vst3" || instrument.kind == "vst")
        text.label = instrument.pluginProgramName.isNotEmpty() ? instrument.pluginProgramName : instrument.preset;
    else
        text.label = instrument.preset.isNotEmpty() && instrument.preset != builtInSynth ? instrument.preset : builtInSynth;

    text.title = track.name.trim();
    // A name the program gave ("Track 3") says less than the instrument does.
    const bool numberedName = text.title.startsWithIgnoreCase ("Track ")
                              && text.title.substring (6).trim().containsOnly ("0123456789");
    if ((text.title.isEmpty() || numberedName) && text.label.isNotEmpty())
    {
        text.title = text.label;
        text.label = {};
    }
    if (text.label.equalsIgnoreCase (text.title) || rowHeight < kTwoLineHeaderHeight)
        text.label = {};
    return text;
}
