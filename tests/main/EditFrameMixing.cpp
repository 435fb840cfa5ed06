// The frame walk's track edits in the mixer under the lanes and in the inspector.
#include "main/EditFrameKinds.h"

#include "editors/ArrangementComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "support/ui/UiInput.h"

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    /** A mixer strip in view: its track, its place among the strips and its rectangle. */
    struct Strip
    {
        // An index into the song's tracks, whereas the place below counts among the strips the
        // mixer shows.
        int track = -1;
        juce::String place;
        juce::Rectangle<int> bounds;
    };

    /** The mixer page of the panel under the lanes, shown as a click on its tab shows it, and a
        strip of it in view, chosen at random. */
    std::optional<Strip> pickStrip (Walk& walk)
    {
        auto& panel = *walk.main().getLowerPanel();
        // The tab is clicked before the layout is read below, so the strips are measured with
        // their page in front.
        if (panel.getSelectedTab() != 1)
            UiInput::click (panel, LowerPanelComponent::getTabBounds (1).getCentre());
        auto& mixer = panel.getMixerPage();
        const auto visible = mixer.getVisibleTrackIndices();
        if (visible.empty())
            return {};
        const auto index = walk.pick ((int) visible.size());
        const auto layout = mixer.getChannelLayout();
        // With strips from x 0, channels 90 wide and a scroll of 30, index 2 starts at 0 - 30 +
        // 180 = 150 and is 84 wide.
        const juce::Rectangle<int> bounds { layout.strips.getX() - mixer.getScrollOffset() + layout.channelWidth * index, layout.strips.getY(),
                                            layout.channelWidth - 6, layout.strips.getHeight() };
        // A strip the scroll cuts off at either side gives none, as a press on its hidden part
        // would miss it.
        if (! layout.strips.contains (bounds))
            return {};
        return Strip { visible[(size_t) index], Walk::place (index, (int) visible.size()), bounds };
    }

    // Mute, solo and the fader each get one draw in three. The text and the names are set before
    // the press, from the song as it was before the edit.
    std::optional<Attempt> mixerStrip (Walk& walk)
    {
        const auto strip = pickStrip (walk);
        if (! strip)
            return {};
        auto& mixer = walk.main().getLowerPanel()->getMixerPage();
        const auto controls = MixerWorkspaceComponent::getStripControls (strip->bounds);
        Attempt attempt { {}, {}, strip->place };
        const auto which = walk.pick (3);
        if (which == 0)
        {
            attempt.said = "click M on the mixer strip of " + walk.trackText (strip->track);
            attempt.names = walk.trackNames (strip->track, "muted");
            UiInput::click (mixer, controls.mute.getCentre());
        }
        else if (which == 1)
        {
            attempt.said = "click S on the mixer strip of " + walk.trackText (strip->track);
            // Solo is allowed to change on any track, not just the pressed one, while mute above
            // is held to its own track.
            attempt.names.add ({ "tracks", SongFrame::anyEntry, "solo" });
            UiInput::click (mixer, controls.solo.getCentre());
        }
        else
        {
            const auto fader = controls.fader;
            // Both ends are drawn separately, so the drag may go up, down or nowhere. The lower
            // limit of 1 keeps the draw valid for a fader without width or height.
            const juce::Point<int> from (fader.getX() + walk.pick (juce::jmax (1, fader.getWidth())), fader.getY() + walk.pick (juce::jmax (1, fader.getHeight()))),
                                   to (fader.getX() + walk.pick (juce::jmax (1, fader.getWidth())), fader.getY() + walk.pick (juce::jmax (1, fader.getHeight())));
            attempt.said = "drag the fader of " + walk.trackText (strip->track) + " from " + from.toString() + " to " + to.toString();
            attempt.names = walk.trackNames (strip->track, "volume");
            UiInput::drag (mixer, from, to, 4);
        }
        return attempt;
    }

    // Selects a shown track by its name in the lanes, then works one of five inspector controls on
    // it. The cases that give none are all settled before the first click, so they leave the
    // window as it was.
    std::optional<Attempt> inspectorControl (Walk& walk)
    {
        const auto shown = walk.shownTracks();
        if (shown.empty())
            return {};
        const auto row = walk.pick ((int) shown.size());
        const auto track = shown[(size_t) row];
        auto& inspector = *walk.main().getInspector();
        if (inspector.isRailMode())
            return {};
        const auto which = walk.pick (5);
        // Deleting needs three tracks or more, so at least two remain for later steps; with fewer,
        // this draw gives none instead of another control.
        if (which == 4 && walk.song().tracks.size() < 3)
            return {};
        Attempt attempt { "click the name of " + walk.trackText (track) + ", then in the inspector ", {}, Walk::place (row, (int) shown.size()) };
        // The inspector's controls carry no track of their own here: this click chooses the track
        // they act on, so it must come first.
        UiInput::click (walk.lanes(), walk.lanes().getTitleBounds (track).getCentre());

        if (which == 0 || which == 1)
        {
            auto& button = which == 0 ? inspector.muteButton : inspector.soloButton;
            attempt.said << "click " << button.getButtonText();
            attempt.names = which == 0 ? walk.trackNames (track, "muted") : SongFrame::Names().add ({ "tracks", SongFrame::anyEntry, "solo" });
            UiInput::click (button, button.getLocalBounds().getCentre());
        }
        else if (which == 2 || which == 3)
        {
            // The cast gives both branches one type, so the same drag serves either slider.
            juce::Slider& slider = which == 2 ? (juce::Slider&) inspector.volumeSlider : inspector.panSlider;
            // Six pixels are left out at each end: a slider 120 wide is pressed from x 6 to 113.
            const auto area = slider.getLocalBounds().reduced (6, 0);
            const juce::Point<int> from (area.getX() + walk.pick (area.getWidth()), area.getCentreY()),
                                   to (area.getX() + walk.pick (area.getWidth()), area.getCentreY());
            attempt.said << "drag " << (which == 2 ? "Volume" : "Pan") << " from x " << from.x << " to " << to.x;
            attempt.names = walk.trackNames (track, which == 2 ? "volume" : "pan");
            UiInput::drag (slider, from, to, 4);
        }
        else
        {
            attempt.said << "click Delete Track";
            // Tabs hold tracks by index, so a deletion reaches them too: with track 1 gone, the
            // former track 2 becomes 1. The names are taken while the track still exists.
            attempt.names = walk.trackNames (track).add ({ "tabs", SongFrame::anyEntry, "trackIndices" });
            UiInput::click (inspector.deleteButton, inspector.deleteButton.getLocalBounds().getCentre());
        }
        return attempt;
    }
}

std::vector<EditFrameWalk::Kind> EditFrameKinds::mixing()
{
    return {
        { "mixer strip", 3, mixerStrip },
        { "inspector", 4, inspectorControl },
    };
}
