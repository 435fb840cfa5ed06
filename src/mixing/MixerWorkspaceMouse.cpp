// MixerWorkspaceComponent: which channel lies under the mouse, mute, exclusive solo, the insert
// slot, the add tile, the fader gestures and the wheel.
#include "mixing/MixerWorkspaceComponent.h"

#include "main/MainComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "model/TrackSolo.h"

namespace
{
    // Both sentinels are negative, so a test for 0 or more singles out real track indices in every
    // function below.
    constexpr int kNoChannel = -2;
    constexpr int kMasterChannel = -1;
}

// Works on visible strips only: the add tile and the bare area after the last strip count as no
// channel. With no visible track it answers none even over the master. `rectangle` is written only
// on a hit.
int MixerWorkspaceComponent::getTrackAt (juce::Point<int> point, juce::Rectangle<int>* rectangle) const
{
    const auto visible = getVisibleTrackIndices();
    if (visible.empty())
        return kNoChannel;

    const auto layout = getChannelLayout();
    if (layout.strips.contains (point))
    {
        for (size_t k = 0; k < visible.size(); ++k)
        {
            // Strips sit at a fixed pitch, shifted left by the scroll. With a pitch of 100 and an
            // offset of 30, the third strip (k = 2) starts 170 pixels into the area. The last 6
            // pixels of each pitch are a gap that belongs to no channel.
            const int x = layout.strips.getX() - scrollOffset + layout.channelWidth * (int) k;
            if (point.x >= x && point.x < x + layout.channelWidth - 6)
            {
                if (rectangle != nullptr)
                    *rectangle = { x, layout.strips.getY(), layout.channelWidth - 6, layout.strips.getHeight() };
                // Gives the track's index in the song, not its place k in the tab; the two differ
                // when the tab leaves tracks out.
                return visible[k];
            }
        }
        return kNoChannel;
    }

    if (layout.master.contains (point))
    {
        if (rectangle != nullptr)
            *rectangle = layout.master;
        return kMasterChannel;
    }
    return kNoChannel;
}

void MixerWorkspaceComponent::mouseMove (const juce::MouseEvent& e)
{
    // Stored only: the 24 Hz tick repaints.
    juce::Rectangle<int> strip;
    hoverChannel = getTrackAt (e.getPosition(), &strip);
    hoverRegion = 0;
    if (hoverChannel >= 0)
    {
        const auto controls = getStripControls (strip);
        // Region 1 is mute, 2 is solo, 0 is the rest of the strip. The master keeps 0.
        hoverRegion = controls.mute.contains (e.getPosition()) ? 1 : controls.solo.contains (e.getPosition()) ? 2 : 0;
    }
}

void MixerWorkspaceComponent::mouseExit (const juce::MouseEvent&)
{
    hoverChannel = kNoChannel;
    hoverRegion = 0;
}

void MixerWorkspaceComponent::mouseDown (const juce::MouseEvent& e) { handleMouse (e, true); }
void MixerWorkspaceComponent::mouseDrag (const juce::MouseEvent& e) { handleMouse (e, false); }

void MixerWorkspaceComponent::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void MixerWorkspaceComponent::endGesture()
{
    // Makes a second call harmless: when endGesture() has already cut a drag short, the later
    // mouse release finds no channel and does nothing.
    if (dragChannel == kNoChannel)
        return;
    dragChannel = kNoChannel;
    faderGesture.end();
}

void MixerWorkspaceComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A horizontal movement wins over a vertical one. A delta of 0.5 moves the view 120 pixels
    // towards the first strip, a negative one towards the last.
    const auto delta = wheel.deltaX != 0.0f ? wheel.deltaX : wheel.deltaY;
    if (delta == 0.0f)
        return;
    // The bar holds the start to its range and reports the move back through scrollBarMoved.
    scrollBar.setCurrentRangeStart (scrollBar.getCurrentRangeStart() - 240.0 * (double) delta, juce::sendNotificationSync);
}

void MixerWorkspaceComponent::handleMouse (const juce::MouseEvent& e, bool press)
{
    const auto position = e.getPosition();
    auto& song = owner.getProject();

    // A drag keeps to the channel pressed first, wherever the pointer goes, and its rectangle is
    // worked out again each time, so a scroll during the drag is followed.
    if (! press)
    {
        if (dragChannel == kNoChannel)
            return;

        juce::Rectangle<int> rectangle;
        if (dragChannel == kMasterChannel)
        {
            rectangle = getChannelLayout().master;
        }
        else
        {
            const auto visible = getVisibleTrackIndices();
            const auto found = std::find (visible.begin(), visible.end(), dragChannel);
            // The track has left the tab since the press: the movement is ignored, but the drag
            // stays open until its release.
            if (found == visible.end())
                return;
            const auto layout = getChannelLayout();
            // Must stay the same formula as in getTrackAt(), or the fader would jump between the
            // press and the first drag.
            rectangle = { layout.strips.getX() - scrollOffset + layout.channelWidth * (int) (found - visible.begin()),
                          layout.strips.getY(), layout.channelWidth - 6, layout.strips.getHeight() };
        }
        applyFaderValue (dragChannel, rectangle, position);
        return;
    }

    // Tested ahead of the channels, so that clearing the lamp never starts a fader drag, and works
    // with no track visible.
    if (getClipLampBounds (getChannelLayout().master).contains (position))
    {
        owner.getAudioEngine().clearMasterClip();
        repaint();
        return;
    }

    juce::Rectangle<int> rectangle;
    const auto channel = getTrackAt (position, &rectangle);
    if (channel == kNoChannel)
    {
        // The tile scrolls with the strips, so the point must lie inside the strip area too;
        // otherwise a tile scrolled out of it could still be pressed.
        if (getChannelLayout().strips.contains (position) && getAddTileBounds().contains (position))
            owner.showAddTrackDialog();
        return;
    }

    const auto controls = getStripControls (rectangle);
    if (channel >= 0)
    {
        // Any press on a strip selects its track, whichever control it then reaches. The master
        // skips this block and answers only in its fader zone.
        owner.setSelectedTrackIndex (channel);
        auto& track = song.tracks[(size_t) channel];
        if (controls.mute.contains (position))
        {
            owner.edit ("mute track", [&track] (MusicProject&) { track.muted = ! track.muted; });
            return;
        }
        if (controls.solo.contains (position))
        {
            owner.edit ("solo track", [channel] (MusicProject& target) { TrackSolo::toggleExclusiveSolo (target.tracks, channel); });
            return;
        }
        if (controls.firstSlot.contains (position))
        {
            // The effects page opens on the track whose slot was clicked, whatever it showed last.
            if (auto* lower = owner.getLowerPanel())
                lower->getEffectsPage().setShowingMaster (false);
            owner.setLowerPanelTab (2);
            return;
        }
    }

    if (controls.faderZone.contains (position))
    {
        // Set before the first value is applied, so that the release closes the gesture even if
        // the mouse never moves.
        dragChannel = channel;
        applyFaderValue (channel, rectangle, position);
    }
}

void MixerWorkspaceComponent::applyFaderValue (int channel, juce::Rectangle<int> rectangle, juce::Point<int> position)
{
    if (rectangle.getWidth() <= 0 || rectangle.getHeight() <= 0)
        return;

    // Linear in gain along the painted fader: 0 at the bottom or left end, 2 at the top or right.
    const auto fader = getStripControls (rectangle).fader;
    // Strips 210 pixels high or more have a vertical fader, lower ones a horizontal one. For a
    // vertical fader starting at y 100 and 200 high, a press at y 150 gives t = 0.75, a gain of
    // 1.5.
    float t = 0.0f;
    if (rectangle.getHeight() >= 210)
        t = 1.0f - (float) (position.y - fader.getY()) / (float) fader.getHeight();
    else
        t = (float) (position.x - fader.getX()) / (float) (fader.getWidth() >= 2 ? fader.getWidth() : 1);
    const auto volume = 2.0f * juce::jlimit (0.0f, 1.0f, t);
    auto& song = owner.getProject();
    // An unchanged value leaves before change(), so a press that does not move the fader makes no
    // undo step. Dragging on past either end stops here as well, since the clamped gain stays at 0
    // or 2.
    if (volume == (channel >= 0 ? song.tracks[(size_t) channel].volume : song.masterVolume))
        return;

    // Heard at once; the fan-out follows at the release.
    faderGesture.change();
    if (channel >= 0)
    {
        owner.applyLiveTrackVolume (channel, volume);
    }
    else
    {
        song.masterVolume = volume;
        owner.getAudioEngine().setMasterVolume (volume);
    }
    repaint();
}
